#pragma once
// The price of one plate: a pure function from the ticked options, the accepted size, the
// counts, the price list and the tariff of the previous calculation to every figure of the
// result. No window, no globals: the main window gathers the inputs and shows the result.
//
// Every value is long double (80-bit extended on x86-64) and every step is evaluated in
// the order the shop's price rules give it, because the shown kopecks depend on that order.

#include "prices/price_list.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kliche {

// What the user ticked and typed, each option under its caption in the window. An option
// counts only when its box is checked; grayed and unchecked are both false here.
// "Тиснение", "Блинт" and "Пленка" change no price and are not listed.
struct CostOrder {
    bool brass = false;          // "Латунь"
    bool magnesium = false;      // "Магний"
    bool engraving = false;      // "Гравировка"
    bool etching = false;        // "Травление"
    bool congreve = false;       // "Конгрев"
    bool thickness7 = false;     // "7 мм"
    bool thickness4 = false;     // "4 мм"
    bool thickness3 = false;     // "3 мм"
    bool thickness2 = false;     // "2 мм"
    bool file = false;           // "Файл"
    bool bevelCutting = false;   // "Резка фасок"
    bool milling = false;        // shelf milling around the perimeter
    bool holes = false;          // "Сверление отверстий"
    bool deep = false;           // etching or engraving 1.5 to 4 mm deep
    bool urgentWeekdays = false; // urgent order on weekdays
    bool urgentDaysOff = false;  // urgent order on days off
    bool thickness6_35 = false;  // "6,35 мм"
    bool thickness5 = false;     // "5 мм"
    bool thickness1_75 = false;  // "1,75 мм"
    bool thickness1 = false;     // "1 мм"

    long double Shir = 0;     // width in cm, as the size checks accepted it
    long double Vis = 0;      // height in cm
    std::uint16_t Kol_KM = 0; // counter-matrices typed in their dialog
    std::uint8_t Kol_Otv = 0; // holes typed in their dialog
};

// The area bands of the etching rates, by the cm² where each band above the first starts:
// band 1 is below the first bound, band k + 1 starts at bound k, so a plate of exactly a
// bound pays the band above it. The formula picks the band from this table and the
// build-up names the band's range from it.
inline constexpr std::array<long double, 4> kAreaBandBounds = {101, 501, 1501, 3001};
inline constexpr int kAreaBands = static_cast<int>(kAreaBandBounds.size()) + 1;

// Shelf milling is charged on this share of the perimeter with the margin.
inline constexpr long double kMillingShare = 0.5L;

// A rate per cm² and a minimum charge. An order whose boxes pick no tariff is priced with
// the previous calculation's, so the caller keeps it from one calculation to the next.
struct Tariff {
    long double Zena = 0;
    long double Zena_min = 0;
};

struct CostResult {
    Tariff tariff;             // pass this as `previous` to the next calculation
    long double plateCost = 0; // area × rate, raised to the minimum charge

    // What the plate cost was made of, for showing the price item by item.
    long double plateWidth = 0;  // width with the margin on both sides
    long double plateHeight = 0; // height with the margin on both sides
    long double A = 0;           // area with the margin, plateWidth × plateHeight
    int band = 0;                // etching area band 1 to 5; 0 when no etching rate was picked
    long double plateByArea = 0; // A × rate, before the minimum charge
    bool plateMinimum = false;   // the minimum charge replaced plateByArea
    long double counterMatricesByArea = 0; // Kol_KM × A × rate, before their minimum
    bool counterMatricesMinimum = false;   // their minimum replaced that product

    // The additions, each 0 when its option does not apply; cost/price_terms.h lists the
    // terms in the order they are summed.
    long double counterMatrices = 0;
    long double fileOutput = 0;
    long double bevelCutting = 0;
    long double deep = 0;
    long double urgentWeekdays = 0;
    long double urgentDaysOff = 0;
    long double holes = 0;
    long double milling = 0;

    long double P = 0;       // perimeter with the margin; 0 without bevel cutting
    long double Zena_pl = 0; // the unrounded total
    // Area in A4 sheets; absent when the file charge did not apply (film, or engraving,
    // where the file is free), as the previous value must then be left alone.
    std::optional<long double> FVivod;
    std::uint64_t N = 0; // A4 sheets charged for file output; 0 when FVivod is absent

    // The counts as they stand afterwards: an unticked option clears its count.
    std::uint16_t Kol_KM = 0;
    std::uint8_t Kol_Otv = 0;
};

CostResult calculateCost(const CostOrder& order, const PriceList& prices, const Tariff& previous);

// The total to two decimals, an exact half going to the even neighbour.
long double roundTotal(long double Zena_pl);

// What the result label shows for an unrounded total, e.g. "10,12 руб." for 10.125.
std::u16string resultText(long double Zena_pl, char16_t decimalSeparator);

} // namespace kliche
