// Which reader reads a workbook file: the format is found from the content, never from
// the name. A zip archive is an .xlsx/.xlsm when it holds xl/workbook.xml and an .ods
// when its mimetype part says so; an OLE2 compound document is a legacy .xls or a
// password-protected OOXML package. formatOf() is the one place that tells them apart.

#include "convert/path_text.h"
#include "prices/format_readers.h"
#include "prices/workbook_errors.h"
#include "prices/workbook_file.h"
#include "prices/workbook_formats.h"
#include "prices/xls/xls_workbook.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace kliche {

namespace {

constexpr std::string_view kOle2Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// An .xls file is read into memory whole. Its workbook stream may not pass 256 MB, and a
// price workbook's other streams are small, so a larger file is no price workbook.
constexpr std::size_t kOle2FileLimit = 512u << 20;
constexpr std::string_view kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

enum class ContainerFormat {
    Ole2, // a compound document: legacy .xls, or an encrypted OOXML package
    Zip,  // anything else is tried as a zip archive, whose parts tell the format
};

// The container a file's first bytes announce.
ContainerFormat formatOf(std::string_view head) {
    return head.starts_with(kOle2Magic) ? ContainerFormat::Ole2 : ContainerFormat::Zip;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads the cells with the reader of the archive's format.
ActiveSheet readArchive(workbook::ZipArchive archive) {
    const std::string& name = archive.name();
    ActiveSheet sheet;
    if (archive.find("xl/workbook.xml")) {
        workbook::readXlsx(archive, sheet.cells, sheet.name);
        return sheet;
    }
    if (const auto mime = archive.find("mimetype")) {
        if (mime->size < 256 && trimmed(archive.readWhole(*mime, 256)) == kOdsMime) {
            workbook::readOds(archive, sheet.cells, sheet.name);
            return sheet;
        }
        workbook::fail(name, "не является электронной таблицей: это другой документ OpenDocument.");
    }
    if (archive.find("[Content_Types].xml") && archive.find("xl/_rels/workbook.xml.rels"))
        workbook::damaged(name, "нет части xl/workbook.xml");
    if (archive.entryCount() == 0) workbook::damaged(name, "архив пуст");
    workbook::fail(name, notAWorkbookText());
}

[[noreturn]] void failToOpen(const std::string& name, const workbook::OpenedFile& opened) {
    using workbook::OpenFailure;
    switch (opened.failure) {
    case OpenFailure::NotFound:
        workbook::fail(name, "не найдена.");
    case OpenFailure::Folder:
        workbook::fail(name, "— это папка, а не файл книги.");
    case OpenFailure::NotAFile:
        workbook::fail(name, "не является книгой: это не обычный файл, а канал, устройство или "
                             "сокет.");
    case OpenFailure::NoPermission:
        workbook::fail(name, "не читается: нет прав на чтение файла.");
    case OpenFailure::NoFolderAccess:
        workbook::fail(name, "не читается: нет прав на вход в папку на пути к ней.");
    case OpenFailure::SymlinkLoop:
        workbook::fail(name, "не читается: в пути петля символических ссылок.");
    case OpenFailure::NameTooLong:
        workbook::fail(name, "не читается: путь слишком длинный.");
    case OpenFailure::None:
    case OpenFailure::Other:
        break;
    }
    workbook::fail(name, "не читается (ошибка " + std::to_string(opened.code) + ").");
}

[[noreturn]] void failToRead(const std::string& name) {
    workbook::fail(name, "не читается: ошибка чтения файла.");
}

void failIfEmpty(std::uint64_t size, const std::string& name) {
    if (size == 0) workbook::fail(name, "пуста (0 байт): это не книга Excel или OpenDocument.");
}

} // namespace

std::string workbookDisplayName(const std::filesystem::path& file) {
    std::error_code ec;
    auto full = std::filesystem::absolute(file, ec);
    if (ec) full = file;
    return utf8Of(full.lexically_normal());
}

ActiveSheet readActiveSheetFromMemory(std::string_view bytes, const std::string& displayName) {
    failIfEmpty(bytes.size(), displayName);
    if (formatOf(bytes) == ContainerFormat::Ole2) {
        ActiveSheet sheet;
        sheet.cells = xls::readXls(bytes, displayName, &sheet.name);
        return sheet;
    }
    return readArchive(workbook::ZipArchive::openMemory(bytes, displayName));
}

ActiveSheet readActiveSheet(const std::filesystem::path& file) {
    const std::string name = workbookDisplayName(file);
    workbook::OpenedFile opened = workbook::openWorkbookFile(file);
    if (!opened.file) failToOpen(name, opened);
    std::FILE* f = opened.file.get();
    char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    if (std::ferror(f)) failToRead(name);
    failIfEmpty(got, name);
    if (formatOf(std::string_view(head, got)) == ContainerFormat::Ole2) {
        // The .xls reader gets the bytes, not the name, so that nothing opens the name
        // a second time.
        std::string bytes(head, got);
        std::vector<char> chunk(1u << 20);
        while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f)) {
            if (bytes.size() + n > kOle2FileLimit)
                workbook::fail(name, "слишком велика: файл больше " +
                                         std::to_string(kOle2FileLimit >> 20) + " МБ.");
            bytes.append(chunk.data(), n);
        }
        if (std::ferror(f)) failToRead(name);
        opened.file.reset();
        return readActiveSheetFromMemory(bytes, name);
    }
    std::rewind(f);
    return readArchive(workbook::ZipArchive::openFile(std::move(opened.file), name));
}

PriceCellValues readPriceCells(const std::filesystem::path& file) {
    return readActiveSheet(file).cells;
}

PriceCellValues readPriceCellsFromMemory(std::string_view bytes, const std::string& displayName) {
    return readActiveSheetFromMemory(bytes, displayName).cells;
}

} // namespace kliche
