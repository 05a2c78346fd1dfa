#pragma once
// Legacy Excel workbooks (.xls) as the price loader sees them: an OLE2 compound document,
// its directory checked, its workbook stream read along its sectors, and the BIFF records
// of that stream. All of it by the program's own code, on every system.

#include "prices/price_loader.h"

#include <string>
#include <string_view>

namespace kliche::xls {

// The largest workbook stream read. A price workbook's is some tens of kilobytes; the
// stream is read record by record, so this bounds time rather than memory.
inline constexpr std::uint64_t kMaxWorkbookStream = 256ull << 20;

// Reads the price cells of the OLE2 workbook `bytes`, and the active sheet's name into
// `activeSheetName` when given. `displayName` names it in messages. Throws PriceError: the
// document is damaged, is a password-protected OOXML package or workbook, holds no
// workbook stream, or its workbook cannot be used.
PriceCellValues readXls(std::string_view bytes, const std::string& displayName,
                        std::u16string* activeSheetName = nullptr);

} // namespace kliche::xls
