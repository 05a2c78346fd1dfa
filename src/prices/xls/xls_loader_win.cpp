// .xls workbooks on Windows. The module's OLE2 container is read with libgsf and GLib,
// which Debian does not build for Windows; without them an .xls workbook is refused with
// the way out a shop always has: saving it as .xlsx from the spreadsheet program.

#include "prices/workbook_errors.h"
#include "prices/xls/xls_workbook.h"

namespace kliche::xls {

PriceCellValues readXls(const std::filesystem::path&, std::string_view,
                        const std::string& displayName, std::u16string*) {
    workbook::fail(displayName, "сохранена в формате Excel 97–2003 (.xls), который Kliche для "
                                "Windows не читает. Сохраните книгу как книгу Excel (.xlsx).");
}

} // namespace kliche::xls
