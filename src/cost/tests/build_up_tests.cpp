// The price told item by item: the band a line names and the milling share it shows come
// from the same table the formula charges by, so a changed bound or share changes both.

#include "convert/convert.h"
#include "cost/cost.h"
#include "cost/quote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kliche {
namespace {

// A figure as the build-up writes it with a comma: "101", "0,5".
std::u16string shown(long double value) {
    return floatToText(roundTotal(value), u',');
}

PricedOrder priced(const CostOrder& order, const PriceList& prices) {
    PricedOrder q;
    q.order = order;
    q.prices = prices;
    q.result = calculateCost(order, prices, {});
    q.total = resultText(q.result.Zena_pl, u',');
    return q;
}

// The range of band `band` (1 to kAreaBands) in the build-up's words, from the table.
std::u16string rangeFromTable(int band) {
    const auto at = [](int i) { return shown(kAreaBandBounds[static_cast<std::size_t>(i)]); };
    if (band == 1) return u"площадь менее " + at(0) + u" см²";
    if (band == kAreaBands) return u"площадь от " + at(band - 2) + u" см²";
    return u"площадь от " + at(band - 2) + u" до " + at(band - 1) + u" см²";
}

TEST(BuildUp, EveryBandIsChargedAndNamedByTheBoundsOfTheTable) {
    PriceList p;
    p.Zena_M3_1 = 31, p.Zena_M3_2 = 32, p.Zena_M3_3 = 33, p.Zena_M3_4 = 34, p.Zena_M3_5 = 35;
    for (int band = 1; band <= kAreaBands; ++band) {
        // A plate at the band's lower bound (or of 1 cm² in the first), and one just below
        // its upper bound: both pay the band's rate and the line names its range.
        const long double lower =
            band == 1 ? 1 : kAreaBandBounds[static_cast<std::size_t>(band - 2)];
        const long double upper =
            band == kAreaBands
                ? lower * 10
                : std::nextafter(kAreaBandBounds[static_cast<std::size_t>(band - 1)], 0.0L);
        for (const long double area : {lower, upper}) {
            SCOPED_TRACE("band " + std::to_string(band) + ", " +
                         std::to_string(static_cast<double>(area)) + " cm²");
            const PricedOrder q =
                priced({.etching = true, .thickness3 = true, .Shir = area, .Vis = 1}, p);
            EXPECT_EQ(q.result.band, band);
            EXPECT_EQ(q.result.tariff.Zena, 30 + band);
            const std::u16string plate = buildUpLines(q).front();
            EXPECT_NE(plate.find(u"(" + rangeFromTable(band) + u", "), std::u16string::npos)
                << toUtf8(plate);
        }
    }
}

TEST(BuildUp, MillingLineShowsTheShareTheFormulaCharges) {
    PriceList p;
    p.TP = 0.5L;
    p.Zena_Faski = 5;
    p.Zena_Frezer = 4;
    const PricedOrder q = priced({.bevelCutting = true, .milling = true, .Shir = 10, .Vis = 15}, p);
    ASSERT_EQ(q.result.P, 54);
    EXPECT_EQ(q.result.milling, 54 * kMillingShare * 4);
    const std::u16string expected = u"Фрезерование полок: 54 см × " + shown(kMillingShare) +
                                    u" × 4 руб. = " + shown(54 * kMillingShare * 4) + u" руб.";
    const auto lines = buildUpLines(q);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << toUtf8(buildUpText(q));
}

} // namespace
} // namespace kliche
