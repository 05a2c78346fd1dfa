#pragma once
// Values written as JSON by the command-line tools (kliche-prices --json, kliche-quote --json).

#include <string>
#include <string_view>

namespace kliche {

// A UTF-8 text as a JSON string, quotes included; control characters are escaped, and
// each byte that is not part of a valid UTF-8 sequence becomes U+FFFD, so that the
// output is UTF-8 whatever the text held.
std::string jsonString(std::string_view text);

// A price as a JSON number: the shortest text that reads back as the same double (prices
// carry double precision, widened).
std::string jsonNumber(long double value);

} // namespace kliche
