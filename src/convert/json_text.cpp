/*
 * Writes texts and numbers as JSON and reads one flat JSON object back. The two string writers
 * append to the caller's text and share the same escaping helpers; the forms that return a string
 * wrap them around an empty one. Reading goes through FlatReader, whose position only moves
 * forward: read() drives the grammar, the methods under it answer with a bool, and the first
 * failure leaves its reason in error_, from which fail() builds the result. A reader serves one
 * call, since neither the position nor the reason is reset.
 */
#include "convert/json_text.h"

#include "convert/chars.h"

#include <charconv>

namespace kliche {

namespace {

// A character that JSON escapes (the quote, the backslash or a control character), written
// at `p`; returns the end of what was written, at most six bytes.
char* writeEscape(char* p, char32_t c) {
    *p++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *p++ = static_cast<char>(c);
        break;
    case '\n':
        *p++ = 'n';
        break;
    case '\r':
        *p++ = 'r';
        break;
    case '\t':
        *p++ = 't';
        break;
    default: {
        const char* const hex = "0123456789abcdef";
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hex[(c >> 4) & 0xF];
        *p++ = hex[c & 0xF];
    }
    }
    return p;
}

// True for 0x7F and everything above it too, so the callers test for the ASCII range themselves
// before they rely on this.
constexpr bool standsForItself(char32_t c) {
    return c >= 0x20 && c != '"' && c != '\\';
}

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    // Enough for a text without escapes or replacements; a longer result just lets the string
    // grow.
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    // Bytes that stand for themselves are copied a run at a time.
    std::size_t run = 0;
    // Copies the bytes from `run` up to `end`, which may be none. After it the caller moves `run`
    // past the byte it replaces, or that byte would be copied as well.
    const auto flush = [&](std::size_t end) {
        out.append(text.substr(run, end - run));
        run = end;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && standsForItself(byte)) {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            // JSON is UTF-8: a byte that starts no valid sequence (a file name in another
            // encoding, say) becomes U+FFFD, one for each such byte.
            const chars::Utf8Sequence sequence = chars::decodeUtf8(text.substr(i));
            if (sequence.valid) {
                // A valid sequence stays in the current run. Skipping its whole length keeps its
                // continuation bytes from being tested as the start of a sequence.
                i += sequence.length;
                continue;
            }
            flush(i);
            out += kReplacement;
            // Only one byte is passed over, so the next one gets its own chance to start a valid
            // sequence.
            run = ++i;
            continue;
        }
        flush(i);
        char escape[6];
        out.append(escape, writeEscape(escape, byte));
        run = ++i;
    }
    // The last run has no special byte after it to trigger the copy.
    flush(text.size());
    out += '"';
}

void appendJsonString(std::string& out, std::u16string_view text) {
    // Written into room made ahead and then cut to what was written: three bytes a unit
    // and the closing quote. A character takes at most three bytes a unit; only an escape
    // (six bytes) or a lone surrogate (nine) needs more, and makes it first.
    std::size_t written = out.size();
    // The 2 is for the quotes: a text of two units gets 3 * 2 + 2 = 8 bytes.
    out.resize(written + 3 * text.size() + 2);
    char* p = out.data() + written;
    char* end = out.data() + out.size();
    // Makes sure that `bytes` for the current character, three for each unit after it and the
    // closing quote still fit. For the single unit 0x01, five bytes are made at first and four are
    // left after the opening quote; the escape needs 6 + 0 + 1 = 7, so the text grows to eight.
    // Resizing may move the buffer, so `p` and `end` are taken from it again.
    const auto roomFor = [&](std::size_t bytes, std::size_t unitsAfter) {
        const std::size_t needed = bytes + 3 * unitsAfter + 1;
        if (static_cast<std::size_t>(end - p) >= needed) return;
        written = static_cast<std::size_t>(p - out.data());
        out.resize(written + needed);
        p = out.data() + written;
        end = out.data() + out.size();
    };
    *p++ = '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            if (standsForItself(c)) {
                *p++ = static_cast<char>(c);
            } else {
                roomFor(6, text.size() - i - 1);
                p = writeEscape(p, c);
            }
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Ten bits come from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The four bytes written fit in the six set aside for the two units, so no
            // room is asked for.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // A lone surrogate: its three bytes in UTF-8 form no valid sequence, and each
            // of them becomes U+FFFD.
            roomFor(9, text.size() - i - 1);
            // The view is built from a pointer and ends before the terminating zero, so each round
            // writes three bytes, nine in all.
            for (int k = 0; k < 3; ++k)
                for (const char b : std::string_view(kReplacement))
                    *p++ = b;
        }
    }
    *p++ = '"';
    // Drops the room that was not used; without it the text would end in zero bytes.
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

std::string jsonString(std::u16string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

void appendJsonNumber(std::string& out, long double value) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same value of
    // the type it is given. The cast therefore decides the digits: a price widened from the double
    // 6.35 comes out as 6.35, not with the extra digits needed to tell long doubles apart.
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value));
    out.append(buf, res.ptr);
}

std::string jsonNumber(long double value) {
    std::string out;
    appendJsonNumber(out, value);
    return out;
}

namespace {

// Reads the object character by character; the first fault ends the reading.
class FlatReader {
public:
    explicit FlatReader(std::string_view text) : text_(text) {}

    // Members gather in a local object that is returned only at the end; each failure returns a
    // fresh one from fail(), so members read before the fault are not seen by the caller.
    FlatJsonObject read() {
        FlatJsonObject object;
        skipBlanks();
        if (!take('{')) return fail("ожидался объект JSON «{…}»");
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                skipBlanks();
                std::string name;
                if (!peek('"')) return fail("ожидалось имя в кавычках");
                if (!readString(name)) return fail(error_);
                for (const auto& member : object.members)
                    if (member.first == name) return fail("имя \"" + name + "\" повторяется");
                skipBlanks();
                if (!take(':')) return fail("ожидалось «:» после имени \"" + name + "\"");
                skipBlanks();
                JsonScalar value;
                if (!readValue(value)) return fail(error_);
                object.members.emplace_back(std::move(name), std::move(value));
                skipBlanks();
                // After a comma the loop demands another name, so {"a":1,} fails at the closing
                // brace.
                if (take(',')) continue;
                if (take('}')) break;
                return fail("ожидалось «,» или «}»");
            }
        }
        skipBlanks();
        if (at_ != text_.size()) return fail("после объекта есть еще текст");
        return object;
    }

private:
    // `at_` counts from 0 and the message from 1. It is the place where reading stopped, so for a
    // repeated name it lies just after that name's closing quote.
    FlatJsonObject fail(const std::string& why) {
        FlatJsonObject failed;
        failed.error = "не JSON: " + why + " (знак " + std::to_string(at_ + 1) + ")";
        return failed;
    }
    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++at_;
        return true;
    }
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Does not look at what follows the word: in "truex" it takes "true", and read() then fails at
    // the x, where it wants a comma or a brace. The position never passes the end of the text,
    // which substr requires, and a word cut short by the end does not match.
    bool takeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // Chooses the kind from the first characters. Whatever is not a string, a word or a bracket
    // goes to readNumber, which also reports text that starts no value at all.
    bool readValue(JsonScalar& value) {
        if (peek('"')) {
            value.kind = JsonScalar::Kind::String;
            return readString(value.text);
        }
        for (const bool word : {true, false})
            if (takeWord(word ? "true" : "false")) {
                value.kind = JsonScalar::Kind::Boolean;
                value.boolean = word;
                return true;
            }
        if (takeWord("null")) {
            value.kind = JsonScalar::Kind::Null;
            return true;
        }
        if (peek('{') || peek('['))
            return failed("значение может быть только строкой, числом, true, false или null");
        value.kind = JsonScalar::Kind::Number;
        return readNumber(value.text);
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool readNumber(std::string& out) {
        const std::size_t start = at_;
        const auto digits = [this] {
            std::size_t n = 0;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_, ++n;
            return n;
        };
        take('-');
        // A leading zero stands alone: of "012" only the 0 is taken, and read() then stops at the
        // 1.
        if (take('0')) {
        } else if (digits() == 0) {
            return failed("ожидалось значение");
        }
        if (take('.') && digits() == 0) return failed("в числе нет цифр после точки");
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (digits() == 0) return failed("в числе нет цифр порядка");
        }
        // The text is kept as written, so nothing is rounded here.
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    // Takes one to four bytes by the size of `cp`. readString has already joined or refused
    // surrogates, so none arrives here.
    static void appendUtf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads four digits, high one first, in either case: 00e9 gives 14 * 16 + 9 = 233. On a bad
    // digit the position stays on it, so the message points there.
    bool readHex4(char32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            if (at_ >= text_.size()) return false;
            const char c = text_[at_];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    // Appends to `out`, so the caller passes an empty string. The opening quote was already seen
    // by the caller's peek.
    bool readString(std::string& out) {
        take('"');
        for (;;) {
            if (at_ >= text_.size()) return failed("строка не закрыта кавычкой");
            const char c = text_[at_++];
            if (c == '"') return true;
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return failed("в строке управляющий знак без «\\»");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return failed("строка не закрыта кавычкой");
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp = 0;
                if (!readHex4(cp))
                    return failed("после «\\u» нужны четыре шестнадцатеричные цифры");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    char32_t low = 0;
                    if (takeWord("\\u") && readHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        return failed("половина суррогатной пары без второй");
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return failed("половина суррогатной пары без первой");
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return failed(std::string("неизвестная замена «\\") + e + "»");
            }
        }
    }

    // Returns false so that a reader can store the reason and stop in one statement; each caller
    // passes the false up to read(), which adds the position.
    bool failed(const std::string& why) {
        error_ = why;
        return false;
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

} // namespace

// The result owns its strings, so the text may go away after the call.
FlatJsonObject parseFlatJsonObject(std::string_view text) {
    return FlatReader(text).read();
}

} // namespace kliche
