#pragma once
// The terms a price is added up from, one row each, in the order the formula adds them:
// the result's field that holds the term, its key in kliche-quote's JSON, its name in the
// build-up (the result's tooltip and the shop's quote) and in the customer's quote. The
// formula sums the terms in this order and charges the surcharges from it; the build-up,
// the customer's quote and the JSON are made from it. A new surcharge is its option in
// CostOrder, its field in CostResult and a row here.

#include "cost/cost.h"
#include "prices/price_list.h"

#include <array>

namespace kliche {

// How a term is derived, which decides its build-up line and what follows its name in
// the customer's quote.
enum class TermKind {
    plate,           // area × rate, raised to the minimum charge
    counterMatrices, // count × area × rate, raised to their minimum; the count is quoted
    sheets,          // started A4 sheets × rate; charged only when sheets were counted
    perimeter,       // perimeter × rate
    surcharge,       // a share of the plate cost, after its minimum
    holes,           // count × rate; the count is quoted
    millingShare,    // perimeter × kMillingShare × rate
};

struct PriceTerm {
    long double CostResult::*amount; // the result's field
    const char* jsonKey;             // under "terms" in kliche-quote's JSON
    // The names below write a decimal number with a comma, as the window's captions do;
    // a quote writes it with the user's separator.
    const char16_t* buildUpName;           // before ": " and how the amount was made
    const char16_t* customerName;          // the charge, before its count where it has one
    const char16_t* customerNameEngraving; // where engraving is named otherwise; else null
    TermKind kind;
    bool CostOrder::*option;      // the option that charges it; null for the plate
    long double PriceList::*rate; // its rate, or a surcharge's share; null for the plate
};

inline constexpr std::array<PriceTerm, 9> kPriceTerms = {{
    {&CostResult::plateCost, "plate", u"Клише", u"Изготовление клише", nullptr, TermKind::plate,
     nullptr, nullptr},
    {&CostResult::counterMatrices, "counterMatrices", u"Контрматрицы", u"Контрматрицы", nullptr,
     TermKind::counterMatrices, &CostOrder::congreve, &PriceList::Zena_KM},
    {&CostResult::fileOutput, "fileOutput", u"Вывод файла", u"Вывод файла", nullptr,
     TermKind::sheets, &CostOrder::file, &PriceList::Zena_File_A4},
    {&CostResult::bevelCutting, "bevelCutting", u"Резка фасок", u"Резка фасок", nullptr,
     TermKind::perimeter, &CostOrder::bevelCutting, &PriceList::Zena_Faski},
    {&CostResult::deep, "deep", u"Глубина 1,5–4 мм", u"Глубина травления 1,5–4 мм",
     u"Глубина гравировки 1,5–4 мм", TermKind::surcharge, &CostOrder::deep,
     &PriceList::Zena_ot_1_5},
    {&CostResult::urgentWeekdays, "urgentWeekdays", u"Срочно (будни)",
     u"Срочный заказ в будние дни", nullptr, TermKind::surcharge, &CostOrder::urgentWeekdays,
     &PriceList::Zena_Sr_budni},
    {&CostResult::urgentDaysOff, "urgentDaysOff", u"Срочно (выходные)",
     u"Срочный заказ в выходные дни", nullptr, TermKind::surcharge, &CostOrder::urgentDaysOff,
     &PriceList::Zena_Sr_Vihodn},
    {&CostResult::holes, "holes", u"Сверление отверстий", u"Сверление отверстий", nullptr,
     TermKind::holes, &CostOrder::holes, &PriceList::Zena_Otv},
    {&CostResult::milling, "milling", u"Фрезерование полок", u"Фрезерование полок по периметру",
     nullptr, TermKind::millingShare, &CostOrder::milling, &PriceList::Zena_Frezer},
}};

// The plate's rate is the tariff the order picks; every other term has its option and
// its rate, which the formula and the quotes read.
static_assert([] {
    for (const PriceTerm& term : kPriceTerms) {
        const bool plate = term.kind == TermKind::plate;
        if (plate != (term.option == nullptr) || plate != (term.rate == nullptr)) return false;
    }
    return kPriceTerms.front().kind == TermKind::plate;
}());

// Whether the order was charged the term: the plate always, the others when their option
// was chosen, the file only when its sheets were counted (under engraving it is free).
inline bool termCharged(const PriceTerm& term, const CostOrder& order, const CostResult& result) {
    if (term.kind == TermKind::sheets) return result.FVivod.has_value();
    return term.option == nullptr || order.*term.option;
}

} // namespace kliche
