#include "cost/quote.h"

#include "convert/convert.h"
#include "cost/price_terms.h"

#include <algorithm>
#include <cmath>

namespace kliche {

namespace {

// Figures are shown to the kopeck at most, as the total is; the rounding is for the eye.
class Figures {
public:
    explicit Figures(char16_t separator) : separator_(separator) {}
    std::u16string number(long double value) const {
        return amountToText(roundTotal(value), separator_);
    }
    std::u16string money(long double value) const { return number(value) + u" руб."; }
    std::u16string percent(long double factor) const { return number(factor * 100) + u" %"; }

private:
    char16_t separator_;
};

std::u16string count(std::uint64_t n) {
    return fromUtf8(std::to_string(n));
}

// "1 лист", "2 листа", "5 листов".
std::u16string sheets(std::uint64_t n) {
    const std::uint64_t last = n % 10, lastTwo = n % 100;
    const char16_t* word = u"листов";
    if (last == 1 && lastTwo != 11)
        word = u"лист";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = u"листа";
    return count(n) + u" " + word + u" A4";
}

// The area range that an etching rate applies to, from the bounds the formula uses.
std::u16string bandRange(int band, const Figures& fig) {
    const auto& bounds = kAreaBandBounds;
    if (band <= 1) return u"площадь менее " + fig.number(bounds.front()) + u" см²";
    if (band >= kAreaBands) return u"площадь от " + fig.number(bounds.back()) + u" см²";
    const auto from = static_cast<std::size_t>(band - 2);
    return u"площадь от " + fig.number(bounds[from]) + u" до " + fig.number(bounds[from + 1]) +
           u" см²";
}

// What follows the plate's name in the build-up: its area and rate, and its minimum.
std::u16string plateDerivation(const PricedOrder& q, const Figures& fig) {
    const CostResult& r = q.result;
    const std::u16string byArea = fig.number(r.plateWidth) + u" × " + fig.number(r.plateHeight) +
                                  u" = " + fig.number(r.A) + u" см² × " + fig.money(r.tariff.Zena) +
                                  u" = " + fig.money(r.plateByArea);
    const std::u16string band = r.band > 0 ? bandRange(r.band, fig) + u", " : u"";
    if (r.plateMinimum)
        return u"минимальная стоимость " + fig.money(r.plateCost) + u" (" + band + byArea + u")";
    return byArea + u" (" + band + u"минимум " + fig.money(r.tariff.Zena_min) + u")";
}

std::u16string counterMatrixDerivation(const PricedOrder& q, const Figures& fig) {
    const CostResult& r = q.result;
    // No counter-matrix, no charge: their minimum does not apply either.
    if (r.Kol_KM == 0) return u"0 шт. = 0 руб.";
    const std::u16string byArea = count(r.Kol_KM) + u" × " + fig.number(r.A) + u" см² × " +
                                  fig.money(q.prices.Zena_KM) + u" = " +
                                  fig.money(r.counterMatricesByArea);
    if (r.counterMatricesMinimum)
        return u"минимальная стоимость " + fig.money(r.counterMatrices) + u" (" + byArea + u")";
    return byArea + u" (минимум " + fig.money(q.prices.Zena_KM_min) + u")";
}

// A window caption or a typed size holds numbers with a comma ("1,75 мм", "10,5"); a quote
// writes every number with the user's separator. A comma after a digit is a decimal one
// when a digit or the end follows it; the comma between listed words is not.
std::u16string localNumbers(std::u16string text, char16_t separator) {
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == u',' && digit(text[i - 1]) && (i + 1 == text.size() || digit(text[i + 1])))
            text[i] = separator;
    return text;
}

// A term's build-up line: its name, with a number in it written with `nameSeparator`, and
// how its amount was made.
std::u16string buildUpLine(const PriceTerm& term, const PricedOrder& q, const Figures& fig,
                           char16_t nameSeparator) {
    const CostResult& r = q.result;
    const long double amount = r.*term.amount;
    const std::u16string name = localNumbers(term.buildUpName, nameSeparator) + u": ";
    switch (term.kind) {
    case TermKind::plate:
        return name + plateDerivation(q, fig);
    case TermKind::counterMatrices:
        return name + counterMatrixDerivation(q, fig);
    case TermKind::sheets:
        return name + sheets(r.N) + u" × " + fig.money(q.prices.*term.rate) + u" = " +
               fig.money(amount);
    case TermKind::perimeter:
        return name + fig.number(r.P) + u" см × " + fig.money(q.prices.*term.rate) + u" = " +
               fig.money(amount);
    case TermKind::surcharge:
        return name + fig.percent(q.prices.*term.rate) + u" от " + fig.money(r.plateCost) + u" = " +
               fig.money(amount);
    case TermKind::holes:
        return name + count(r.Kol_Otv) + u" × " + fig.money(q.prices.*term.rate) + u" = " +
               fig.money(amount);
    case TermKind::millingShare:
        return name + fig.number(r.P) + u" см × " + fig.number(kMillingShare) + u" × " +
               fig.money(q.prices.*term.rate) + u" = " + fig.money(amount);
    }
    return name;
}

// A term's charge in the customer's quote, with its count where it has one.
std::u16string customerName(const PriceTerm& term, const PricedOrder& q) {
    const CostResult& r = q.result;
    const char16_t* words = q.order.engraving && term.customerNameEngraving
                                ? term.customerNameEngraving
                                : term.customerName;
    std::u16string name = localNumbers(words, q.decimalSeparator);
    switch (term.kind) {
    case TermKind::counterMatrices:
        return name + u", " + count(r.Kol_KM) + u" шт.";
    case TermKind::sheets:
        return name + u", " + sheets(r.N);
    case TermKind::holes:
        return name + u", " + count(r.Kol_Otv) + u" шт.";
    default:
        return name;
    }
}

// Whether a charged term's build-up name holds a number, which the tooltip and the shop's
// quote write with different separators.
bool buildUpNamesNumber(const PricedOrder& q) {
    for (const PriceTerm& term : kPriceTerms)
        if (termCharged(term, q.order, q.result) &&
            localNumbers(term.buildUpName, u'.') != term.buildUpName)
            return true;
    return false;
}

// The build-up with the terms' names written with `nameSeparator`: the tooltip keeps the
// window's comma, a quote takes the user's separator.
std::vector<std::u16string> buildUp(const PricedOrder& q, char16_t nameSeparator) {
    const Figures fig(q.decimalSeparator);
    std::vector<std::u16string> lines;
    for (const PriceTerm& term : kPriceTerms)
        if (termCharged(term, q.order, q.result))
            lines.push_back(buildUpLine(term, q, fig, nameSeparator));
    lines.push_back(u"Итого: " + q.total);
    return lines;
}

// What both quotes tell about the order before its price.
struct OrderLines {
    std::vector<std::u16string> options; // one line a group
    std::u16string size;
    std::vector<std::u16string> counts;
};

OrderLines orderLines(const PricedOrder& q) {
    const Figures fig(q.decimalSeparator);
    const char16_t sep = q.decimalSeparator;
    OrderLines lines;
    std::vector<std::u16string> groups;
    for (const ChosenOption& t : q.ticked)
        if (std::find(groups.begin(), groups.end(), t.group) == groups.end())
            groups.push_back(t.group);
    for (const std::u16string& group : groups) {
        std::u16string chosen;
        for (const ChosenOption& t : q.ticked)
            if (t.group == group)
                chosen += (chosen.empty() ? u"" : u", ") + localNumbers(t.caption, sep);
        lines.options.push_back(group + u": " + chosen);
    }
    lines.size = u"Размер клише: " + localNumbers(q.widthText, sep) + u" × " +
                 localNumbers(q.heightText, sep) + u" см, с технологическим припуском " +
                 fig.number(q.result.plateWidth) + u" × " + fig.number(q.result.plateHeight) +
                 u" см";
    if (q.order.congreve)
        lines.counts.push_back(u"Количество контрматриц: " + count(q.result.Kol_KM));
    if (q.order.holes) lines.counts.push_back(u"Количество отверстий: " + count(q.result.Kol_Otv));
    return lines;
}

// Rounds each amount to whole kopecks so that together they make `total` kopecks: each is
// first cut down to its kopeck, then the kopecks still missing go one by one to the
// amounts that lost the largest fraction (earlier ones first on a tie); kopecks too many,
// which only the arithmetic's last bits can cause, come off those that lost the least.
std::vector<long double> kopecksAddingUpTo(const std::vector<long double>& amounts,
                                           long double total) {
    std::vector<long double> whole, fraction;
    long double sum = 0;
    bool finite = std::isfinite(total);
    for (const long double a : amounts) {
        const long double k = a * 100;
        finite = finite && std::isfinite(k);
        whole.push_back(std::floor(k));
        fraction.push_back(k - std::floor(k));
        sum += whole.back();
    }
    const long double missing = total - sum;
    const auto n = static_cast<long double>(amounts.size());
    if (!finite || amounts.empty() || std::fabs(missing) > 2 * n) {
        // Beyond what rounding can make: each amount alone, to its nearest kopeck.
        for (std::size_t i = 0; i < amounts.size(); ++i)
            whole[i] = std::rint(amounts[i] * 100);
        return whole;
    }
    std::vector<std::size_t> order(amounts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return fraction[a] > fraction[b]; });
    auto steps = static_cast<long long>(missing);
    for (std::size_t i = 0; steps > 0; ++i, --steps)
        whole[order[i % order.size()]] += 1;
    for (std::size_t i = 0; steps < 0; ++i, ++steps)
        whole[order[order.size() - 1 - i % order.size()]] -= 1;
    return whole;
}

} // namespace

std::vector<std::u16string> buildUpLines(const PricedOrder& q) {
    return buildUp(q, u',');
}

std::u16string buildUpText(const PricedOrder& q) {
    std::u16string text;
    for (const std::u16string& line : buildUpLines(q)) {
        if (!text.empty()) text += u'\n';
        text += line;
    }
    return text;
}

namespace {

CustomerQuote customerQuoteOf(const PricedOrder& q, OrderLines lines) {
    const CostResult& r = q.result;
    const char16_t sep = q.decimalSeparator;
    CustomerQuote c;
    c.title = u"Расчет стоимости клише";
    c.dateLine = u"Дата расчета: " + q.date;
    c.options = std::move(lines.options);
    c.sizeLine = std::move(lines.size);
    c.counts = std::move(lines.counts);

    std::vector<std::pair<std::u16string, long double>> charges;
    for (const PriceTerm& term : kPriceTerms)
        if (termCharged(term, q.order, r))
            charges.emplace_back(customerName(term, q), r.*term.amount);

    c.totalKopecks = std::rint(r.Zena_pl * 100);
    std::vector<long double> amounts;
    for (const auto& charge : charges)
        amounts.push_back(charge.second);
    const std::vector<long double> kopecks = kopecksAddingUpTo(amounts, c.totalKopecks);
    const auto money = [&](long double k) {
        return kopecksToText(k, sep, q.groupSeparator) + u" руб.";
    };
    for (std::size_t i = 0; i < charges.size(); ++i)
        c.items.push_back({std::move(charges[i].first), kopecks[i], money(kopecks[i])});
    c.totalLine = u"Итого: " + money(c.totalKopecks);
    return c;
}

void appendLine(std::u16string& text, const std::u16string& line) {
    text += line;
    text += u'\n';
}

std::u16string customerText(const CustomerQuote& c) {
    std::u16string text;
    text.reserve(512);
    appendLine(text, c.title);
    appendLine(text, c.dateLine);
    for (const std::u16string& line : c.options)
        appendLine(text, line);
    appendLine(text, c.sizeLine);
    for (const std::u16string& line : c.counts)
        appendLine(text, line);
    text += u'\n';
    for (const QuoteItem& item : c.items) {
        text += item.name;
        text += u": ";
        appendLine(text, item.money);
    }
    appendLine(text, c.totalLine);
    return text;
}

std::u16string detailedText(const PricedOrder& q, const OrderLines& lines,
                            const std::vector<std::u16string>& buildUpLines) {
    std::u16string text = u"Расчет стоимости клише от " + q.date + u"\n";
    text.reserve(512);
    for (const std::u16string& line : lines.options)
        appendLine(text, line);
    appendLine(text, lines.size);
    for (const std::u16string& line : lines.counts)
        appendLine(text, line);
    text += u'\n';
    for (const std::u16string& line : buildUpLines)
        appendLine(text, line);
    return text;
}

} // namespace

CustomerQuote customerQuote(const PricedOrder& q) {
    return customerQuoteOf(q, orderLines(q));
}

std::u16string customerQuoteText(const PricedOrder& q) {
    return customerText(customerQuote(q));
}

std::u16string detailedQuoteText(const PricedOrder& q) {
    return detailedText(q, orderLines(q), buildUp(q, q.decimalSeparator));
}

QuoteTexts quoteTexts(const PricedOrder& q) {
    QuoteTexts texts;
    OrderLines lines = orderLines(q);
    texts.buildUp = buildUpLines(q);
    // The shop's build-up differs from the tooltip's only in a number in a term's name,
    // which it writes with the user's separator.
    const bool sameBuildUp = q.decimalSeparator == u',' || !buildUpNamesNumber(q);
    texts.detailed =
        detailedText(q, lines, sameBuildUp ? texts.buildUp : buildUp(q, q.decimalSeparator));
    texts.customer = customerText(customerQuoteOf(q, std::move(lines)));
    return texts;
}

} // namespace kliche
