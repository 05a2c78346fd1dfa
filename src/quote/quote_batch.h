#pragma once
// `kliche-quote --batch`: the workbook read once, then one order a line of the input and
// one answer a line of the output.

#include "quote/quote_options.h"

#include <istream>
#include <ostream>

namespace kliche::quotetool {

// Prices the orders of `in` with the options given on the command line (--batch and at
// most --prices); returns the exit status. The answers stop at the first that cannot be
// written (`outputError` gets the system's error number): a reader that has gone does not
// have the rest of the batch priced for nobody.
int batch(const GivenOptions& given, std::istream& in, std::ostream& out, int& outputError);

} // namespace kliche::quotetool
