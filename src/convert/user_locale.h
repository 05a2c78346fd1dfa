#pragma once
// The decimal and digit-group separators of the user's locale settings. On POSIX systems
// as the C library sees them: the locale named by LC_ALL, LC_NUMERIC or LANG (the first
// one set); on Windows the regional settings' decimal and digit-grouping symbols
// (user_locale_win.cpp). The window and
// kliche-prices both take it from here, so the tool shows what the window would read.

namespace kliche {

// The first character of the locale's decimal point. A locale that is named but not
// installed leaves the C library in the "C" locale, and so gives the point.
char16_t userDecimalSeparator();

// The first character of the locale's thousands separator ("7 007,60" under Russian
// settings, where it is a narrow no-break space), or 0 when the locale groups no digits,
// as the "C" locale does.
char16_t userGroupSeparator();

} // namespace kliche
