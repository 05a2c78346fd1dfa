#pragma once
// A priced order told in words: the price item by item (the tooltip of the result) and
// the plain-text quote that the shop hands on (the window's copy and kliche-quote).
// Everything here only formats what the calculation produced: every figure comes from
// the order's CostResult and is rounded for display only; the total is the result
// label's own text and is never added up again from the rounded lines.

#include "cost/cost.h"
#include "prices/price_list.h"

#include <string>
#include <vector>

namespace kliche {

// An option that was chosen when the price was calculated, as the window names it.
struct ChosenOption {
    std::u16string group; // the caption over the option, "Сопутствующие работы"
    std::u16string caption; // "Резка фасок"
};

// Everything a quote tells, taken from the window at the moment the price was shown.
struct PricedOrder {
    std::vector<ChosenOption> ticked; // every chosen option, in the window's order
    std::u16string widthText;         // the size fields' texts, as typed
    std::u16string heightText;
    CostOrder order;
    CostResult result;
    PriceList prices;
    std::u16string total; // the result label's text, e.g. "3756 руб."
    char16_t decimalSeparator = u',';
    std::u16string date; // the day of the calculation, "16.12.2026"
};

// One line a term, in the order the formula adds them, then "Итого: <total>".
// Terms whose option is not chosen (or, like the file under engraving, costs nothing
// by rule) are left out.
std::vector<std::u16string> buildUpLines(const PricedOrder& priced);

// The lines above joined with line feeds: the result label's tooltip.
std::u16string buildUpText(const PricedOrder& priced);

// The quote: date, chosen options in words (one line a group, the groups in the order
// their first option comes), the size typed and with the margin, the counts, the
// build-up and the total; lines end with a line feed.
std::u16string quoteText(const PricedOrder& priced);

} // namespace kliche
