// The .xls reader linked in directly, for the fuzz target: it runs the same code as the
// module, without the loading.

#include "prices/xls/xls_container.h"
#include "prices/xls/xls_workbook.h"

namespace kliche::xls {

PriceCellValues readXls(const std::filesystem::path& file, std::string_view bytes,
                        const std::string& displayName, std::u16string* activeSheetName) {
    CellMap map = priceCells();
    PriceCellValues cells;
    readXlsWorkbook(file.empty() ? nullptr : file.c_str(), bytes, displayName, map, cells,
                    activeSheetName);
    return cells;
}

} // namespace kliche::xls
