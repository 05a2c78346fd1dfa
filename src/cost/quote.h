#pragma once
// A priced order told in words: the price item by item (the tooltip of the result), the
// quote the shop sends to its customer (copied, printed, saved as PDF, kliche-quote's
// output) and the same with the shop's own derivation (area bands, minimum charges,
// rates per cm²). Everything here only formats what the calculation produced: every
// figure comes from the order's CostResult and is rounded for display only; the total is
// the result label's own rounded total and is never added up again from the rounded lines.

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
    char16_t groupSeparator = 0; // of the user's locale; 0 when it groups no digits
    std::u16string date;         // the day of the calculation, "16.12.2026"
};

// One charge of the customer's quote: what it is for, in words, and its amount.
struct QuoteItem {
    std::u16string name;  // "Сверление отверстий, 3 шт."
    long double kopecks;  // a whole number; the items add up to the total exactly
    std::u16string money; // "60,00 руб."
};

// The customer's quote, part by part: the copied text and the printed page both come
// from it, so they say the same. Every number is written with the user's separators.
struct CustomerQuote {
    std::u16string title;                // "Расчет стоимости клише"
    std::u16string dateLine;             // "Дата расчета: 16.12.2026"
    std::vector<std::u16string> options; // one line a group: "Тип клише: Тиснение"
    std::u16string sizeLine;             // the size typed and with the margin
    std::vector<std::u16string> counts;  // "Количество отверстий: 3"
    std::vector<QuoteItem> items;        // one a charge, in the order the price adds them
    long double totalKopecks = 0;        // the result label's total, to the kopeck
    std::u16string totalLine;            // "Итого: 3 756,00 руб."
};

// One line a term, in the order the formula adds them, then "Итого: <total>".
// Terms whose option is not chosen (or, like the file under engraving, costs nothing
// by rule) are left out.
std::vector<std::u16string> buildUpLines(const PricedOrder& priced);

// The lines above joined with line feeds: the result label's tooltip.
std::u16string buildUpText(const PricedOrder& priced);

// The customer's quote: the date, the chosen options in words (one line a group, the groups
// in the order their first option comes), the size typed and with the margin, the counts,
// one line a charge with its amount, and the total. The amounts are rounded to the kopeck
// so that they add up to the total exactly: the kopecks that rounding each alone would
// lose or gain go to the charges with the largest fractions, earlier ones first.
CustomerQuote customerQuote(const PricedOrder& priced);

// The customer's quote as text, a line for each part, a blank line before the charges;
// lines end with a line feed.
std::u16string customerQuoteText(const PricedOrder& priced);

// The quote for the shop: the date, the options, the size and the counts as in the
// customer's, then the build-up and the total; lines end with a line feed.
std::u16string detailedQuoteText(const PricedOrder& priced);

// The texts an order's answer carries, made together so that what they share is made once:
// each is what the function of its name gives.
struct QuoteTexts {
    std::vector<std::u16string> buildUp; // buildUpLines()
    std::u16string customer;             // customerQuoteText()
    std::u16string detailed;             // detailedQuoteText()
};
QuoteTexts quoteTexts(const PricedOrder& priced);

} // namespace kliche
