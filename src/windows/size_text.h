// Size texts to numbers, with StrToFloat's rules, for typed sizes and size limits.
#pragma once
// Reading sizes and size limits as numbers.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kliche {

// The failure of a text-to-number conversion, with the platform's wording.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text to a number; throws ConvertError "'<text>' is not a valid floating point value".
long double strToFloat(std::u16string_view text, char16_t decimalSeparator);

// Sizes typed into the size fields: the key filters only ever enter a comma, so the
// comma is their decimal separator on every system.
inline constexpr char16_t kSizeSeparator = u',';
// What a size field shows while no size is typed in it: at the start, after a rejected
// size and after a reset.
inline const std::u16string kUntypedSize = u"00,0";
std::optional<long double> readSize(std::u16string_view text);

} // namespace kliche
