#pragma once
// Values written as JSON by the command-line tools (kliche-prices --json, kliche-quote --json),
// and the one kind of JSON they read: an order of kliche-quote --batch, one flat object.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kliche {

// A UTF-8 text as a JSON string, quotes included; control characters are escaped, and
// each byte that is not part of a valid UTF-8 sequence becomes U+FFFD, so that the
// output is UTF-8 whatever the text held.
std::string jsonString(std::string_view text);
// A UTF-16 text as a JSON string: the same as jsonString(toUtf8(text)), without the copy
// in between, so a lone surrogate (whose three bytes form no valid sequence) becomes three
// U+FFFD.
std::string jsonString(std::u16string_view text);
// The same, written onto the end of `out`.
void appendJsonString(std::string& out, std::string_view text);
void appendJsonString(std::string& out, std::u16string_view text);

// A price as a JSON number: the shortest text that reads back as the same double (prices
// carry double precision, widened).
std::string jsonNumber(long double value);
void appendJsonNumber(std::string& out, long double value);

// A value of a flat JSON object: a string (unescaped, UTF-8), a number (its text as
// written, "6.35"), true or false, or null.
struct JsonScalar {
    enum class Kind { String, Number, Boolean, Null } kind = Kind::Null;
    std::string text; // the string or the number's text
    bool boolean = false;
};

struct FlatJsonObject {
    std::vector<std::pair<std::string, JsonScalar>> members; // in the order written
    std::string error; // why the text is no such object, in words; empty when it is
};

// Reads one JSON object whose values are all strings, numbers, booleans or null, with
// blanks around it and nothing else. A nested object or array, a repeated name, text
// after the object or anything that is not JSON gives the error and no members.
FlatJsonObject parseFlatJsonObject(std::string_view text);

} // namespace kliche
