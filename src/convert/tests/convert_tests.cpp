#include "convert.h"

#include <gtest/gtest.h>

using kliche::floatToText;
using kliche::textToFloat;
using kliche::textToInt;

TEST(TextToFloat, AcceptsTheFormsASizeFieldCanHold) {
    struct Row {
        std::u16string text;
        long double value;
    };
    const Row rows[] = {
        {u"12", 12.0L}, {u"12,", 12.0L},    {u"12,5", 12.5L}, {u",5", 0.5L},
        {u",", 0.0L},   {u"00,0", 0.0L},    {u"  7 ", 7.0L},  {u"-3,25", -3.25L},
        {u"+1", 1.0L},  {u"1,5E2", 150.0L}, {u"0,1", 0.1L},
    };
    for (const auto& r : rows) {
        const auto v = textToFloat(r.text, u',');
        ASSERT_TRUE(v.has_value()) << kliche::toUtf8(r.text);
        EXPECT_EQ(*v, r.value) << kliche::toUtf8(r.text);
    }
}

TEST(TextToFloat, RejectsWhatIsNoNumber) {
    for (const std::u16string t :
         {u"", u" ", u"+", u"-", u"1,2,3", u"12.5", u"abc", u"1E", u"1 2", u"1,5руб", u"1E99999"}) {
        EXPECT_FALSE(textToFloat(t, u',').has_value()) << kliche::toUtf8(t);
    }
}

TEST(TextToFloat, TheSeparatorIsTheCallersChoice) {
    EXPECT_EQ(*textToFloat(u"12.5", u'.'), 12.5L);
    EXPECT_FALSE(textToFloat(u"12,5", u'.').has_value());
}

TEST(TextToInt, FollowsThePlatformsIntegerRules) {
    struct Row {
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    const Row rows[] = {
        {u"0", 0},
        {u"07", 7},
        {u" 7", 7},
        {u"$F", 15},
        {u"xf", 15},
        {u"0X1a", 26},
        {u"-5", -5},
        {u"+9", 9},
        {u"2147483647", 2147483647},
        {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt},
        {u"", std::nullopt},
        {u"-", std::nullopt},
        {u"$", std::nullopt},
        {u"ab", std::nullopt},
        {u"7 ", std::nullopt},
        {u"1,5", std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(textToInt(r.text), r.value) << kliche::toUtf8(r.text);
}

TEST(FloatToText, GeneralFormat) {
    struct Row {
        long double value;
        std::u16string text;
    };
    const Row rows[] = {
        {1700.0L, u"1700"},   {5445.6L, u"5445,6"},
        {10.12L, u"10,12"},   {0.0L, u"0"},
        {30.0L, u"30"},       {0.1L, u"0,1"},
        {-2.5L, u"-2,5"},     {0.00001L, u"0,00001"},
        {0.000001L, u"1E-6"}, {123456789012345.0L, u"123456789012345"},
        {1e15L, u"1E15"},     {1.0L / 3.0L, u"0,333333333333333"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(floatToText(r.value, u','), r.text) << kliche::toUtf8(r.text);
    EXPECT_EQ(floatToText(5445.6L, u'.'), u"5445.6");
}

TEST(Utf, RoundTripsCyrillicAndAstralText) {
    const std::u16string s = u"Латунь x 😀";
    EXPECT_EQ(kliche::fromUtf8(kliche::toUtf8(s)), s);
}
