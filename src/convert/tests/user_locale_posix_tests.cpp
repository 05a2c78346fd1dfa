/*
 * Checks which decimal and group separators are reported for the locale named by the process
 * environment. Each row clears the variables, points the C library at the test locales of the
 * build tree, sets the row's names and then asks for both separators.
 */
#include "convert/user_locale.h"
#include "testing/build_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets the locale variables of the process for one case and restores them afterwards.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : names_) {
            const char* value = std::getenv(name);
            // Copied at once, because later changes to the environment may invalidate the pointer
            // from getenv. An unset variable is kept apart from an empty one, so that the
            // destructor can remove it again.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < std::size(names_); ++i) {
            if (saved_[i])
                setenv(names_[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names_[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // Null leaves the variable as it is, which means unset while a fresh LocaleEnvironment is
    // alive.
    static void set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
    }

private:
    // saved_ runs parallel to this list. A variable that is set but not named here would outlive
    // the case.
    static constexpr const char* names_[] = {"LOCPATH", "LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(UserSeparators, FollowTheLocaleThatTheEnvironmentNames) {
    struct Row {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        char16_t separator;
        char16_t group; // 0: the locale groups no digits
    };
    const Row rows[] = {
        {"ru_RU.UTF-8", nullptr, nullptr, u',', u'\u202F'},
        {nullptr, nullptr, "ru_RU.UTF-8", u',', u'\u202F'},
        {nullptr, "ru_RU.UTF-8", "C", u',', u'\u202F'},      // LC_NUMERIC before LANG
        {"C", "ru_RU.UTF-8", "ru_RU.UTF-8", u'.', 0},        // LC_ALL before both
        {"en_US.UTF-8", nullptr, "ru_RU.UTF-8", u'.', u','}, // a point locale that groups
        {"C.UTF-8", nullptr, nullptr, u'.', 0},
        {nullptr, nullptr, nullptr, u'.', 0},
        {"ps_AF.UTF-8", nullptr, nullptr, u'\u066B', u'\u066C'}, // two UTF-8 bytes each
        // Named but not installed: the C library stays in the "C" locale.
        {"xx_YY.UTF-8", nullptr, nullptr, u'.', 0},
        {nullptr, nullptr, "ru_RU.KOI8-R", u'.', 0},
    };
    for (const Row& r : rows) {
        // Made anew for each row, so that a name set by one row cannot reach the next.
        const LocaleEnvironment env;
        // Makes the result independent of the locales installed on the machine.
        LocaleEnvironment::set("LOCPATH", kliche::buildtree::testLocales);
        LocaleEnvironment::set("LC_ALL", r.lcAll);
        LocaleEnvironment::set("LC_NUMERIC", r.lcNumeric);
        LocaleEnvironment::set("LANG", r.lang);
        SCOPED_TRACE(std::string("LC_ALL=") + (r.lcAll ? r.lcAll : "") + " LC_NUMERIC=" +
                     (r.lcNumeric ? r.lcNumeric : "") + " LANG=" + (r.lang ? r.lang : ""));
        EXPECT_EQ(kliche::userDecimalSeparator(), r.separator);
        EXPECT_EQ(kliche::userGroupSeparator(), r.group);
    }
}

} // namespace
