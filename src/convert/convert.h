#pragma once
// Conversions between numbers and the texts a user types or a workbook holds.
// They follow the desktop platform the calculator's rules were written for:
// the decimal separator is a parameter (the user's locale decides it), and
// nothing here depends on the C library's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kliche {

// A text to a floating-point number: blanks around it, one optional sign, digits with
// at most one decimal separator, an optional exponent (E or e, optional sign, digits).
// A lone separator reads as 0; an empty text, a lone sign or anything else fails.
std::optional<long double> textToFloat(std::u16string_view text, char16_t decimalSeparator);

// A text to a signed 32-bit integer: leading blanks, one optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow,
// and the value must fit in 32 bits.
std::optional<std::int32_t> textToInt(std::u16string_view text);

// The general number format: at most 15 significant digits, fixed notation unless the
// decimal exponent is below -5 or at least 15, no trailing zeros, no separator for a
// whole number, no digit grouping.
std::u16string floatToText(long double value, char16_t decimalSeparator);

// An amount of money as the window shows it: the general number format, but in plain
// fixed notation whatever the size ("1271000000000000", never "1,271E15"), so that a
// price of a quadrillion roubles still reads as a price.
std::u16string amountToText(long double value, char16_t decimalSeparator);

// A whole number of kopecks as money for a reader: roubles with their thousands grouped by
// `groupSeparator` (none when it is 0), the decimal separator and always two kopeck
// digits, "7 007,60" for 700760. Whole numbers of any size are written out in full; a
// value that is not a whole number is rounded to one first, an exact half to the even.
std::u16string kopecksToText(long double kopecks, char16_t decimalSeparator,
                             char16_t groupSeparator);

// Texts are UTF-16 inside the calculator; messages and files are UTF-8.
std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);

} // namespace kliche
