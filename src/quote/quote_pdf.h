#pragma once
// kliche-quote --pdf: the customer's quote written as the program's A4 page. The page is
// painted with Qt in the module kliche-quote-pdf, which is loaded only here, so that the
// tool starts without Qt for every other run.

#include "cost/quote.h"

#include <string>

namespace kliche {

// Writes the page to `path`; returns an empty text, or why it could not be written (the
// module missing included).
std::string writeQuotePdf(const PricedOrder& quote, const std::string& path);

} // namespace kliche
