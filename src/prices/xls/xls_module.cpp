// The .xls module: the compound-document and BIFF reading behind a C interface, loaded by
// the program only when a workbook is an OLE2 document, so that libgsf and what it brings
// cost nothing for the other formats.

#include "workbook_errors.h"
#include "xls_container.h"
#include "xls_module_abi.h"

#include <new>

extern "C" {

__attribute__((visibility("default"))) int kliche_xls_abi_version() {
    return KLICHE_XLS_ABI_VERSION;
}

__attribute__((visibility("default"))) void
kliche_xls_read(const char* path, const char* bytes, std::size_t size, const char* file,
                const KlicheXlsCellPlace* places, std::size_t count, const KlicheXlsSink* sink) {
    using namespace kliche;
    try {
        if (count != priceCellCount) throw PriceError("Модуль чтения .xls вызван неверно.");
        xls::CellMap map{};
        for (std::size_t i = 0; i < count; ++i)
            map[i] = PriceCell{places[i].address, "", PriceCellKind::Number, places[i].row,
                               places[i].column};
        PriceCellValues cells;
        xls::readXlsWorkbook(path, std::string_view(bytes ? bytes : "", bytes ? size : 0), file,
                             map, cells);
        for (std::size_t i = 0; i < count; ++i)
            if (cells[i].kind != CellValue::Kind::Empty)
                sink->cell(sink->context, i, static_cast<int>(cells[i].kind), cells[i].number,
                           cells[i].text.data(), cells[i].text.size());
    } catch (const PriceError& e) {
        sink->failure(sink->context, e.what());
    } catch (const std::bad_alloc&) {
        sink->failure(sink->context, workbook::message(file, workbook::kOutOfMemory).c_str());
    } catch (...) {
        sink->failure(sink->context,
                      workbook::message(file, "не прочитана: сбой модуля .xls.").c_str());
    }
}
}
