#include "convert/user_locale.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// Sets the user's decimal symbol (the regional settings') for one case and puts the
// user's own back afterwards.
class DecimalSymbol {
public:
    DecimalSymbol() {
        wchar_t own[8]{};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, own, 8) > 0) own_ = own;
    }
    ~DecimalSymbol() {
        if (!own_.empty()) SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, own_.c_str());
    }
    DecimalSymbol(const DecimalSymbol&) = delete;
    DecimalSymbol& operator=(const DecimalSymbol&) = delete;

    static bool set(const wchar_t* symbol) {
        return SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol) != 0;
    }

private:
    std::wstring own_;
};

TEST(UserDecimalSeparator, FollowsTheRegionalSettingsDecimalSymbol) {
    struct Row {
        const wchar_t* symbol;
        char16_t separator;
    };
    const Row rows[] = {
        {L",", u','},           {L".", u'.'},  {L"\u066B", u'\u066B'}, // outside ASCII
        {L"\u00B7", u'\u00B7'}, {L",.", u','}, // the first of several characters
    };
    const DecimalSymbol restore;
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.separator));
        ASSERT_TRUE(DecimalSymbol::set(r.symbol));
        EXPECT_EQ(kliche::userDecimalSeparator(), r.separator);
    }
}

} // namespace
