// Which reader reads a workbook file: the format is found from the content, never from
// the name. A zip archive is an .xlsx/.xlsm when it holds xl/workbook.xml and an .ods
// when its mimetype part says so; an OLE2 compound document is a legacy .xls or a
// password-protected OOXML package. formatOf() is the one place that tells them apart.

#include "format_readers.h"
#include "workbook_errors.h"
#include "workbook_formats.h"
#include "xls/ole2_directory.h"
#include "xls/xls_workbook.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kliche {

namespace {

constexpr std::string_view kOle2Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

enum class ContainerFormat {
    Ole2, // a compound document: legacy .xls, or an encrypted OOXML package
    Zip,  // anything else is tried as a zip archive, whose parts tell the format
};

// The container a file's first bytes announce.
ContainerFormat formatOf(std::string_view head) {
    return head.starts_with(kOle2Magic) ? ContainerFormat::Ole2 : ContainerFormat::Zip;
}

// An OLE2 file: its directory is checked first, so that a damaged one is refused before
// any library parses it and a protected OOXML package is told apart by its stream entry;
// anything else is read as a legacy .xls through its module, from the file or from `bytes`.
PriceCellValues readOle2(xls::Ole2Source& source, const std::filesystem::path& file,
                         std::string_view bytes, const std::string& name) {
    if (xls::checkOle2Directory(source, name).encryptedPackage) workbook::failProtected(name);
    return xls::readXls(file, bytes, name);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads the cells with the reader of the archive's format.
PriceCellValues readArchive(workbook::ZipArchive archive) {
    const std::string& name = archive.name();
    PriceCellValues cells;
    if (archive.find("xl/workbook.xml")) {
        workbook::readXlsx(archive, cells);
        return cells;
    }
    if (const auto mime = archive.find("mimetype")) {
        if (mime->size < 256 && trimmed(archive.readWhole(*mime, 256)) == kOdsMime) {
            workbook::readOds(archive, cells);
            return cells;
        }
        workbook::fail(name, "не является электронной таблицей: это другой документ OpenDocument.");
    }
    if (archive.find("[Content_Types].xml") && archive.find("xl/_rels/workbook.xml.rels"))
        workbook::damaged(name, "нет части xl/workbook.xml");
    if (archive.entryCount() == 0) workbook::damaged(name, "архив пуст");
    workbook::fail(name, notAWorkbookText());
}

void failIfEmpty(std::uint64_t size, const std::string& name) {
    if (size == 0) workbook::fail(name, "пуста (0 байт): это не книга Excel или OpenDocument.");
}

} // namespace

std::string workbookDisplayName(const std::filesystem::path& file) {
    std::error_code ec;
    auto full = std::filesystem::absolute(file, ec);
    if (ec) full = file;
    return full.lexically_normal().string();
}

PriceCellValues readPriceCellsFromMemory(std::string_view bytes, const std::string& displayName) {
    failIfEmpty(bytes.size(), displayName);
    if (formatOf(bytes) == ContainerFormat::Ole2) {
        xls::MemoryOle2Source source(bytes);
        return readOle2(source, {}, bytes, displayName);
    }
    return readArchive(workbook::ZipArchive::openMemory(bytes, displayName));
}

PriceCellValues readPriceCells(const std::filesystem::path& file) {
    const std::string name = workbookDisplayName(file);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) workbook::fail(name, "не найдена.");
    if (std::filesystem::is_directory(status))
        workbook::fail(name, "— это папка, а не файл книги.");

    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
    if (!f) {
        const int code = errno;
        workbook::fail(name, code == EACCES || code == EPERM
                                 ? "не читается: нет прав на чтение файла."
                                 : "не читается (ошибка " + std::to_string(code) + ").");
    }
    char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) workbook::fail(name, "не читается: ошибка чтения файла.");
    failIfEmpty(got, name);
    if (formatOf(std::string_view(head, got)) == ContainerFormat::Ole2) {
        xls::FileOle2Source source(f.get());
        return readOle2(source, file, {}, name);
    }
    f.reset();
    return readArchive(workbook::ZipArchive::openFile(file, name));
}

} // namespace kliche
