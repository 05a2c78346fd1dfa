#include "convert/user_locale.h"

#include "convert/chars.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace kliche {

namespace {

// The first character of a UTF-8 text, if it is one character of the Basic Multilingual Plane.
char16_t firstCharacter(std::string_view text) {
    const chars::Utf8Sequence first = chars::decodeUtf8(text);
    return first.valid && first.codePoint <= 0xFFFF ? static_cast<char16_t>(first.codePoint) : 0;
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
