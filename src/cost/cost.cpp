#include "cost/cost.h"

#include "convert/convert.h"
#include "cost/price_terms.h"

#include <cmath>

namespace kliche {

namespace {

// cm² per A4 sheet (21.0 × 29.7 cm).
constexpr long double A4 = 623.7L;

static_assert(kAreaBands == 5, "the price list holds five etching rates a row");

struct EtchingRow {
    long double min;
    long double band[kAreaBands];
};

// Band bounds are exact cm² values; a plate of exactly a bound pays the band above it.
// Bands count from 1. An area that compares below no bound (NaN too) is in the last.
int bandOf(long double A) {
    int band = 1;
    for (const long double bound : kAreaBandBounds) {
        if (A < bound) return band;
        ++band;
    }
    return band;
}

// A started sheet is charged as a whole one. The count is 64 bits wide, so that no plate
// a shop could order wraps it, and the conversion is clamped so that an absurd, negative
// or non-finite area cannot overflow it: real plates are far below either end.
std::uint64_t sheetsFor(long double FVivod) {
    long double whole = std::trunc(FVivod);
    if (FVivod > whole) whole += 1;
    if (!(whole >= 0)) return 0; // also NaN
    if (whole >= 0x1p64L) return UINT64_MAX;
    return static_cast<std::uint64_t>(whole);
}

} // namespace

CostResult calculateCost(const CostOrder& o, const PriceList& p, const Tariff& previous) {
    CostResult r;
    r.tariff = previous;
    r.Kol_KM = o.Kol_KM;
    r.Kol_Otv = o.Kol_Otv;
    long double& Zena = r.tariff.Zena;
    long double& Zena_min = r.tariff.Zena_min;

    r.plateWidth = p.TP * 2 + o.Shir;
    r.plateHeight = p.TP * 2 + o.Vis;
    const long double A = (p.TP * 2 + o.Shir) * (p.TP * 2 + o.Vis);
    r.A = A;

    // Two separate tests: with both materials ticked, magnesium wins.
    if (o.engraving) {
        if (o.brass) {
            Zena_min = p.Zena_L_min;
            Zena = p.Zena_L;
        }
        if (o.magnesium) {
            Zena_min = p.Zena_M_Gr_min;
            Zena = p.Zena_M_Gr;
        }
    }

    // Not an else of engraving: etching decides whenever it is ticked. The thickest
    // ticked row wins.
    if (o.etching) {
        const EtchingRow* row = nullptr;
        const EtchingRow m7{p.Zena_M7_min,
                            {p.Zena_M7_1, p.Zena_M7_2, p.Zena_M7_3, p.Zena_M7_4, p.Zena_M7_5}};
        const EtchingRow m4{p.Zena_M4_min,
                            {p.Zena_M4_1, p.Zena_M4_2, p.Zena_M4_3, p.Zena_M4_4, p.Zena_M4_5}};
        const EtchingRow m3{p.Zena_M3_min,
                            {p.Zena_M3_1, p.Zena_M3_2, p.Zena_M3_3, p.Zena_M3_4, p.Zena_M3_5}};
        const EtchingRow m2{p.Zena_M2_min,
                            {p.Zena_M2_1, p.Zena_M2_2, p.Zena_M2_3, p.Zena_M2_4, p.Zena_M2_5}};
        if (o.thickness7 || o.thickness6_35)
            row = &m7;
        else if (o.thickness4 || o.thickness5)
            row = &m4;
        else if (o.thickness3)
            row = &m3;
        else if (o.thickness2 || o.thickness1_75 || o.thickness1)
            row = &m2;
        if (row) {
            Zena_min = row->min;
            r.band = bandOf(A);
            Zena = row->band[r.band - 1];
        }
    }

    long double Zena_pl = A * Zena;
    r.plateByArea = Zena_pl;
    r.plateMinimum = Zena_min > Zena_pl;
    if (Zena_min > Zena_pl) Zena_pl = Zena_min;
    r.plateCost = Zena_pl;

    // The minimum covers all counter-matrices of the order together, and an order with
    // none of them pays nothing, not the minimum.
    if (!o.congreve) {
        r.Kol_KM = 0;
    } else if (r.Kol_KM != 0) {
        r.counterMatrices = static_cast<long double>(r.Kol_KM) * A * p.Zena_KM;
        r.counterMatricesByArea = r.counterMatrices;
        r.counterMatricesMinimum = p.Zena_KM_min > r.counterMatrices;
        if (p.Zena_KM_min > r.counterMatrices) r.counterMatrices = p.Zena_KM_min;
    }

    if (!o.holes)
        r.Kol_Otv = 0;
    else
        r.holes = static_cast<long double>(r.Kol_Otv) * p.Zena_Otv;

    // Under engraving the window ticks "Файл" by itself and the file is free.
    if (o.file && !o.engraving) {
        const long double FVivod = A / A4;
        r.FVivod = FVivod;
        r.N = sheetsFor(FVivod);
        r.fileOutput = static_cast<long double>(r.N) * p.Zena_File_A4;
    }

    if (o.bevelCutting) {
        r.P = ((p.TP * 2 + o.Shir) + (p.TP * 2 + o.Vis)) * 2;
        r.bevelCutting = r.P * p.Zena_Faski;
    }

    // The surcharges (the depth, the urgent orders: the table's rows of that kind) are
    // fractions of the plate alone (after its minimum), never of the other additions or of
    // each other.
    for (const PriceTerm& term : kPriceTerms)
        if (term.kind == TermKind::surcharge && o.*term.option)
            r.*term.amount = Zena_pl * p.*term.rate;

    // Milling is only offered after bevel cutting; without it P is 0 and so is milling.
    if (o.milling) r.milling = r.P * kMillingShare * p.Zena_Frezer;

    // Summed left to right from the plate, in the table's order: a different grouping can
    // change the last bit.
    static_assert(kPriceTerms.front().amount == &CostResult::plateCost);
    for (std::size_t i = 1; i < kPriceTerms.size(); ++i)
        Zena_pl = Zena_pl + r.*kPriceTerms[i].amount;
    r.Zena_pl = Zena_pl;
    return r;
}

long double roundTotal(long double Zena_pl) {
    // rint follows the current rounding mode, which the program never changes from
    // round-to-nearest-even: that is what sends an exact half kopeck to the even side. (It
    // gives what nearbyint gives, without saving and restoring the floating-point
    // environment, whose flags the program never reads: every figure of a quote is rounded.)
    return std::rint(Zena_pl * 100.0L) * 0.01L;
}

std::u16string resultText(long double Zena_pl, char16_t decimalSeparator) {
    return amountToText(roundTotal(Zena_pl), decimalSeparator) + u" руб.";
}

} // namespace kliche
