#pragma once
// A decimal text to the x87 extended format (64-bit significand) that the calculator's
// sizes and prices are held in, rounded once to the nearest value, ties to the even one.
// The conversion is the program's own, in exact integer arithmetic, so that a typed size
// becomes the same extended value on every system the program is built for, whatever
// the C library's own conversion makes of it.

#include <optional>
#include <string_view>

namespace kliche {

enum class DecimalRange {
    inRange,
    overflow,  // beyond the largest finite value: the value is an infinity of the text's sign
    underflow, // below the smallest normal value and not exact: the value is the rounded one
};

struct DecimalConversion {
    long double value = 0;
    DecimalRange range = DecimalRange::inRange;
};

// Reads exactly the whole text: an optional '-', digits with at most one '.' among them
// (at least one digit in all), and an optional exponent: 'e' or 'E', an optional sign,
// at least one digit. Anything else gives no value. Texts of any length are read
// exactly; the work grows with the length only up to the number of digits that can
// still decide the rounding.
std::optional<DecimalConversion> decimalToExtended(std::string_view text);

} // namespace kliche
