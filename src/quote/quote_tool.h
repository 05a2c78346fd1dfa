#pragma once
// kliche-quote: prices one order from the command line by working the order window as a
// user would, without putting it on screen. See `kliche-quote --help` and the README.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kliche {

// Exit statuses.
inline constexpr int kQuoteOk = 0;
inline constexpr int kQuoteRejected = 1; // the window rejected the size, or the workbook failed
inline constexpr int kQuoteRefused = 2;  // an option the window would not take

// Runs the tool on its arguments (without the program name); writes the quote, the
// JSON object or the error, and returns the exit status. A batch reads its orders from `in`.
int runQuoteTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);

} // namespace kliche
