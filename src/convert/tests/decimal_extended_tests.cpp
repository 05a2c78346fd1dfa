#include "convert/decimal_extended.h"
#include "testing/sanitizers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <cerrno>
#include <charconv>
#include <cstdlib>
#endif

using kliche::DecimalRange;
using kliche::decimalToExtended;

namespace {

// The 80 bits of an extended value (the rest of its storage is padding).
struct Bits {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    bool operator==(const Bits&) const = default;
};

Bits bitsOf(long double value) {
    Bits bits;
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&value) + 8,
                sizeof bits.signAndExponent);
    return bits;
}

std::string show(long double value) {
    char buf[64];
    const Bits b = bitsOf(value);
    std::snprintf(buf, sizeof buf, "%04x:%016llx (%.21Lg)", b.signAndExponent,
                  static_cast<unsigned long long>(b.significand), value);
    return buf;
}

// Exact decimal arithmetic, independent of the converter's binary arithmetic: a natural
// number in base 10^9, least significant limb first.
using Decimal = std::vector<std::uint32_t>;

void mulSmall(Decimal& d, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : d) {
        carry += std::uint64_t{limb} * factor;
        limb = static_cast<std::uint32_t>(carry % 1'000'000'000);
        carry /= 1'000'000'000;
    }
    while (carry != 0) {
        d.push_back(static_cast<std::uint32_t>(carry % 1'000'000'000));
        carry /= 1'000'000'000;
    }
}

Decimal decimalOf(std::uint64_t n) {
    Decimal d{static_cast<std::uint32_t>(n % 1'000'000'000)};
    for (n /= 1'000'000'000; n != 0; n /= 1'000'000'000)
        d.push_back(static_cast<std::uint32_t>(n % 1'000'000'000));
    return d;
}

std::string digitsOf(const Decimal& d) {
    std::string s = std::to_string(d.back());
    for (std::size_t i = d.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(d[i]);
        s += std::string(9 - part.size(), '0') + part;
    }
    return s;
}

// odd × 2^exponent written exactly as "digits" e "exponent", with no trailing zero digit.
struct Exact {
    std::string digits;
    long exponent = 0;
    std::string text() const { return digits + "e" + std::to_string(exponent); }
    // A value just above or just below: a digit more, after the last one.
    Exact above() const { return {digits + "1", exponent - 1}; }
    Exact below() const {
        Exact e{digits + "9", exponent - 1};
        --e.digits[digits.size() - 1]; // the last digit is never 0
        return e;
    }
};

// m × 2^e, or with `midpoint` the value halfway to the next one: (2m + 1) × 2^(e-1).
Exact exactOf(std::uint64_t mantissa, int binaryExponent, bool midpoint = false) {
    Decimal d = decimalOf(mantissa);
    if (midpoint) {
        mulSmall(d, 2);
        ++d[0]; // even, so no carry
        --binaryExponent;
    }
    long exponent = 0;
    if (binaryExponent >= 0) {
        for (int i = 0; i < binaryExponent; ++i)
            mulSmall(d, 2);
    } else {
        // m / 2^k = m × 5^k / 10^k
        for (int i = 0; i < -binaryExponent; ++i)
            mulSmall(d, 5);
        exponent = binaryExponent;
    }
    std::string digits = digitsOf(d);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return {digits, exponent};
}

long double converted(const std::string& text) {
    const auto result = decimalToExtended(text);
    EXPECT_TRUE(result.has_value()) << text;
    return result ? result->value : std::nanl("");
}

// Values m × 2^e of the format, the midpoints above them, and texts a hair off each
// midpoint: each must give the neighbour the rounding rule picks.
struct Neighbourhood {
    const char* name;
    std::uint64_t mantissa; // m
    int exponent;           // e
};

class NearMidpoints : public testing::TestWithParam<Neighbourhood> {};

void checkMidpoints(std::uint64_t m, int e) {
    const long double low = std::ldexp(static_cast<long double>(m), e);
    const long double high = std::ldexp(static_cast<long double>(m + 1), e);
    const long double even = (m % 2 == 0) ? low : high;
    SCOPED_TRACE(testing::Message() << "m=" << m << " e=" << e);
    const Exact value = exactOf(m, e);
    ASSERT_EQ(bitsOf(converted(value.text())), bitsOf(low)) << value.text();

    // An odd multiple of a power of two: its exact text ends in a nonzero digit.
    const Exact midpoint = exactOf(m, e, true);
    EXPECT_EQ(bitsOf(converted(midpoint.text())), bitsOf(even)) << show(even);
    EXPECT_EQ(bitsOf(converted(midpoint.above().text())), bitsOf(high)) << show(high);
    EXPECT_EQ(bitsOf(converted(midpoint.below().text())), bitsOf(low)) << show(low);
    EXPECT_EQ(bitsOf(converted("-" + midpoint.above().text())), bitsOf(-high));
}

TEST_P(NearMidpoints, RoundToNearestTiesToEven) {
    checkMidpoints(GetParam().mantissa, GetParam().exponent);
}

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
const Neighbourhood kNeighbourhoods[] = {
    {"one", kTop, -63},
    {"just_below_two", ~std::uint64_t{0} - 1, -63},
    {"a_tenth", 0xCCCCCCCCCCCCCCCCULL, -67},
    {"odd_mantissa_near_a_size", 0xC80000000000000BULL, -57},
    {"integers_beyond_64_bits", 0xDEADBEEFCAFEF00DULL, 40},
    {"large", 0x9000000000000001ULL, 3000},
    {"largest", ~std::uint64_t{0} - 1, 16383 - 63},
    {"smallest_normal", kTop, -16382 - 63},
    {"subnormal", 0x123456789ULL, -16445},
    {"largest_subnormal", kTop - 2, -16445},
    {"smallest_subnormal", 1, -16445},
    {"zero_and_smallest_subnormal", 0, -16445},
};
INSTANTIATE_TEST_SUITE_P(Extended, NearMidpoints, testing::ValuesIn(kNeighbourhoods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecimalToExtended, RandomValuesAndMidpointsRoundCorrectly) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> exponents(-400, 300);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t m = random() | kTop;
        checkMidpoints(m == ~std::uint64_t{0} ? m - 1 : m, exponents(random));
        if (HasFailure()) break;
    }
}

TEST(DecimalToExtended, DigitsBeyondTheDecisiveOnesStillDecideATie) {
    // The midpoint between two subnormals needs more than 11,000 digits; zeros after it
    // keep the tie, a far 1 breaks it upward.
    const std::uint64_t m = 0x2468ACE;
    const Exact midpoint = exactOf(m, -16445, true);
    ASSERT_GT(midpoint.digits.size(), 11000U);
    const long double low = std::ldexp(static_cast<long double>(m), -16445);
    const long double high = std::ldexp(static_cast<long double>(m + 1), -16445);
    const std::string zeros(3000, '0');
    const std::string exponent = "e" + std::to_string(midpoint.exponent);
    const std::string lowered = "e" + std::to_string(midpoint.exponent - 3000);
    EXPECT_EQ(bitsOf(converted(midpoint.digits + zeros + lowered)), bitsOf(low));
    EXPECT_EQ(bitsOf(converted(midpoint.digits + "." + zeros + exponent)), bitsOf(low));
    EXPECT_EQ(bitsOf(converted(midpoint.digits + "." + zeros + "1" + exponent)), bitsOf(high));
    // Leading zeros move only the exponent.
    const std::string shifted =
        "e" + std::to_string(midpoint.exponent + 3 + static_cast<long>(midpoint.digits.size()));
    EXPECT_EQ(bitsOf(converted("0.000" + midpoint.digits + zeros + "1" + shifted)), bitsOf(high));
}

TEST(DecimalToExtended, ReadsTheWholeTextOrNothing) {
    struct Row {
        const char* text;
        bool accepted;
    };
    const Row rows[] = {
        {"5", true},         {"5.", true},   {".5", true},   {"-.5e-3", true}, {"0", true},
        {"00012.500", true}, {"1E5", true},  {"1e+5", true}, {"", false},      {"-", false},
        {".", false},        {"-.", false},  {"1e", false},  {"1e+", false},   {"e5", false},
        {"1.2.3", false},    {"+1", false},  {" 1", false},  {"1 ", false},    {"0x1", false},
        {"inf", false},      {"nan", false}, {"1,5", false}, {"--1", false},   {"1e5.0", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(decimalToExtended(row.text).has_value(), row.accepted) << row.text;
}

TEST(DecimalToExtended, TellsOverflowAndUnderflow) {
    struct Row {
        const char* text;
        DecimalRange range;
    };
    const Row rows[] = {
        {"1e4932", DecimalRange::inRange},
        {"1.18973149535723176502e4932", DecimalRange::inRange},
        {"1.2e4932", DecimalRange::overflow},
        {"-1e99999999999999999999999", DecimalRange::overflow},
        {"3.4e-4932", DecimalRange::inRange},
        {"1e-4940", DecimalRange::underflow},
        {"1e-99999999999999999999999", DecimalRange::underflow},
        {"0e99999999999999999999999", DecimalRange::inRange},
    };
    for (const auto& row : rows) {
        const auto result = decimalToExtended(row.text);
        ASSERT_TRUE(result.has_value()) << row.text;
        EXPECT_EQ(result->range, row.range) << row.text;
    }
}

#if defined(__GLIBC__)
// glibc's strtold rounds correctly to the extended format, and libstdc++'s from_chars for
// long double calls it: the conversion must agree with both, bit for bit, on every text.
void expectAsGlibc(const std::string& text) {
    const auto ours = decimalToExtended(text);
    ASSERT_TRUE(ours.has_value()) << text;
    errno = 0;
    char* end = nullptr;
    const long double theirs = std::strtold(text.c_str(), &end);
    const bool outOfRange = errno == ERANGE;
    ASSERT_EQ(end, text.c_str() + text.size()) << text;
    EXPECT_EQ(bitsOf(ours->value), bitsOf(theirs))
        << text << "\n  ours:   " << show(ours->value) << "\n  strtold: " << show(theirs);
    EXPECT_EQ(ours->range != DecimalRange::inRange, outOfRange) << text;

    long double fromChars = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), fromChars);
    EXPECT_EQ(res.ec == std::errc::result_out_of_range, outOfRange) << text;
    if (res.ec == std::errc()) {
        EXPECT_EQ(bitsOf(fromChars), bitsOf(theirs)) << text;
    }
}

TEST(DecimalToExtendedAgainstGlibc, HandPickedTexts) {
    const char* const texts[] = {
        "0.1",
        "0.2",
        "0.3",
        "12.5",
        "210",
        "297",
        "0.001",
        "1e-4",
        "123456789012345678901234567890",
        "9007199254740993",
        "18446744073709551615",
        "18446744073709551616",
        "18446744073709551617",
        "36893488147419103231",
        "36893488147419103233",
        "0.000000000000000000000000000001",
        "3.141592653589793238462643",
        "2.7182818284590452353602874713526624977572",
        "-0",
        "0.0",
        "-0.0e-99999",
        "1e4932",
        "1.189731495357231765e4932",
        "1.18973149535723176502e4932",
        "1.18973149535723176505e4932",
        "1.18973149535723176509e4932",
        "1.2e4932",
        "1e5000",
        "3.36210314311209350626e-4932",
        "3.3621031431120935062e-4932",
        "3.36210314311209350625e-4932",
        "3.3621031431120935063e-4932",
        "3.64519953188247460253e-4951",
        "3.6451995318824746025e-4951",
        "1.82259976594123730126e-4951",
        "1.82259976594123730127e-4951",
        "1.8225997659412373012e-4951",
        "5e-4951",
        "1e-4950",
        "7e-4951",
        "1e-4951",
        "1e-4960",
        "4.9406564584124654e-324",
        "2.2250738585072014e-308",
        "1.7976931348623157e308",
        "5e-1",
        "0.5",
        "2.5",
        "1e23",
        "8.589973e9",
        "1.00000000000000000000000000000000000001",
        "0.99999999999999999999999999999999999999",
        "1e-1",
        "100000000000000000000000e-23",
        "0.000000000000000000000000000000000000000000000000000000000000000000000000001e75",
    };
    for (const char* text : texts)
        expectAsGlibc(text);
}

TEST(DecimalToExtendedAgainstGlibc, LongTexts) {
    expectAsGlibc("0." + std::string(20000, '0') + "1e20000");
    expectAsGlibc(std::string(5000, '9'));
    expectAsGlibc("1" + std::string(4932, '0'));
    expectAsGlibc("1." + std::string(15000, '3'));
    expectAsGlibc("1." + std::string(30000, '0') + "1");
    std::mt19937_64 random(7);
    std::string digits;
    for (int i = 0; i < 13000; ++i)
        digits.push_back(static_cast<char>('0' + random() % 10));
    expectAsGlibc(digits + "e-16000");
    expectAsGlibc("0." + digits + "e-4940");
}

TEST(DecimalToExtendedAgainstGlibc, TininessIsJudgedAfterRounding) {
    // Just below the smallest normal, 2^-16382: halfway between it and the largest value
    // with 64 bits one step lower. Above that point the value rounds to the smallest normal
    // at full precision and is not tiny; below it, it is tiny though it still rounds to the
    // smallest normal among the subnormals.
    const Exact midpoint = exactOf(~std::uint64_t{0}, -16446, true);
    const std::string texts[] = {midpoint.above().text(), midpoint.below().text(), midpoint.text()};
    for (const auto& text : texts)
        expectAsGlibc(text);
    EXPECT_EQ(decimalToExtended(texts[0])->range, DecimalRange::inRange);
    EXPECT_EQ(decimalToExtended(texts[1])->range, DecimalRange::underflow);
}

// Texts of the shapes a user or a workbook can produce, and many that neither would:
// up to 40 digits (now and then hundreds), the point anywhere, exponents from small to
// the ends of the range.
std::string randomText(std::mt19937_64& random) {
    std::string text;
    if (random() % 4 == 0) text += '-';
    const std::size_t length = random() % 50 == 0 ? 1 + random() % 700 : 1 + random() % 40;
    const std::size_t point = random() % (length + 2);
    for (std::size_t i = 0; i < length; ++i) {
        if (i == point) text += '.';
        // Runs of 0 and 9 make values near powers of ten and near midpoints more common.
        const auto kind = random() % 8;
        text += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
    }
    switch (random() % 4) {
    case 0:
        break;
    case 1:
        text += "e" + std::to_string(static_cast<long>(random() % 61) - 30);
        break;
    case 2:
        text += "e" + std::to_string(static_cast<long>(random() % 700) - 350);
        break;
    default:
        text += "E" + std::to_string(static_cast<long>(random() % 9900) - 4960);
        break;
    }
    return text;
}

// The sweep is there for the rounding. Under the sanitizers, whose checks slow the
// big-number arithmetic some fiftyfold, a tenth of it still takes every path of the
// conversion, which is what they look at.
const int kSweep = kliche::testfiles::underSanitizers() ? 20'000 : 200'000;

TEST(DecimalToExtendedAgainstGlibc, SeededRandomSweep) {
    std::mt19937_64 random(11);
    for (int i = 0; i < kSweep; ++i) {
        expectAsGlibc(randomText(random));
        if (HasFailure()) break;
    }
}
#endif

} // namespace
