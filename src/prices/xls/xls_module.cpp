// The .xls module: the compound-document and BIFF reading behind a C interface, loaded by
// the program only when a workbook is an OLE2 document, so that libgsf and what it brings
// cost nothing for the other formats.

#include "prices/workbook_errors.h"
#include "prices/xls/xls_container.h"
#include "prices/xls/xls_module_abi.h"

#include <new>

namespace {

using kliche::CellValue;

// Without a default, a kind added to CellValue::Kind leaves a case out and stops the build.
KlicheXlsCellKind abiKind(CellValue::Kind kind) {
    switch (kind) {
    case CellValue::Kind::Empty:
        return KLICHE_XLS_EMPTY;
    case CellValue::Kind::Number:
        return KLICHE_XLS_NUMBER;
    case CellValue::Kind::Text:
        return KLICHE_XLS_TEXT;
    case CellValue::Kind::Boolean:
        return KLICHE_XLS_BOOLEAN;
    case CellValue::Kind::Error:
        return KLICHE_XLS_ERROR;
    case CellValue::Kind::FormulaWithoutResult:
        return KLICHE_XLS_FORMULA_WITHOUT_RESULT;
    }
    return KLICHE_XLS_EMPTY;
}

// Reports "Книга цен FILE " + what; when even that message cannot be made, the sink is
// told so with a null message.
void reportFailure(const KlicheXlsSink* sink, const char* file, const char* what) noexcept {
    try {
        const std::string message = kliche::workbook::message(file, what);
        sink->failure(sink->context, message.c_str());
    } catch (...) {
        sink->failure(sink->context, nullptr);
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int kliche_xls_abi_version() noexcept {
    return KLICHE_XLS_ABI_VERSION;
}

__attribute__((visibility("default"))) void kliche_xls_read(const char* path, const char* bytes,
                                                            std::size_t size, const char* file,
                                                            const KlicheXlsCellPlace* places,
                                                            std::size_t count,
                                                            const KlicheXlsSink* sink) noexcept {
    using namespace kliche;
    try {
        if (count != priceCellCount) throw PriceError("Модуль чтения .xls вызван неверно.");
        xls::CellMap map{};
        for (std::size_t i = 0; i < count; ++i)
            map[i] = PriceCell{places[i].address, "", PriceCellKind::Number, places[i].row,
                               places[i].column};
        PriceCellValues cells;
        std::u16string sheetName;
        xls::readXlsWorkbook(path, std::string_view(bytes ? bytes : "", bytes ? size : 0), file,
                             map, cells, &sheetName);
        sink->sheet(sink->context, sheetName.data(), sheetName.size());
        for (std::size_t i = 0; i < count; ++i)
            if (cells[i].kind != CellValue::Kind::Empty)
                sink->cell(sink->context, i, abiKind(cells[i].kind), cells[i].number,
                           cells[i].text.data(), cells[i].text.size());
    } catch (const PriceError& e) {
        sink->failure(sink->context, e.what());
    } catch (const std::bad_alloc&) {
        reportFailure(sink, file, workbook::kOutOfMemory);
    } catch (...) {
        reportFailure(sink, file, "не прочитана: сбой модуля .xls.");
    }
}
}
