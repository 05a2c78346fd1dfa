// The user's decimal separator on Windows: the one of the regional settings ("Decimal
// symbol" in the Control Panel), which the user may have changed from the locale's own.

#include "convert/user_locale.h"

#include <windows.h>

namespace kliche {

char16_t userDecimalSeparator() {
    wchar_t separator[8]{}; // the system allows up to three characters and the end
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) < 2) return u'.';
    // Only a character of the Basic Multilingual Plane can be the one separator.
    const char16_t first = static_cast<char16_t>(separator[0]);
    return first >= 0xD800 && first <= 0xDFFF ? u'.' : first;
}

} // namespace kliche
