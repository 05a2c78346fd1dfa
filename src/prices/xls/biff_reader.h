#pragma once
// The records of a legacy Excel workbook (.xls): the workbook stream of BIFF8 (Excel 97 and
// later, LibreOffice, Gnumeric) or BIFF5/BIFF7 (Excel 5 and 95) read record by record. Only
// what the price cells need is read: the sheet list and the active sheet from the workbook
// globals, then that sheet's cells up to the last row of the price table, then the shared
// strings those cells use. The stream comes from outside: every count and size in it is
// checked against the stream before it is used.

#include "prices/price_loader.h"
#include "prices/xls/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kliche::xls {

// The cells to read: the cell map, or another for a test.
using CellMap = std::array<PriceCell, priceCellCount>;

// Records read from the sheet before its price rows are passed; a real price sheet needs a
// few hundred, a sheet with every column of rows 1 to 19 filled about 320,000.
inline constexpr std::uint64_t kMaxSheetRecords = 1u << 20;
// Records of the workbook globals (formats, fonts, names, sheets, shared strings).
inline constexpr std::uint64_t kMaxGlobalRecords = 1u << 21;
// The most sheets a workbook may list (the active sheet's number is 16 bits).
inline constexpr std::size_t kMaxSheets = 65536;

// Reads the values of the cells of `map` from the active sheet of the workbook stream into
// `cells`, indexed like `map`, and the active sheet's name into `activeSheetName` when
// given. Throws PriceError naming `file` when the workbook cannot be used: damaged,
// password-protected, too old, or its active sheet holds no cells.
void readBiffWorkbook(ByteSource& stream, const std::string& file, const CellMap& map,
                      PriceCellValues& cells, std::u16string* activeSheetName = nullptr);

} // namespace kliche::xls
