// The user's decimal and digit-group separators on Windows: those of the regional settings
// ("Decimal symbol" and "Digit grouping symbol" in the Control Panel), which the user may
// have changed from the locale's own.

#include "convert/user_locale.h"

#include <windows.h>

namespace kliche {

namespace {

// The first character of one of the user's number settings, 0 when it is empty or is no
// character of the Basic Multilingual Plane.
char16_t numberSetting(LCTYPE item) {
    wchar_t setting[8]{}; // the system allows up to three characters and the end
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, setting, 8) < 2) return 0;
    const char16_t first = static_cast<char16_t>(setting[0]);
    return first >= 0xD800 && first <= 0xDFFF ? 0 : first;
}

} // namespace

char16_t userDecimalSeparator() {
    const char16_t point = numberSetting(LOCALE_SDECIMAL);
    return point ? point : u'.';
}

char16_t userGroupSeparator() {
    return numberSetting(LOCALE_STHOUSAND);
}

} // namespace kliche
