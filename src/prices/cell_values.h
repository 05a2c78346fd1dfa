#pragma once
// What the format readers share about cells: where the price cells sit, and the value
// notations of the file formats (numbers, ISO dates and durations, indexes).

#include "prices/price_loader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kliche::workbook {

// "2024-01-15T10:30:00" → 45306.4375 (days since 1899-12-30), nullopt if malformed.
std::optional<double> isoDateToSerial(std::string_view text);
// "PT12H30M00S" → 0.520833... (fraction of a day), nullopt if malformed.
std::optional<double> isoDurationToDays(std::string_view text);
// A plain decimal number as the file formats write it ("1.5E-3"), finite only.
std::optional<double> parseXmlNumber(std::string_view text);
// An unsigned decimal index of at most 18 digits ("42"), nothing else around it.
std::optional<std::uint64_t> parseIndex(std::string_view text);

// What a spreadsheet program's workbook holds at most: the rows and columns of the
// largest sheet Excel and LibreOffice make, and more sheets than any price list has.
// Cost grows with the elements scanned, not with the bytes, so a small file of millions
// of tables or cells would take minutes; the readers count as they scan and refuse a
// file at the first table, row or cell beyond these.
inline constexpr std::uint64_t kMaxSheets = 10'000;
inline constexpr std::uint64_t kMaxRows = 1'048'576;
inline constexpr std::uint64_t kMaxColumns = 16'384;

// Why a file beyond them is refused, for "Книга цен FILE отклонена: " + why.
std::string tooManySheets();
std::string tooManyRows();
std::string tooManyColumns();
std::string tooManyCells(std::uint64_t row);

// The last row and the last column (from 1) that hold a price cell: a reader may stop
// once it is past them.
std::uint64_t lastPriceRow();
std::uint64_t lastPriceColumn();

// Index into priceCells() of the cell at (row, column), or -1 when it is not one of them.
int priceCellAt(std::uint64_t row, std::uint64_t column);

// A block of cells that one element of a file stands for (a cell repeated across
// columns, in a row repeated down), bounds inclusive.
struct CellBlock {
    std::uint64_t firstRow, lastRow, firstColumn, lastColumn;
};
// Calls visit(index) for each price cell inside a block, row by row, index into
// priceCells(); stops early when visit returns false.
template <typename Visit> void visitPriceCells(const CellBlock& block, Visit visit) {
    const std::uint64_t lastRow = std::min(block.lastRow, lastPriceRow());
    const std::uint64_t lastColumn = std::min(block.lastColumn, lastPriceColumn());
    for (std::uint64_t r = block.firstRow; r <= lastRow; ++r)
        for (std::uint64_t c = block.firstColumn; c <= lastColumn; ++c)
            if (const int i = priceCellAt(r, c); i >= 0 && !visit(i)) return;
}

} // namespace kliche::workbook
