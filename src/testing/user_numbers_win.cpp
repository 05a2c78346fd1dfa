// The user's decimal symbol of the regional settings, set through the system (which keeps
// it in HKCU\Control Panel\International, sDecimal) so that a program started afterwards
// reads it, and put back as it was.

#include "testing/user_numbers.h"

#include <stdexcept>

#include <windows.h>

namespace kliche::testfiles {

namespace {

void setDecimalSymbol(char16_t separator) {
    const wchar_t text[2] = {static_cast<wchar_t>(separator), L'\0'};
    if (!::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text))
        throw std::runtime_error("cannot set the user's decimal symbol");
}

} // namespace

UserDecimalSeparator::UserDecimalSeparator(char16_t separator) {
    wchar_t before[8]{}; // the system allows up to three characters and the end
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, before, 8) != 2)
        throw std::runtime_error("the user's decimal symbol is not one character");
    setDecimalSymbol(separator);
    previous_ = static_cast<char16_t>(before[0]);
}

UserDecimalSeparator::~UserDecimalSeparator() {
    if (previous_ != 0) setDecimalSymbol(previous_);
}

} // namespace kliche::testfiles
