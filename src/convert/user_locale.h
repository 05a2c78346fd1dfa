#pragma once
// The decimal separator of the user's locale settings. On POSIX systems as the C library
// sees them: the locale named by LC_ALL, LC_NUMERIC or LANG (the first one set); on
// Windows the regional settings' decimal symbol (user_locale_win.cpp). The window and
// kliche-prices both take it from here, so the tool shows what the window would read.

namespace kliche {

// The first character of the locale's decimal point. A locale that is named but not
// installed leaves the C library in the "C" locale, and so gives the point.
char16_t userDecimalSeparator();

} // namespace kliche
