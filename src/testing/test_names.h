#pragma once
// Names for the cases of parameterised tests, shared by every test program. A case
// is named after its row, so CTest lists "Keys/WidthKeystrokes.FilterAndMoveOn/
// period_is_entered_as_comma" and the name stays the same from build to build
// (without a name, gtest numbers the rows and CTest appends a dump of their bytes).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace kliche {

// A label as a test name: letters, digits and '_' are kept, anything else becomes
// '_' ("folder named Price" gives "folder_named_Price").
inline std::string testName(std::string_view label) {
    std::string name;
    for (const char c : label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name.empty() ? "_" : name;
}

// For INSTANTIATE_TEST_SUITE_P: names each case after its row's `name` member, or,
// for a parameter without one, after how it prints (its PrintTo).
struct RowName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        if constexpr (requires { std::string_view(info.param.name); })
            return testName(info.param.name);
        else
            return testName(::testing::PrintToString(info.param));
    }
};

} // namespace kliche
