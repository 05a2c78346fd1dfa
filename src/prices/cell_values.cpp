/*
 * Converts the text notations of cells into numbers and maps sheet positions to price cells. The
 * parsers answer malformed text with nullopt, and the date and duration ones hand their fractional
 * parts to parseXmlNumber(). Position lookups share one grid, built from priceCells() on first use
 * and only read afterwards. The remaining functions word the refusals for files beyond the limits.
 */
#include "prices/cell_values.h"

#include "convert/chars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kliche::workbook {

namespace {

// Reads exactly `count` digits at `pos`, so "2024" grows as 2, 20, 202, 2024. `pos` moves only on
// success, while `value` may already be changed on failure.
bool digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int d = chars::digitValue(text[pos + k]);
        if (d < 0) return false;
        value = value * 10 + d;
    }
    pos += count;
    return true;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down to their
    // 400-year era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here; the unsigned sum with -3 wraps round to the right value. For
    // 2024-01-15 the month is 10, giving 1532 / 5 = 306, and doy = 306 + 15 - 1 = 320.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2024-01-15: 5 * 146097 + 8720 - 719468 = 19737.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

std::optional<double> isoDateToSerial(std::string_view text) {
    std::size_t pos = 0;
    int year, month, day;
    // The conditions run left to right, so each length check guards the character read after it.
    if (!digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
        !digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !digits(text, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    double seconds = 0;
    if (pos < text.size() && text[pos] == 'T') {
        ++pos;
        // Seconds may be left out and then count as 0.
        int h, m, s = 0;
        if (!digits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' ||
            !digits(text, pos, 2, m))
            return std::nullopt;
        double fraction = 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!digits(text, pos, 2, s)) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                const std::size_t start = pos;
                ++pos;
                while (pos < text.size() && chars::isDigit(text[pos]))
                    ++pos;
                // The slice begins with the point, so ".25" is parsed as "0.25".
                const auto f = parseXmlNumber("0" + std::string(text.substr(start, pos - start)));
                if (!f) return std::nullopt;
                fraction = *f;
            }
        }
        // Hour 24 and second 60 are accepted: T24:00 adds a whole day, and 60 leaves room for a
        // leap second.
        if (h > 24 || m > 59 || s > 60) return std::nullopt;
        seconds = h * 3600.0 + m * 60.0 + s + fraction;
    }
    // A time zone, if written, does not move a serial date.
    if (pos < text.size() && text[pos] != 'Z' && text[pos] != '+' && text[pos] != '-')
        return std::nullopt;
    // 1899-12-30 is day -25569, so 2024-01-15 becomes 19737 + 25569 = 45306; 10:30 adds 37800 /
    // 86400 = 0.4375.
    const long long days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        daysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + seconds / 86400.0;
}

std::optional<double> isoDurationToDays(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos >= text.size() || text[pos++] != 'P') return std::nullopt;
    double seconds = 0;
    // `inTime` decides which units are allowed: M means minutes and is taken only after T. Years
    // and months are refused, having no fixed length in days.
    bool inTime = false, any = false;
    while (pos < text.size()) {
        if (text[pos] == 'T') {
            if (inTime) return std::nullopt;
            inTime = true;
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size() && (chars::isDigit(text[pos]) || text[pos] == '.'))
            ++pos;
        // Refuses a unit without a number and a number without a unit.
        if (pos == start || pos >= text.size()) return std::nullopt;
        const auto value = parseXmlNumber(text.substr(start, pos - start));
        if (!value) return std::nullopt;
        const char unit = text[pos++];
        if (!inTime && unit == 'D')
            seconds += *value * 86400;
        else if (!inTime && unit == 'W')
            seconds += *value * 7 * 86400;
        else if (inTime && unit == 'H')
            seconds += *value * 3600;
        else if (inTime && unit == 'M')
            seconds += *value * 60;
        else if (inTime && unit == 'S')
            seconds += *value;
        else
            return std::nullopt;
        any = true;
    }
    // A bare "P" or "PT" has no amount and is not read as zero.
    if (!any) return std::nullopt;
    // PT12H30M gives (43200 + 1800) / 86400 = 0.5208.
    const double days = seconds / 86400.0;
    return negative ? -days : days;
}

std::optional<double> parseXmlNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars does not accept a leading plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "inf" and "nan", which no writer produces for a cell.
    for (const char c : text)
        if (!(chars::isDigit(c) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1-2" is refused although from_chars reads its 1. A
    // number out of range, such as 1e999, fails through `ec`.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parseIndex(std::string_view text) {
    // Eighteen digits stay below 10^18, which fits 64 bits, so the loop needs no overflow check.
    // Leading zeros count toward the limit.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = chars::digitValue(c);
        if (d < 0) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(d);
    }
    return value;
}

namespace {

// The cells by position, rows 0..lastPriceRow() and columns 0..lastPriceColumn().
struct PriceGrid {
    // The last positions, not counts, hence the + 1 wherever the grid is sized or indexed.
    std::uint64_t rows = 0, columns = 0;
    std::vector<signed char> index; // into priceCells(), -1 for none
};

const PriceGrid& priceGrid() {
    // Initialized once, even when several threads arrive together, so the returned reference stays
    // valid for later calls.
    static const PriceGrid grid = [] {
        PriceGrid g;
        for (const PriceCell& c : priceCells()) {
            g.rows = std::max<std::uint64_t>(g.rows, static_cast<std::uint64_t>(c.row));
            g.columns = std::max<std::uint64_t>(g.columns, static_cast<std::uint64_t>(c.column));
        }
        // Stored row by row: with last row 3 and last column 4 there are 4 * 5 = 20 entries, and
        // cell (2, 3) is at 2 * 5 + 3 = 13.
        g.index.assign((g.rows + 1) * (g.columns + 1), -1);
        // The index is kept in a signed char, so priceCells() may hold at most 128 entries,
        // numbered 0 to 127.
        const auto& cells = priceCells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            g.index[static_cast<std::size_t>(cells[i].row) * (g.columns + 1) +
                    static_cast<std::size_t>(cells[i].column)] = static_cast<signed char>(i);
        return g;
    }();
    return grid;
}

} // namespace

std::uint64_t lastPriceRow() {
    return priceGrid().rows;
}

std::uint64_t lastPriceColumn() {
    return priceGrid().columns;
}

int priceCellAt(std::uint64_t row, std::uint64_t column) {
    const PriceGrid& g = priceGrid();
    // Both bounds are needed: a column past the last would otherwise land in the next row's
    // entries.
    if (row > g.rows || column > g.columns) return -1;
    return g.index[row * (g.columns + 1) + column];
}

std::string tooManySheets() {
    return "в ней больше " + std::to_string(kMaxSheets) + " листов, это не прайс-лист";
}

std::string tooManyRows() {
    return "на листе больше " + std::to_string(kMaxRows) +
           " строк, больше, чем бывает в электронной таблице";
}

std::string tooManyColumns() {
    return "на листе больше " + std::to_string(kMaxColumns) +
           " столбцов, больше, чем бывает в электронной таблице";
}

// Cells of a row are held to the column limit, and the row number is printed as the caller counts
// it.
std::string tooManyCells(std::uint64_t row) {
    return "в строке " + std::to_string(row) + " больше " + std::to_string(kMaxColumns) +
           " ячеек, больше, чем столбцов в электронной таблице";
}

} // namespace kliche::workbook
