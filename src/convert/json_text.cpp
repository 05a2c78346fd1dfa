#include "convert/json_text.h"

#include "convert/chars.h"

#include <charconv>
#include <cstdio>

namespace kliche {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // JSON is UTF-8: a byte that starts no valid sequence (a file name in another
        // encoding, say) becomes U+FFFD, one for each such byte.
        const chars::Utf8Sequence sequence = chars::decodeUtf8(text.substr(i));
        if (!sequence.valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (sequence.length > 1) {
            out.append(text.substr(i, sequence.length));
            i += sequence.length;
            continue;
        }
        const char c = text[i++];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

std::string jsonNumber(long double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value));
    return std::string(buf, res.ptr);
}

} // namespace kliche
