#pragma once
// The JSON object of a priced order, as `kliche-quote --json` and each line of a batch's
// answers write it.

#include "cost/quote.h"

#include <string>

namespace kliche::quotetool {

// Writes the object onto the end of `out`: spread over lines for a reader, or on one line
// for a line of a batch's output.
void appendJson(std::string& out, const PricedOrder& q, bool oneLine);

} // namespace kliche::quotetool
