#pragma once
// Reading single characters: decimal and hexadecimal digits, and one UTF-8 sequence.
// Every parser of the program (typed texts, workbook files, the locale's separator)
// takes its digits and its UTF-8 from here, so the rules are written once.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kliche::chars {

// The value of a decimal digit, or -1. Works on char and char16_t alike.
template <typename Char> constexpr int digitValue(Char c) {
    return c >= Char('0') && c <= Char('9') ? static_cast<int>(c - Char('0')) : -1;
}

template <typename Char> constexpr bool isDigit(Char c) {
    return digitValue(c) >= 0;
}

// The value of a hexadecimal digit (either case), or -1.
template <typename Char> constexpr int hexDigitValue(Char c) {
    if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
    if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
    return digitValue(c);
}

// One UTF-8 sequence at the start of a text: its code point and its length in bytes.
struct Utf8Sequence {
    char32_t codePoint = 0;
    std::size_t length = 0; // 0 for an empty text
    bool valid = false;     // a shortest-form sequence of a code point that is no surrogate
};

// Decodes the sequence that starts `text`. A lead byte whose continuation bytes are
// missing (the text ends first) gives an invalid one-byte sequence. The code point of a
// complete but malformed sequence (wrong continuation bytes, overlong form, surrogate)
// is still computed from its bits, as a lenient reader wants, and `valid` is false.
constexpr Utf8Sequence decodeUtf8(std::string_view text) {
    if (text.empty()) return {};
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    if ((lead >> 5) == 0x6) {
        length = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if ((lead >> 4) == 0xE) {
        length = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if ((lead >> 3) == 0x1E) {
        length = 4, cp = lead & 0x07u, least = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    if (text.size() < length) return {0xFFFD, 1, false};
    bool valid = true;
    for (std::size_t i = 1; i < length; ++i) {
        valid = valid && (b(i) & 0xC0) == 0x80;
        cp = (cp << 6) | (b(i) & 0x3Fu);
    }
    valid = valid && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    return {cp, length, valid};
}

} // namespace kliche::chars
