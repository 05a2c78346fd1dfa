#include "price_loader.h"

#include "workbook_io.h"
#include "xls/xls_workbook.h"

#include <convert.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <zip.h>

namespace kliche {

namespace {

struct FieldTarget {
    std::u16string PriceList::*text = nullptr;
    long double PriceList::*number = nullptr;
};

struct MapEntry {
    PriceCell cell;
    FieldTarget target;
};

// Each field is named once: its cell, its name and where it is stored come from one line.
#define KLICHE_TEXT(addr, row, col, field)                                                         \
    MapEntry {                                                                                     \
        PriceCell{addr, #field, PriceCellKind::Text, row, col}, FieldTarget {                      \
            &PriceList::field, nullptr                                                             \
        }                                                                                          \
    }
#define KLICHE_NUMBER(addr, row, col, field)                                                       \
    MapEntry {                                                                                     \
        PriceCell{addr, #field, PriceCellKind::Number, row, col}, FieldTarget {                    \
            nullptr, &PriceList::field                                                             \
        }                                                                                          \
    }

// The reading order decides what a failure leaves behind, so it is kept exactly:
// the size texts first, then the prices (J6 comes before J5, J10 before J8).
constexpr std::array<MapEntry, priceCellCount> kMap{{
    KLICHE_TEXT("M2", 2, 13, SS),
    KLICHE_TEXT("M3", 3, 13, SSS),
    KLICHE_TEXT("N2", 2, 14, zz),
    KLICHE_TEXT("N3", 3, 14, zzz),
    KLICHE_NUMBER("B3", 3, 2, Zena_L_min),
    KLICHE_NUMBER("C3", 3, 3, Zena_M_Gr_min),
    KLICHE_NUMBER("B11", 11, 2, Zena_M7_min),
    KLICHE_NUMBER("C11", 11, 3, Zena_M4_min),
    KLICHE_NUMBER("D11", 11, 4, Zena_M3_min),
    KLICHE_NUMBER("E11", 11, 5, Zena_M2_min),
    KLICHE_NUMBER("F2", 2, 6, Zena_KM_min),
    KLICHE_NUMBER("B4", 4, 2, Zena_L),
    KLICHE_NUMBER("C4", 4, 3, Zena_M_Gr),
    KLICHE_NUMBER("B12", 12, 2, Zena_M7_1),
    KLICHE_NUMBER("B13", 13, 2, Zena_M7_2),
    KLICHE_NUMBER("B14", 14, 2, Zena_M7_3),
    KLICHE_NUMBER("B15", 15, 2, Zena_M7_4),
    KLICHE_NUMBER("B16", 16, 2, Zena_M7_5),
    KLICHE_NUMBER("C12", 12, 3, Zena_M4_1),
    KLICHE_NUMBER("C13", 13, 3, Zena_M4_2),
    KLICHE_NUMBER("C14", 14, 3, Zena_M4_3),
    KLICHE_NUMBER("C15", 15, 3, Zena_M4_4),
    KLICHE_NUMBER("C16", 16, 3, Zena_M4_5),
    KLICHE_NUMBER("D12", 12, 4, Zena_M3_1),
    KLICHE_NUMBER("D13", 13, 4, Zena_M3_2),
    KLICHE_NUMBER("D14", 14, 4, Zena_M3_3),
    KLICHE_NUMBER("D15", 15, 4, Zena_M3_4),
    KLICHE_NUMBER("D16", 16, 4, Zena_M3_5),
    KLICHE_NUMBER("E12", 12, 5, Zena_M2_1),
    KLICHE_NUMBER("E13", 13, 5, Zena_M2_2),
    KLICHE_NUMBER("E14", 14, 5, Zena_M2_3),
    KLICHE_NUMBER("E15", 15, 5, Zena_M2_4),
    KLICHE_NUMBER("E16", 16, 5, Zena_M2_5),
    KLICHE_NUMBER("F3", 3, 6, Zena_KM),
    KLICHE_NUMBER("J2", 2, 10, Zena_File_A4),
    KLICHE_NUMBER("J4", 4, 10, Zena_Faski),
    KLICHE_NUMBER("J6", 6, 10, Zena_Frezer),
    KLICHE_NUMBER("J5", 5, 10, Zena_Otv),
    KLICHE_NUMBER("J10", 10, 10, Zena_ot_1_5),
    KLICHE_NUMBER("J8", 8, 10, Zena_Sr_budni),
    KLICHE_NUMBER("J9", 9, 10, Zena_Sr_Vihodn),
    KLICHE_NUMBER("A19", 19, 1, TP),
}};

#undef KLICHE_TEXT
#undef KLICHE_NUMBER

constexpr std::array<PriceCell, priceCellCount> kCells = [] {
    std::array<PriceCell, priceCellCount> cells{};
    for (std::size_t i = 0; i < priceCellCount; ++i)
        cells[i] = kMap[i].cell;
    return cells;
}();

constexpr std::string_view kOle2Magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// The stream name of a password-protected OOXML package inside its OLE2 wrapper, UTF-16LE.
constexpr std::string_view kEncryptedPackage("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0",
                                             32);
// How far into an OLE2 file that name is looked for; a protected price workbook is small.
constexpr std::size_t kOle2ScanLimit = 64u << 20;
constexpr std::string_view kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";

std::string displayPath(const std::filesystem::path& file) {
    std::error_code ec;
    auto full = std::filesystem::absolute(file, ec);
    if (ec) full = file;
    return full.lexically_normal().string();
}

[[noreturn]] void failEncrypted(const std::string& name) {
    workbook::fail(
        name, "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу.");
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

PriceCellValues readArchive(zip_source_t* source, const std::string& name, bool startsLikeZip) {
    workbook::Archive archive(source, name, startsLikeZip);
    PriceCellValues cells;
    if (archive.find("xl/workbook.xml")) {
        workbook::readXlsx(archive, cells);
        return cells;
    }
    if (const auto mime = archive.find("mimetype")) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.handle(), *mime, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size < 256) {
            const std::string type = trimmed(archive.readWhole(*mime, "mimetype", 256));
            if (type == kOdsMime) {
                workbook::readOds(archive, cells);
                return cells;
            }
        }
        workbook::fail(name, "не является электронной таблицей: это другой документ OpenDocument.");
    }
    if (archive.find("[Content_Types].xml") && archive.find("xl/_rels/workbook.xml.rels"))
        workbook::damaged(name, "нет части xl/workbook.xml");
    if (archive.entryCount() == 0) workbook::damaged(name, "архив пуст");
    workbook::fail(name, "не является книгой Excel (.xlsx, .xlsm) или OpenDocument (.ods).");
}

zip_source_t* sourceOrFail(zip_source_t* source, zip_error_t& error, const std::string& name) {
    if (!source) {
        zip_error_fini(&error);
        workbook::fail(name, "не читается.");
    }
    zip_error_fini(&error);
    return source;
}

void failIfEmpty(std::uint64_t size, const std::string& name) {
    if (size == 0) workbook::fail(name, "пуста (0 байт): это не книга Excel или OpenDocument.");
}

constexpr std::string_view kZipMagic("PK\x03\x04", 4);

[[noreturn]] void conversionFailure(const char* from, const char* to) {
    throw PriceError(std::string("Could not convert variant of type (") + from + ") into type (" +
                     to + ")");
}

} // namespace

const std::array<PriceCell, priceCellCount>& priceCells() {
    return kCells;
}

std::filesystem::path priceWorkbookPath(const std::filesystem::path& directory) {
    for (const char* name : {"Price", "Price.xlsx", "Price.xlsm", "Price.ods", "Price.xls"}) {
        std::error_code ec;
        const auto candidate = directory / name;
        const auto status = std::filesystem::status(candidate, ec);
        if (!ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status))
            return candidate;
    }
    return directory / "Price";
}

PriceCellValues readPriceCellsFromMemory(std::string_view bytes, const std::string& displayName) {
    failIfEmpty(bytes.size(), displayName);
    if (bytes.starts_with(kOle2Magic)) {
        if (bytes.substr(0, kOle2ScanLimit).find(kEncryptedPackage) != std::string_view::npos)
            failEncrypted(displayName);
        return xls::readXls({}, bytes, displayName);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    return readArchive(sourceOrFail(source, error, displayName), displayName,
                       bytes.starts_with(kZipMagic));
}

PriceCellValues readPriceCells(const std::filesystem::path& file) {
    const std::string name = displayPath(file);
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
    if (std::string_view(head, got) == kOle2Magic) {
        // Look for the protected package's stream name in chunks that overlap by its length.
        std::string window;
        std::vector<char> chunk(1u << 20);
        bool encrypted = false;
        std::size_t scanned = 0;
        std::rewind(f.get());
        while (!encrypted && scanned < kOle2ScanLimit) {
            const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
            if (n == 0) break;
            scanned += n;
            window.append(chunk.data(), n);
            encrypted = window.find(kEncryptedPackage) != std::string::npos;
            window.erase(0, window.size() > kEncryptedPackage.size()
                                ? window.size() - kEncryptedPackage.size()
                                : 0);
        }
        if (encrypted) failEncrypted(name);
        f.reset();
        return xls::readXls(file, {}, name);
    }
    f.reset();

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(file.c_str(), 0, -1, &error);
    return readArchive(sourceOrFail(source, error, name), name,
                       std::string_view(head, got).starts_with(kZipMagic));
}

void storePriceCell(std::size_t index, const CellValue& value, PriceList& prices,
                    char16_t decimalSeparator) {
    const FieldTarget& target = kMap.at(index).target;
    using Kind = CellValue::Kind;
    if (value.kind == Kind::FormulaWithoutResult)
        throw PriceError(
            "Ячейка " + std::string(kCells[index].address) +
            " книги цен содержит формулу без вычисленного значения. Откройте книгу в программе "
            "электронных таблиц и сохраните её, чтобы значение было вычислено.");
    if (target.text) {
        std::u16string text;
        switch (value.kind) {
        case Kind::Empty:
            break;
        case Kind::Number:
            text = floatToText(static_cast<long double>(value.number), decimalSeparator);
            break;
        case Kind::Text:
            text = value.text;
            break;
        case Kind::Boolean:
            text = value.number != 0 ? u"True" : u"False";
            break;
        default:
            conversionFailure("Error", "OleStr");
        }
        prices.*target.text = std::move(text);
        return;
    }
    double number = 0;
    switch (value.kind) {
    case Kind::Empty:
        break;
    case Kind::Number:
        number = value.number;
        break;
    case Kind::Boolean:
        number = value.number != 0 ? -1 : 0;
        break;
    case Kind::Text: {
        const auto parsed = textToFloat(value.text, decimalSeparator);
        if (!parsed) conversionFailure("OleStr", "Double");
        number = static_cast<double>(*parsed);
        // A number beyond the double range does not convert either.
        if (!std::isfinite(number))
            throw PriceError(
                "Overflow while converting variant of type (OleStr) into type (Double)");
        break;
    }
    default:
        conversionFailure("Error", "Double");
    }
    prices.*target.number = static_cast<long double>(number);
}

std::variant<std::u16string, long double> priceField(const PriceList& prices, std::size_t index) {
    const FieldTarget& target = kMap.at(index).target;
    if (target.text) return prices.*target.text;
    return prices.*target.number;
}

void loadPricesFromFile(const std::filesystem::path& file, PriceList& prices,
                        char16_t decimalSeparator, const std::function<void()>& sizeTextsRead) {
    const PriceCellValues cells = readPriceCells(file);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        storePriceCell(i, cells[i], prices, decimalSeparator);
        if (i == 3 && sizeTextsRead) sizeTextsRead();
    }
}

void loadPrices(const std::filesystem::path& directory, PriceList& prices,
                char16_t decimalSeparator, const std::function<void()>& sizeTextsRead) {
    const auto file = priceWorkbookPath(directory);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        workbook::fail(displayPath(file), "не найдена (нет и файлов Price.xlsx, Price.xlsm, "
                                          "Price.ods, Price.xls в той же папке).");
    loadPricesFromFile(file, prices, decimalSeparator, sizeTextsRead);
}

} // namespace kliche
