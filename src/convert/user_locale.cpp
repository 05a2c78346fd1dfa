#include "user_locale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace kliche {

namespace {

// The first character of a UTF-8 text, if it is one character of the Basic Multilingual Plane.
char16_t firstCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (b(i) & 0xC0) == 0x80;
    };
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && b(0) >= 0xC2 && continuation(1))
        return static_cast<char16_t>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
    if ((b(0) & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        const auto c =
            static_cast<char16_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return c;
    }
    return 0;
}

} // namespace

char16_t userDecimalSeparator() {
    // A locale object of its own: the process's global locale is left as it is.
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!numeric) return u'.';
    const char16_t point = firstCharacter(nl_langinfo_l(RADIXCHAR, numeric));
    freelocale(numeric);
    return point ? point : u'.';
}

} // namespace kliche
