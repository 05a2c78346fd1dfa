#pragma once
// Reading the price workbook: the 42 cells of its active sheet, in a fixed order,
// into the price list. The workbook is an .xlsx/.xlsm, .ods or .xls file read straight
// from disk (no spreadsheet program is involved); a cell's value is converted by the
// calculator's own rules for a price cell (see storePriceCell).

#include "prices/price_list.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace kliche {

// Every failure of the price loading. what() is UTF-8 and is shown to the user as is.
class PriceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t priceCellCount = 42;

// One cell's value as the workbook file stores it, before any conversion.
struct CellValue {
    enum class Kind {
        Empty,
        Number,               // number or date/time serial; also a formula's cached number
        Text,                 // shared, inline or formula string
        Boolean,              // number is 1 for TRUE, 0 for FALSE
        Error,                // #N/A, #DIV/0! ...; text holds the code when known
        FormulaWithoutResult, // a formula the writer saved without computing it
    };
    Kind kind = Kind::Empty;
    double number = 0;
    std::u16string text;
};

using PriceCellValues = std::array<CellValue, priceCellCount>;

// What one loading of the price workbook gave.
struct PriceLoad {
    std::filesystem::path file; // the workbook file read, or looked for
    bool workbookRead = false;  // false: the file could not be used at all, no cell was stored
    std::size_t cellsRead = 0;  // cells stored, in reading order (see priceCells())
    std::string error;          // what stopped the reading; empty when all were read
    std::u16string sheet;       // the active sheet's name, when the workbook gives one
    CellValue stoppedAt;        // the value of the cell the reading stopped at
    // Set when every cell was read but not one price cell held a number: the sheet read is
    // most likely not the price sheet (a workbook saved with its help sheet active). The
    // empty cells still read as 0; this only says so.
    std::string warning;
};

// The report the window shows for a loading that failed: for a cell whose value does
// not convert, where the reading stopped and what it found there, then the conversion's
// own text ("Книга цен FILE, лист «Цены», ячейка B3: текст «12.5» вместо числа. Could not
// convert variant of type (OleStr) into type (Double)"); otherwise the error as it is.
std::string priceLoadReport(const PriceLoad& load);

// Throws the report of a loading that did not give a price list to quote from: the
// failure's report (priceLoadReport()), or the warning of a sheet without a single price.
// A loading that gave one returns.
void requireWholePriceList(const PriceLoad& load);

// The one loading routine of the price workbook, for the window, kliche-prices, the fuzz
// target and the benchmarks alike. `source` is a workbook file (any name, format found
// by content) or a directory, whose workbook priceWorkbookPath() names. Reads into
// `prices` in the fixed reading order, storing each field as soon as its cell is read;
// `sizeTextsRead` runs right after the four size texts (the window composes two captions
// there). The loading stops at the first failure; fields after it stay untouched.
PriceLoad loadPriceWorkbook(const std::filesystem::path& source, PriceList& prices,
                            char16_t decimalSeparator,
                            const std::function<void()>& sizeTextsRead = {});

// The same for a workbook held in memory; `displayName` stands for the file in messages.
PriceLoad loadPriceWorkbookFromMemory(std::string_view bytes, const std::string& displayName,
                                      PriceList& prices, char16_t decimalSeparator,
                                      const std::function<void()>& sizeTextsRead = {});

// loadPriceWorkbook() that throws its error as a PriceError.
void loadPrices(const std::filesystem::path& source, PriceList& prices, char16_t decimalSeparator,
                const std::function<void()>& sizeTextsRead);

// ---- The cell map -------------------------------------------------------------------

enum class PriceCellKind { Text, Number };

struct PriceCell {
    std::string_view address; // "M2"
    std::string_view field;   // "SS"
    PriceCellKind kind;
    int row;    // from 1
    int column; // from 1 (A = 1)
};

// The cells in reading order: four size texts, then the 37 prices and TP.
const std::array<PriceCell, priceCellCount>& priceCells();

// ---- Lower level: what the file holds, then its conversion -------------------------

// The workbook file to read for `directory`: "Price", else the first of its fallback names
// (workbook_formats.h) that exists, else "Price" again (so that the failure names it).
std::filesystem::path priceWorkbookPath(const std::filesystem::path& directory);

// The full path a workbook is named by in messages.
std::string workbookDisplayName(const std::filesystem::path& file);

// The price cells of a workbook's active sheet, indexed like priceCells(), and the
// sheet's name (empty when the file gives none).
struct ActiveSheet {
    std::u16string name;
    PriceCellValues cells;
};

// Reads the active sheet of one workbook file. Throws PriceError when the file cannot be
// used at all.
ActiveSheet readActiveSheet(const std::filesystem::path& file);
// The same for a workbook held in memory; `displayName` stands for the file in messages.
ActiveSheet readActiveSheetFromMemory(std::string_view bytes, const std::string& displayName);

// Only the cells of readActiveSheet() and readActiveSheetFromMemory().
PriceCellValues readPriceCells(const std::filesystem::path& file);
PriceCellValues readPriceCellsFromMemory(std::string_view bytes, const std::string& displayName);

// Converts cell `index` of the map and stores it into its field. Throws PriceError with
// the platform's conversion text ("Could not convert variant of type (X) into type (Y)")
// when the value does not convert, or a message naming the cell for a formula without
// a computed result.
void storePriceCell(std::size_t index, const CellValue& value, PriceList& prices,
                    char16_t decimalSeparator);

// The field that cell `index` fills, as stored: the text of a size cell, the number of a price.
std::variant<std::u16string, long double> priceField(const PriceList& prices, std::size_t index);

} // namespace kliche
