#include "cost/quote.h"

#include "convert/convert.h"

#include <algorithm>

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

std::u16string plateLine(const PricedOrder& q, const Figures& fig) {
    const CostResult& r = q.result;
    const std::u16string byArea = fig.number(r.plateWidth) + u" × " + fig.number(r.plateHeight) +
                                  u" = " + fig.number(r.A) + u" см² × " + fig.money(r.tariff.Zena) +
                                  u" = " + fig.money(r.plateByArea);
    const std::u16string band = r.band > 0 ? bandRange(r.band, fig) + u", " : u"";
    if (r.plateMinimum)
        return u"Клише: минимальная стоимость " + fig.money(r.plateCost) + u" (" + band + byArea +
               u")";
    return u"Клише: " + byArea + u" (" + band + u"минимум " + fig.money(r.tariff.Zena_min) + u")";
}

std::u16string counterMatrixLine(const PricedOrder& q, const Figures& fig) {
    const CostResult& r = q.result;
    // No counter-matrix, no charge: their minimum does not apply either.
    if (r.Kol_KM == 0) return u"Контрматрицы: 0 шт. = 0 руб.";
    const std::u16string byArea = count(r.Kol_KM) + u" × " + fig.number(r.A) + u" см² × " +
                                  fig.money(q.prices.Zena_KM) + u" = " +
                                  fig.money(r.counterMatricesByArea);
    if (r.counterMatricesMinimum)
        return u"Контрматрицы: минимальная стоимость " + fig.money(r.counterMatrices) + u" (" +
               byArea + u")";
    return u"Контрматрицы: " + byArea + u" (минимум " + fig.money(q.prices.Zena_KM_min) + u")";
}

std::u16string surchargeLine(const char16_t* name, long double factor, const CostResult& r,
                             long double amount, const Figures& fig) {
    return std::u16string(name) + u": " + fig.percent(factor) + u" от " + fig.money(r.plateCost) +
           u" = " + fig.money(amount);
}

} // namespace

std::vector<std::u16string> buildUpLines(const PricedOrder& q) {
    const Figures fig(q.decimalSeparator);
    const CostResult& r = q.result;
    const CostOrder& o = q.order;
    const PriceList& p = q.prices;
    std::vector<std::u16string> lines;
    lines.push_back(plateLine(q, fig));
    if (o.congreve) lines.push_back(counterMatrixLine(q, fig));
    if (r.FVivod)
        lines.push_back(u"Вывод файла: " + sheets(r.N) + u" × " + fig.money(p.Zena_File_A4) +
                        u" = " + fig.money(r.fileOutput));
    if (o.bevelCutting)
        lines.push_back(u"Резка фасок: " + fig.number(r.P) + u" см × " + fig.money(p.Zena_Faski) +
                        u" = " + fig.money(r.bevelCutting));
    if (o.deep) lines.push_back(surchargeLine(u"Глубина 1,5–4 мм", p.Zena_ot_1_5, r, r.deep, fig));
    if (o.urgentWeekdays)
        lines.push_back(
            surchargeLine(u"Срочно (будни)", p.Zena_Sr_budni, r, r.urgentWeekdays, fig));
    if (o.urgentDaysOff)
        lines.push_back(
            surchargeLine(u"Срочно (выходные)", p.Zena_Sr_Vihodn, r, r.urgentDaysOff, fig));
    if (o.holes)
        lines.push_back(u"Сверление отверстий: " + count(r.Kol_Otv) + u" × " +
                        fig.money(p.Zena_Otv) + u" = " + fig.money(r.holes));
    if (o.milling)
        lines.push_back(u"Фрезерование полок: " + fig.number(r.P) + u" см × " +
                        fig.number(kMillingShare) + u" × " + fig.money(p.Zena_Frezer) + u" = " +
                        fig.money(r.milling));
    lines.push_back(u"Итого: " + q.total);
    return lines;
}

std::u16string buildUpText(const PricedOrder& q) {
    std::u16string text;
    for (const std::u16string& line : buildUpLines(q)) {
        if (!text.empty()) text += u'\n';
        text += line;
    }
    return text;
}

std::u16string quoteText(const PricedOrder& q) {
    const Figures fig(q.decimalSeparator);
    std::u16string text = u"Расчет стоимости клише от " + q.date + u"\n";
    std::vector<std::u16string> groups;
    for (const ChosenOption& t : q.ticked)
        if (std::find(groups.begin(), groups.end(), t.group) == groups.end())
            groups.push_back(t.group);
    for (const std::u16string& group : groups) {
        std::u16string chosen;
        for (const ChosenOption& t : q.ticked)
            if (t.group == group) chosen += (chosen.empty() ? u"" : u", ") + t.caption;
        text += group + u": " + chosen + u"\n";
    }
    text += u"Размер клише: " + q.widthText + u" × " + q.heightText +
            u" см, с технологическим припуском " + fig.number(q.result.plateWidth) + u" × " +
            fig.number(q.result.plateHeight) + u" см\n";
    if (q.order.congreve) text += u"Количество контрматриц: " + count(q.result.Kol_KM) + u"\n";
    if (q.order.holes) text += u"Количество отверстий: " + count(q.result.Kol_Otv) + u"\n";
    text += u"\n";
    for (const std::u16string& line : buildUpLines(q))
        text += line + u"\n";
    return text;
}

} // namespace kliche
