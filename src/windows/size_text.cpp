// Size texts to numbers, with StrToFloat's rules, for typed sizes and size limits.
#include "windows/size_text.h"

#include "convert/convert.h"

namespace kliche {

long double strToFloat(std::u16string_view text, char16_t decimalSeparator) {
    if (auto v = textToFloat(text, decimalSeparator)) return *v;
    throw ConvertError("'" + toUtf8(text) + "' is not a valid floating point value");
}

std::optional<long double> readSize(std::u16string_view text) {
    return textToFloat(text, kSizeSeparator);
}

} // namespace kliche
