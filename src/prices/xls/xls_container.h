#pragma once
// A legacy Excel workbook (.xls) as a whole: the OLE2 compound document, opened with
// libgsf, and the BIFF records of its workbook stream.

#include "prices/xls/biff_reader.h"

#include <string>
#include <string_view>

namespace kliche::xls {

// Bounds on the compound document: a price workbook is small, and its workbook stream
// is read record by record, so these bound time rather than memory.
inline constexpr std::uint64_t kMaxWorkbookStream = 256ull << 20;
inline constexpr int kMaxStreams = 4096;

// Reads the cells of `map` from the workbook in file `path`, or in `bytes` when `path`
// is null, and the active sheet's name into `activeSheetName` when given. `file` names the
// workbook in messages. Throws PriceError.
void readXlsWorkbook(const char* path, std::string_view bytes, const std::string& file,
                     const CellMap& map, PriceCellValues& cells,
                     std::u16string* activeSheetName = nullptr);

} // namespace kliche::xls
