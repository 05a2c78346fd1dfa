#pragma once
// Legacy Excel workbooks (.xls) as the price loader sees them. The reading itself lives in
// the .xls module, loaded on first use (xls_loader.cpp); the fuzz target links it directly
// instead (xls_direct.cpp).

#include "prices/price_loader.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kliche::xls {

// The module's file name, looked for beside the program.
inline constexpr const char* kModuleName = "kliche-xls.so";

// Reads the price cells of an OLE2 workbook from `file`, or from `bytes` when `file` is
// empty, and the active sheet's name into `activeSheetName` when given. `displayName` names
// it in messages. Throws PriceError.
PriceCellValues readXls(const std::filesystem::path& file, std::string_view bytes,
                        const std::string& displayName, std::u16string* activeSheetName = nullptr);

} // namespace kliche::xls
