/*
 * Checks conversions between text and values: numbers typed in a field, numbers and kopeck sums
 * written out for a reader, UTF-8 against UTF-16, and JSON strings and flat objects. Nearly all
 * tests run a local table of rows through one function and attach the row's text or name to a
 * failure. The rest compare two ways to the same text: the kopeck sweep takes std::to_chars as its
 * reference, the amounts below 1e15 take floatToText, and the UTF-16 JSON strings take the UTF-8
 * route. No test leaves state for another, so they run in any order.
 */
#include "convert/convert.h"
#include "convert/json_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

using kliche::floatToText;
using kliche::textToFloat;
using kliche::textToInt;

TEST(TextToFloat, AcceptsTheFormsASizeFieldCanHold) {
    struct Row {
        std::u16string text;
        long double value;
    };
    // A separator needs no digits on either side, and alone it reads as zero. Blanks around the
    // number are skipped. The comparison below is exact, so 0,1 must round to the long double
    // nearest a tenth; going through a double would miss it where long double is wider.
    const Row rows[] = {
        {u"12", 12.0L}, {u"12,", 12.0L},    {u"12,5", 12.5L}, {u",5", 0.5L},
        {u",", 0.0L},   {u"00,0", 0.0L},    {u"  7 ", 7.0L},  {u"-3,25", -3.25L},
        {u"+1", 1.0L},  {u"1,5E2", 150.0L}, {u"0,1", 0.1L},
    };
    for (const auto& r : rows) {
        const auto v = textToFloat(r.text, u',');
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(v.has_value()) << kliche::toUtf8(r.text);
        EXPECT_EQ(*v, r.value) << kliche::toUtf8(r.text);
    }
}

TEST(TextToFloat, RejectsWhatIsNoNumber) {
    // The separator is a comma here, so a point is as foreign as a letter. Text left over after a
    // number rejects the whole, and 1E99999, too large for the type, gives no value rather than
    // infinity.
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
    // Hexadecimal needs a prefix ($, x or 0X), so "ab" alone is no number. A blank may lead but
    // not trail, unlike in textToFloat. The range is that of 32 bits: 2147483647 is read, and one
    // more gives no value instead of wrapping round.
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
    // The rows sit on both sides of the switch to scientific notation: 0.00001 and the 15 digits
    // of 123456789012345 stay fixed, 0.000001 and 1e15 do not. The exponent has no plus sign and
    // no padding zeros. A third shows the cut at 15 significant digits.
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

// The general format is "%.15g" (15 significant digits, no trailing zeros) wherever both
// write plain fixed notation. Figures of whole kopecks are written from their integer: they
// must come out the same, and so must figures a hair beside a kopeck, or between two.
TEST(FloatToText, KopeckFiguresReadAsTheirFifteenDigitRounding) {
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 rng(1612);
    // std::to_chars writes a point whatever the locale, so the separator is swapped to match what
    // floatToText is asked for.
    const auto reference = [](long double v) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        std::u16string text(buf, res.ptr);
        for (char16_t& c : text)
            if (c == u'.') c = u',';
        return text;
    };
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        // Up to 15 digits divided by 1 to 1000 gives kopeck counts of different magnitudes, below
        // 1e15 and often with a fraction; a hundredth of that is below 1e13 roubles.
        const long double k =
            static_cast<long double>(rng() % 1000000000000000ULL) / (1 + rng() % 1000);
        const long double whole = std::floor(k);
        // The same sum reached by different arithmetic can differ in its last bits, and must still
        // read the same after rounding to 15 digits. The factors 1 + 1e-16 and 1 + 1e-18 differ
        // from 1 only if long double is wide enough: with a 64-bit significand its step at 1 is
        // about 1.1e-19.
        std::vector<long double> values = {
            whole / 100,                                                // kopecks by division
            whole * 0.01L,                                              // kopecks by multiplication
            whole / 100 + whole / 100 * 0.5L,                           // a surcharge added
            (whole + 0.5L) / 100,                                       // half a kopeck
            whole / 100 * (1 + 1e-16L),                                 // a hair beside a kopeck
            whole / 100 * (1 + 1e-18L),                                 // closer still
            k / 100,                                                    // anywhere
            -whole / 100,                                               // negative
            static_cast<long double>(static_cast<double>(whole / 100)), // a workbook's double
        };
        for (const long double v : values) {
            // Below 1e-4 the reference turns to scientific notation while floatToText still writes
            // 0,00001. Below 1e13 there are at most 13 digits before the separator, which leaves
            // two of the 15 for kopecks. The surcharge can pass that limit, and a whole of 0 fails
            // the lower one.
            if (!(std::fabs(v) >= 1e-4L && std::fabs(v) < 1e13L)) continue;
            ++checked;
            ASSERT_EQ(floatToText(v, u','), reference(v)) << static_cast<double>(v);
        }
    }
    // Of the 1.8 million values made, more than a million must pass the filter, or the sweep could
    // succeed while comparing next to nothing.
    EXPECT_GT(checked, 1000000);
}

// Amounts: the general format, but never scientific, at the border of 1e15 and beyond.
TEST(AmountToText, FixedNotationAtEverySize) {
    // Amounts still keep 15 significant digits; zeros fill the places after them. So
    // 1234567890123456789 becomes 123456789012346 followed by four zeros, and 999999999999999.5
    // rounds up to a sixteenth digit. At the small end 0.000001 is written out, where floatToText
    // gives 1E-6.
    const struct {
        long double value;
        std::u16string text;
    } rows[] = {
        {999999999999999.4L, u"999999999999999"},
        {999999999999999.5L, u"1000000000000000"},
        {1e15L, u"1000000000000000"},
        {1.271e15L, u"1271000000000000"},
        {1234567890123456789.0L, u"1234567890123460000"},
        {-1.271e15L, u"-1271000000000000"},
        {1e20L, u"100000000000000000000"},
        {0.01L, u"0,01"},
        {0.000001L, u"0,000001"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kliche::amountToText(r.value, u','), r.text) << kliche::toUtf8(r.text);
}

// Below 1e15 an amount reads exactly as the general format has it.
TEST(AmountToText, BelowTheBorderIsTheGeneralFormat) {
    // Each step multiplies by about seven (0.01, 0.083, 0.6159 and on), so some twenty values span
    // the range. Starting at 0.01 keeps clear of the tiny values on which the two formats differ.
    for (long double value = 0.01L; value < 1e15L; value = value * 7.3L + 0.01L) {
        SCOPED_TRACE(kliche::toUtf8(floatToText(value, u'.')));
        EXPECT_EQ(kliche::amountToText(value, u','), floatToText(value, u','));
        EXPECT_EQ(kliche::amountToText(-value, u'.'), floatToText(-value, u'.'));
    }
}

// Money for a reader: every group of three roubles apart, always two kopeck digits.
TEST(KopecksToText, GroupsRoublesAndKeepsBothKopeckDigits) {
    const char16_t narrowSpace = u'\u202F';
    // The input counts kopecks: 700760 is 7007 roubles 60. The minus must survive a rouble part of
    // zero, as in -5. The rows about 1e18 need a long double that holds 1e18 + 1 exactly, which a
    // 64-bit significand does and a double's 53 bits do not.
    const struct {
        long double kopecks;
        char16_t decimal, group;
        std::u16string text;
    } rows[] = {
        {700760, u',', narrowSpace, u"7\u202F007,60"},
        {4957200, u',', narrowSpace, u"49\u202F572,00"},
        {700760, u'.', u',', u"7,007.60"},
        {700760, u'.', 0, u"7007.60"}, // a locale that groups no digits
        {0, u',', narrowSpace, u"0,00"},
        {5, u',', narrowSpace, u"0,05"},
        {99, u',', narrowSpace, u"0,99"},
        {100, u',', narrowSpace, u"1,00"},
        {99999, u',', u' ', u"999,99"},
        {100000, u',', u' ', u"1 000,00"},
        {12345678901, u',', u' ', u"123 456 789,01"},
        {-700760, u',', u' ', u"-7 007,60"},
        {-5, u',', u' ', u"-0,05"},
        {1e22L, u',', u' ', u"100 000 000 000 000 000 000,00"},
        // Either side of where the digits stop coming from a 64-bit integer.
        {999999999999999999.0L, u',', u' ', u"9 999 999 999 999 999,99"},
        {-999999999999999999.0L, u'.', 0, u"-9999999999999999.99"},
        {1e18L, u',', u' ', u"10 000 000 000 000 000,00"},
        {1e18L + 1, u',', u' ', u"10 000 000 000 000 000,01"},
        {14814.5L, u',', u' ', u"148,14"}, // a half kopeck to the even neighbour
        {14815.5L, u',', u' ', u"148,16"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(kliche::kopecksToText(r.kopecks, r.decimal, r.group), r.text)
            << kliche::toUtf8(r.text);
}

TEST(Utf, RoundTripsCyrillicAndAstralText) {
    // The emoji lies beyond U+FFFF, so it takes a surrogate pair in UTF-16 and four bytes in
    // UTF-8.
    const std::u16string s = u"Латунь x 😀";
    EXPECT_EQ(kliche::fromUtf8(kliche::toUtf8(s)), s);
}

// JSON is UTF-8, so whatever bytes a text holds, its JSON string is valid UTF-8: the
// valid sequences stay as they are and every other byte becomes one U+FFFD.
TEST(JsonString, IsValidUtf8WhateverTheTextHolds) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    // Replacement goes by the byte, not by the broken sequence: E2 82 before a letter gives two
    // marks, and the three bytes of an encoded surrogate give three. The letter after a broken
    // sequence is kept.
    const struct {
        const char* name;
        std::string text, json;
    } rows[] = {
        {"plain text", "Price.xlsx", "\"Price.xlsx\""},
        {"Cyrillic and an emoji", "Цены 😀", "\"Цены 😀\""},
        {"quote, backslash and control characters", "a\"b\\c\n\t\x01", R"("a\"b\\c\n\t\u0001")"},
        {"a Latin-1 byte in a file name", "/tmp/Pr\xE9is", "\"/tmp/Pr" + kReplacement + "is\""},
        {"a lone continuation byte", "a\x80z", "\"a" + kReplacement + "z\""},
        {"a sequence cut short at the end", "ab\xD0", "\"ab" + kReplacement + "\""},
        {"a sequence cut short by a letter", "\xE2\x82z",
         "\"" + kReplacement + kReplacement + "z\""},
        {"an overlong form", "\xC0\xAF", "\"" + kReplacement + kReplacement + "\""},
        {"an encoded surrogate", "\xED\xA0\x80",
         "\"" + kReplacement + kReplacement + kReplacement + "\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kliche::jsonString(row.text), row.json);
    }
}

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace

// The window's texts are UTF-16; written as JSON straight from it they must come out as
// they do through UTF-8, whatever the text holds, and onto the end of what is written.
TEST(JsonString, FromUtf16IsTheJsonOfItsUtf8) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    // A lone surrogate gives three marks because it is three bytes in UTF-8 form, none of them
    // valid there. Forty of them make 360 bytes, more than three bytes per UTF-16 unit would hold.
    // In the last row the first high surrogate stands alone and the second joins the low one.
    const struct {
        const char* name;
        std::u16string text;
        std::string json;
    } rows[] = {
        {"empty", u"", "\"\""},
        {"plain text and DEL", u"Price \x7F", "\"Price \x7F\""},
        {"Cyrillic, a dash and a sign", u"Итого: 1 500,00 руб. – см²",
         "\"Итого: 1 500,00 руб. – см²\""},
        {"the last two-byte and the first three-byte character", u"\u07FF\u0800",
         "\"\xDF\xBF\xE0\xA0\x80\""},
        {"the last character before the astral planes", u"\uFFFF", "\"\xEF\xBF\xBF\""},
        {"an emoji as a surrogate pair", u"a😀b", "\"a😀b\""},
        {"quote, backslash and control characters", u"a\"b\\c\n\r\t\x01\x1F",
         R"("a\"b\\c\n\r\t\u0001\u001f")"},
        {"a lone high surrogate at the end", std::u16string(u"ab") + char16_t(0xD83D),
         "\"ab" + kReplacement + kReplacement + kReplacement + "\""},
        {"a lone low surrogate", std::u16string(u"a") + char16_t(0xDE00) + u"b",
         "\"a" + kReplacement + kReplacement + kReplacement + "b\""},
        {"a text of lone surrogates, each taking three times its share of room",
         std::u16string(40, char16_t(0xDC00)), "\"" + repeated(kReplacement, 120) + "\""},
        {"a text of control characters, each taking twice its share",
         std::u16string(40, char16_t(0x1B)), "\"" + repeated("\\u001b", 40) + "\""},
        {"a high surrogate before a pair",
         std::u16string(1, char16_t(0xD83D)) + char16_t(0xD83D) + char16_t(0xDE00),
         "\"" + kReplacement + kReplacement + kReplacement + "😀\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kliche::jsonString(row.text), row.json);
        EXPECT_EQ(kliche::jsonString(row.text), kliche::jsonString(kliche::toUtf8(row.text)));
        // The text already in the string must stay in front, untouched.
        std::string out = "{\"text\": ";
        kliche::appendJsonString(out, row.text);
        EXPECT_EQ(out, "{\"text\": " + row.json);
    }
}

namespace {

// A flat object as "name=kind:text" items, for comparing in one line.
std::string described(const kliche::FlatJsonObject& o) {
    // Each item ends in a blank, so the expected texts do too, and an object without members gives
    // an empty text.
    std::string out;
    for (const auto& [name, value] : o.members) {
        const char* kind = value.kind == kliche::JsonScalar::Kind::String    ? "s"
                           : value.kind == kliche::JsonScalar::Kind::Number  ? "n"
                           : value.kind == kliche::JsonScalar::Kind::Boolean ? "b"
                                                                             : "null";
        // A boolean is shown from its own field; the other kinds show their text, which the tables
        // expect to be empty for null.
        out += name + "=" + kind + ":" +
               (value.kind == kliche::JsonScalar::Kind::Boolean ? (value.boolean ? "1" : "0")
                                                                : value.text) +
               " ";
    }
    return out;
}

} // namespace

TEST(FlatJsonObject, ReadsStringsNumbersBooleansAndNull) {
    const struct {
        const char* name;
        std::string text, members;
    } rows[] = {
        {"an order", R"({"material": "brass", "size": "5x4", "holes": 3, "bevel": true})",
         "material=s:brass size=s:5x4 holes=n:3 bevel=b:1 "},
        {"blanks around and inside", " \t{ \"a\" :false , \"b\":null}\r\n", "a=b:0 b=null: "},
        {"an empty object", "{}", ""},
        {"numbers as written", R"({"t": 6.35, "n": -0, "e": 1.5E+3})",
         "t=n:6.35 n=n:-0 e=n:1.5E+3 "},
        {"escapes", R"({"s": "a\"b\\c\/d\n\u0416\ud83d\ude00"})", "s=s:a\"b\\c/d\nЖ😀 "},
        {"Cyrillic as it is", R"({"size": "10,5x15"})", "size=s:10,5x15 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const kliche::FlatJsonObject o = kliche::parseFlatJsonObject(row.text);
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(described(o), row.members);
    }
}

TEST(FlatJsonObject, AnythingElseIsAnErrorWithNoMembers) {
    // Positions count from 1 and tell where reading stopped. Text that ends too soon is reported
    // one past its end: 20 characters give 21. A repeated name is reported just after its closing
    // quote, at 13.
    const struct {
        const char* name;
        std::string text, error;
    } rows[] = {
        {"empty", "", "не JSON: ожидался объект JSON «{…}» (знак 1)"},
        {"cut short", R"({"material": "brass")", "не JSON: ожидалось «,» или «}» (знак 21)"},
        {"an open string", R"({"material": "bra)", "не JSON: строка не закрыта кавычкой (знак 18)"},
        {"a nested object", R"({"a": {"b": 1}})",
         "не JSON: значение может быть только строкой, числом, true, false или null (знак 7)"},
        {"an array", R"({"a": [1]})",
         "не JSON: значение может быть только строкой, числом, true, false или null (знак 7)"},
        {"a repeated name", R"({"a": 1, "a": 2})", "не JSON: имя \"a\" повторяется (знак 13)"},
        {"text after", R"({"a": 1} x)", "не JSON: после объекта есть еще текст (знак 10)"},
        {"an array at the top", "[1]", "не JSON: ожидался объект JSON «{…}» (знак 1)"},
        {"a bare word", R"({"a": yes})", "не JSON: ожидалось значение (знак 7)"},
        {"a name without quotes", "{a: 1}", "не JSON: ожидалось имя в кавычках (знак 2)"},
        {"a leading plus", R"({"a": +1})", "не JSON: ожидалось значение (знак 7)"},
        {"a point without digits", R"({"a": 1.})",
         "не JSON: в числе нет цифр после точки (знак 9)"},
        {"a trailing comma", R"({"a": 1,})", "не JSON: ожидалось имя в кавычках (знак 9)"},
        {"a raw line feed in a string", "{\"a\": \"x\ny\"}",
         "не JSON: в строке управляющий знак без «\\» (знак 10)"},
        {"a lone surrogate", R"({"a": "\ud83d"})",
         "не JSON: половина суррогатной пары без второй (знак 14)"},
        {"an unknown escape", R"({"a": "\q"})", "не JSON: неизвестная замена «\\q» (знак 10)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const kliche::FlatJsonObject o = kliche::parseFlatJsonObject(row.text);
        EXPECT_EQ(o.error, row.error);
        // Holds even where a member was read before the error, as in the row with text after the
        // object.
        EXPECT_TRUE(o.members.empty());
    }
}
