#include "convert/convert.h"

#include "convert/chars.h"
#include "convert/decimal_extended.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kliche {

using chars::isDigit;

std::optional<long double> textToFloat(std::u16string_view text, char16_t decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;

    std::string ascii; // a locale-free copy for the conversion
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii.push_back('-');
        ++i;
    }
    bool anyDigit = false;
    bool anyBody = false;
    std::string mantissa;
    while (i < n && isDigit(text[i])) {
        mantissa.push_back(static_cast<char>(text[i++]));
        anyDigit = anyBody = true;
    }
    if (i < n && text[i] == decimalSeparator) {
        ++i;
        anyBody = true;
        mantissa.push_back('.');
        while (i < n && isDigit(text[i])) {
            mantissa.push_back(static_cast<char>(text[i++]));
            anyDigit = true;
        }
    }
    if (!anyBody) return std::nullopt;
    std::string exponent;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        exponent.push_back('e');
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            exponent.push_back(static_cast<char>(text[i++]));
        bool expDigit = false;
        while (i < n && isDigit(text[i])) {
            exponent.push_back(static_cast<char>(text[i++]));
            expDigit = true;
        }
        if (!expDigit) return std::nullopt;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n) return std::nullopt;

    if (!anyDigit) return 0.0L; // "," alone, as the platform reads it
    if (mantissa.front() == '.') mantissa.insert(mantissa.begin(), '0');
    if (mantissa.back() == '.') mantissa.pop_back();
    ascii += mantissa;
    ascii += exponent;

    const auto converted = decimalToExtended(ascii);
    if (!converted) return std::nullopt;
    if (converted->range != DecimalRange::inRange) {
        // Overflow is an error; an underflow (only possible with a negative exponent) reads as 0.
        if (exponent.find('-') == std::string::npos) return std::nullopt;
        return 0.0L;
    }
    return converted->value;
}

std::optional<std::int32_t> textToInt(std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) return std::nullopt;
    std::int64_t value = 0;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    for (; i < n; ++i) {
        const int d = base == 16 ? chars::hexDigitValue(text[i]) : chars::digitValue(text[i]);
        if (d < 0) return std::nullopt;
        value = value * base + d;
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

namespace {

// The general number format; `fixedOnly` keeps plain fixed notation at every exponent.
std::u16string generalText(long double value, char16_t decimalSeparator, bool fixedOnly) {
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
    if (value == 0) return u"0";
    // Most figures of a price are whole, or whole kopecks up to the last bits of the
    // arithmetic. Such a figure below 1e13 has at most 15 digits, and it lies far closer to
    // them (the margin below is 1e-17 of it) than half a unit of its 15th digit (5e-16 of it
    // at the least), so they are its 15-digit rounding: they are written straight from the
    // integer, without the general path.
    if (std::fabs(value) < 1e13L) {
        const long double hundredths = value * 100;
        const long double nearest = std::rint(hundredths);
        if (nearest != 0 && std::fabs(hundredths - nearest) <= std::fabs(nearest) * 1e-17L) {
            const auto k = static_cast<std::int64_t>(nearest);
            const std::int64_t whole = (k < 0 ? -k : k) / 100, cents = (k < 0 ? -k : k) % 100;
            char buf[32];
            char* end = std::to_chars(buf, buf + sizeof buf, whole).ptr;
            if (cents != 0) {
                *end++ = '.';
                *end++ = static_cast<char>('0' + cents / 10);
                if (cents % 10 != 0) *end++ = static_cast<char>('0' + cents % 10);
            }
            std::u16string out = k < 0 ? u"-" : u"";
            for (const char* c = buf; c != end; ++c)
                out += *c == '.' ? decimalSeparator : static_cast<char16_t>(*c);
            return out;
        }
    }

    // 15 significant digits, rounded once, in the form d.dddddddddddddde±x
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool negative = sci.front() == '-';
    if (negative) sci.erase(0, 1);
    const auto ePos = sci.find('e');
    int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits;
    for (std::size_t k = 0; k < ePos; ++k)
        if (sci[k] != '.') digits.push_back(sci[k]);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::u16string out;
    if (negative) out.push_back(u'-');
    auto put = [&out](const std::string& s) { out.append(s.begin(), s.end()); };
    if (!fixedOnly && (exponent < -5 || exponent >= 15)) {
        out.push_back(static_cast<char16_t>(digits[0]));
        if (digits.size() > 1) {
            out.push_back(decimalSeparator);
            put(digits.substr(1));
        }
        out.push_back(u'E');
        if (exponent < 0) out.push_back(u'-');
        put(std::to_string(std::abs(exponent)));
    } else if (exponent < 0) {
        out.push_back(u'0');
        out.push_back(decimalSeparator);
        out.append(static_cast<std::size_t>(-exponent - 1), u'0');
        put(digits);
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            put(digits);
            out.append(whole - digits.size(), u'0');
        } else {
            put(digits.substr(0, whole));
            out.push_back(decimalSeparator);
            put(digits.substr(whole));
        }
    }
    return out;
}

} // namespace

std::u16string floatToText(long double value, char16_t decimalSeparator) {
    return generalText(value, decimalSeparator, false);
}

std::u16string amountToText(long double value, char16_t decimalSeparator) {
    return generalText(value, decimalSeparator, true);
}

std::u16string kopecksToText(long double kopecks, char16_t decimalSeparator,
                             char16_t groupSeparator) {
    if (!std::isfinite(kopecks)) return amountToText(kopecks / 100, decimalSeparator);
    const long double whole = std::rint(kopecks);
    char buf[5000]; // the largest long double has 4933 digits
    // A whole number below 10^18 is held exactly by a 64-bit integer too, whose digits
    // are written without the general floating-point path.
    const auto res =
        std::fabs(whole) < 1e18L
            ? std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(std::fabs(whole)))
            : std::to_chars(buf, buf + sizeof buf, std::fabs(whole), std::chars_format::fixed, 0);
    std::string digits(buf, res.ptr);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    const std::size_t roubles = digits.size() - 2;
    std::u16string out = whole < 0 ? u"-" : u"";
    for (std::size_t i = 0; i < roubles; ++i) {
        if (i > 0 && groupSeparator && (roubles - i) % 3 == 0) out += groupSeparator;
        out += static_cast<char16_t>(digits[i]);
    }
    out += decimalSeparator;
    out += static_cast<char16_t>(digits[roubles]);
    out += static_cast<char16_t>(digits[roubles + 1]);
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Lenient: a malformed sequence still gives the code point its bits spell.
        const chars::Utf8Sequence sequence = chars::decodeUtf8(text.substr(i));
        char32_t cp = sequence.codePoint;
        i += sequence.length;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view text) {
    // At most three bytes a UTF-16 unit (a surrogate pair makes four of two): written into
    // room made once, then cut to what was written.
    std::string out(text.size() * 3, '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

} // namespace kliche
