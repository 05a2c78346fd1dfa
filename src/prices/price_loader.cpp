#include "prices/price_loader.h"

#include "prices/workbook_errors.h"
#include "prices/workbook_formats.h"

#include "convert/convert.h"

#include <algorithm>
#include <cmath>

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

// The size texts come first in the reading order; the window composes its captions
// from them before the prices are read.
constexpr std::size_t kSizeTextCount = 4;

[[noreturn]] void conversionFailure(const char* from, const char* to) {
    throw PriceError(std::string("Could not convert variant of type (") + from + ") into type (" +
                     to + ")");
}

// Stores the cells in reading order up to the first that does not convert.
void storeCells(const ActiveSheet& sheet, PriceList& prices, char16_t decimalSeparator,
                const std::function<void()>& sizeTextsRead, PriceLoad& load);

} // namespace

const std::array<PriceCell, priceCellCount>& priceCells() {
    return kCells;
}

std::filesystem::path priceWorkbookPath(const std::filesystem::path& directory) {
    const auto usable = [](const std::filesystem::path& candidate) {
        std::error_code ec;
        const auto status = std::filesystem::status(candidate, ec);
        // A name whose status cannot be read (no rights, a loop of links, too long) is
        // there but unusable: it is the one reported, not passed over.
        return !std::filesystem::status_known(status) ||
               (std::filesystem::exists(status) && !std::filesystem::is_directory(status));
    };
    const std::filesystem::path price = directory / kPriceWorkbookName;
    if (usable(price)) return price;
    for (const std::string& name : priceFallbackNames())
        if (usable(directory / name)) return directory / name;
    return price;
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

namespace {

std::string quoted(const std::u16string& text);

void storeCells(const ActiveSheet& sheet, PriceList& prices, char16_t decimalSeparator,
                const std::function<void()>& sizeTextsRead, PriceLoad& load) {
    load.workbookRead = true;
    load.sheet = sheet.name;
    const PriceCellValues& cells = sheet.cells;
    try {
        for (; load.cellsRead < cells.size(); ++load.cellsRead) {
            storePriceCell(load.cellsRead, cells[load.cellsRead], prices, decimalSeparator);
            if (load.cellsRead + 1 == kSizeTextCount && sizeTextsRead) sizeTextsRead();
        }
    } catch (const PriceError& e) {
        load.error = e.what();
        load.stoppedAt = cells[load.cellsRead];
        return;
    }
    const bool anyPrice =
        std::any_of(cells.begin() + kSizeTextCount, cells.end(), [](const CellValue& value) {
            return value.kind == CellValue::Kind::Number || value.kind == CellValue::Kind::Text;
        });
    if (!anyPrice) {
        std::string where = "Книга цен " + workbookDisplayName(load.file);
        if (!sheet.name.empty()) where += ", лист " + quoted(sheet.name);
        load.warning = where +
                       ": ни в одной ячейке цен нет числа. Возможно, книга сохранена с другим "
                       "активным листом: сделайте активным лист с ценами и сохраните книгу.";
    }
}

// A cell's text as a report quotes it: on one line, and cut short when long.
std::string quoted(const std::u16string& text) {
    constexpr std::size_t kShown = 40;
    std::u16string shown = text.substr(0, kShown);
    for (char16_t& c : shown)
        if (c < 0x20) c = u' ';
    return "«" + toUtf8(shown) + (text.size() > kShown ? "…»" : "»");
}

// What the cell holds, as the report says it: "текст «12.5» вместо числа".
std::string foundInCell(const CellValue& value, PriceCellKind wanted, const std::string& error) {
    const std::string instead = wanted == PriceCellKind::Number ? "вместо числа" : "вместо текста";
    switch (value.kind) {
    case CellValue::Kind::Text:
        if (error.starts_with("Overflow"))
            return "текст " + quoted(value.text) + ": число слишком велико";
        return "текст " + quoted(value.text) + " " + instead;
    case CellValue::Kind::Error:
        return value.text.empty() ? "значение ошибки " + instead
                                  : "значение ошибки " + quoted(value.text) + " " + instead;
    default:
        return {};
    }
}

} // namespace

std::variant<std::u16string, long double> priceField(const PriceList& prices, std::size_t index) {
    const FieldTarget& target = kMap.at(index).target;
    if (target.text) return prices.*target.text;
    return prices.*target.number;
}

PriceLoad loadPriceWorkbook(const std::filesystem::path& source, PriceList& prices,
                            char16_t decimalSeparator, const std::function<void()>& sizeTextsRead) {
    PriceLoad load;
    std::error_code ec;
    const bool directory = std::filesystem::is_directory(source, ec);
    load.file = directory ? priceWorkbookPath(source) : source;
    ActiveSheet sheet;
    try {
        // Only a name that is really absent is "not found"; any other failure to look at
        // it is left to the reader, which says what it was.
        if (directory && std::filesystem::symlink_status(load.file, ec).type() ==
                             std::filesystem::file_type::not_found)
            workbook::fail(workbookDisplayName(load.file), "не найдена (нет и файлов " +
                                                               listedFallbackNames() +
                                                               " в той же папке).");
        sheet = readActiveSheet(load.file);
    } catch (const PriceError& e) {
        load.error = e.what();
        return load;
    }
    storeCells(sheet, prices, decimalSeparator, sizeTextsRead, load);
    return load;
}

PriceLoad loadPriceWorkbookFromMemory(std::string_view bytes, const std::string& displayName,
                                      PriceList& prices, char16_t decimalSeparator,
                                      const std::function<void()>& sizeTextsRead) {
    PriceLoad load;
    load.file = displayName;
    ActiveSheet sheet;
    try {
        sheet = readActiveSheetFromMemory(bytes, displayName);
    } catch (const PriceError& e) {
        load.error = e.what();
        return load;
    }
    storeCells(sheet, prices, decimalSeparator, sizeTextsRead, load);
    return load;
}

void loadPrices(const std::filesystem::path& source, PriceList& prices, char16_t decimalSeparator,
                const std::function<void()>& sizeTextsRead) {
    const PriceLoad load = loadPriceWorkbook(source, prices, decimalSeparator, sizeTextsRead);
    if (!load.error.empty()) throw PriceError(load.error);
}

void requireWholePriceList(const PriceLoad& load) {
    if (!load.error.empty()) throw PriceError(priceLoadReport(load));
    if (!load.warning.empty()) throw PriceError(load.warning);
}

std::string priceLoadReport(const PriceLoad& load) {
    if (load.error.empty() || !load.workbookRead || load.cellsRead >= priceCellCount)
        return load.error;
    const PriceCell& cell = kCells[load.cellsRead];
    const std::string found = foundInCell(load.stoppedAt, cell.kind, load.error);
    // A formula without a result has a report of its own that names the cell.
    if (found.empty()) return load.error;
    std::string where = "Книга цен " + workbookDisplayName(load.file);
    if (!load.sheet.empty()) where += ", лист " + quoted(load.sheet);
    return where + ", ячейка " + std::string(cell.address) + ": " + found + ". " + load.error;
}

} // namespace kliche
