#include "prices/xls/xls_workbook.h"

#include "prices/workbook_errors.h"
#include "prices/xls/biff_reader.h"
#include "prices/xls/ole2_directory.h"
#include "prices/xls/ole2_stream.h"

namespace kliche::xls {

PriceCellValues readXls(std::string_view bytes, const std::string& displayName,
                        std::u16string* activeSheetName) {
    MemoryByteSource document(bytes);
    const Ole2Contents contents = checkOle2Directory(document, displayName);
    if (contents.encryptedPackage) workbook::failProtected(displayName);
    if (!contents.workbook)
        workbook::fail(displayName, "не является книгой Excel: это другой документ Microsoft "
                                    "Office (в нём нет потока книги).");
    const Ole2StreamEntry& entry = *contents.workbook;
    if (entry.storage) workbook::damaged(displayName, "поток книги является папкой");
    if (entry.size > kMaxWorkbookStream)
        workbook::fail(displayName, "слишком велика: поток книги больше " +
                                        std::to_string(kMaxWorkbookStream >> 20) + " МБ.");
    const auto stream = openOle2Stream(document, contents, entry, displayName);
    PriceCellValues cells;
    readBiffWorkbook(*stream, displayName, priceCells(), cells, activeSheetName);
    return cells;
}

} // namespace kliche::xls
