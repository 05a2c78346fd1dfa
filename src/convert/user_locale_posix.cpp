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

// The first character of one item of the user's numeric settings, 0 when it is empty or
// the named locale is not installed (the "C" locale then applies, as for the C library).
// A locale object of its own: the process's global locale is left as it is.
char16_t numericItem(nl_item item) {
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!numeric) return 0;
    const char16_t first = firstCharacter(nl_langinfo_l(item, numeric));
    freelocale(numeric);
    return first;
}

} // namespace

char16_t userDecimalSeparator() {
    const char16_t point = numericItem(RADIXCHAR);
    return point ? point : u'.';
}

char16_t userGroupSeparator() {
    return numericItem(THOUSEP);
}

} // namespace kliche
