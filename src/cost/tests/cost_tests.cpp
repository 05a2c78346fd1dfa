/*
 * Checks the price formula, and the text made from its total, against figures worked out by hand.
 * A test fills a CostOrder and a PriceList, passes them to calculateCost together with a tariff
 * from an earlier calculation, and reads the charges back from the CostResult. That tariff is the
 * one thing handed from one calculation to the next: it stays in force when the order selects no
 * new one. Many long double figures are compared exactly, so the order in which the formula
 * multiplies and adds is checked along with the amounts.
 */
#include "convert/convert.h"
#include "cost/cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using kliche::calculateCost;
using kliche::CostOrder;
using kliche::CostResult;
using kliche::PriceList;
using kliche::resultText;
using kliche::roundTotal;
using kliche::Tariff;

namespace {

// Prices where every tariff is told apart by its value: the hundreds of a minimum and the
// tens of a rate name the row, the unit digit of a rate names the area band.
PriceList tariffPrices() {
    // The engraving rows have a single rate and so no band digit: brass gives 1 with minimum 10,
    // magnesium 2 with minimum 20. TP must stay unset here, because withArea() counts on a zero
    // margin.
    PriceList p;
    p.Zena_L = 1, p.Zena_L_min = 10;
    p.Zena_M_Gr = 2, p.Zena_M_Gr_min = 20;
    p.Zena_M7_min = 700, p.Zena_M7_1 = 71, p.Zena_M7_2 = 72, p.Zena_M7_3 = 73;
    p.Zena_M7_4 = 74, p.Zena_M7_5 = 75;
    p.Zena_M4_min = 400, p.Zena_M4_1 = 41, p.Zena_M4_2 = 42, p.Zena_M4_3 = 43;
    p.Zena_M4_4 = 44, p.Zena_M4_5 = 45;
    p.Zena_M3_min = 300, p.Zena_M3_1 = 31, p.Zena_M3_2 = 32, p.Zena_M3_3 = 33;
    p.Zena_M3_4 = 34, p.Zena_M3_5 = 35;
    p.Zena_M2_min = 200, p.Zena_M2_1 = 21, p.Zena_M2_2 = 22, p.Zena_M2_3 = 23;
    p.Zena_M2_4 = 24, p.Zena_M2_5 = 25;
    return p;
}

// With no margin and a height of 1 the area is the width, exactly.
CostOrder withArea(CostOrder o, long double area) {
    // The margin is added on both sides, so a TP of 0.5 would turn a width of 50 into 51 × 2 = 102
    // cm². Multiplying by a height of 1 rounds nothing, which lets the closest value below a band
    // bound reach the formula unchanged.
    o.Shir = area;
    o.Vis = 1;
    return o;
}

// A std::u16string cannot be streamed into a test message, so it is converted first.
std::string utf8(const std::u16string& s) {
    return kliche::toUtf8(s);
}

} // namespace

// The sum by hand: the plate is 11 × 16 = 176 cm² at 12, or 2112; the file adds 150, the bevel 54
// × 5 = 270, the milling 108, the urgency 1056 and the holes 3 × 20 = 60, which makes 3756.
TEST(CostFormula, EtchedMagnesiumWithWorksAndUrgency_Totals3756) {
    PriceList p;
    p.TP = 0.5L;
    p.Zena_M4_2 = 12, p.Zena_M4_min = 1500, p.Zena_File_A4 = 150, p.Zena_Faski = 5;
    p.Zena_Frezer = 4, p.Zena_Otv = 20, p.Zena_Sr_budni = 0.5L;
    CostOrder o{.magnesium = true,
                .etching = true,
                .thickness4 = true,
                .file = true,
                .bevelCutting = true,
                .milling = true,
                .holes = true,
                .urgentWeekdays = true,
                .Shir = 10,
                .Vis = 15,
                .Kol_KM = 4,
                .Kol_Otv = 3};

    const CostResult r = calculateCost(o, p, Tariff{});

    EXPECT_EQ(r.tariff.Zena, 12);
    EXPECT_EQ(r.tariff.Zena_min, 1500);
    // TP is added on both sides of each dimension: 10 + 2 × 0.5 = 11 and 15 + 2 × 0.5 = 16.
    EXPECT_EQ(r.plateWidth, 11);
    EXPECT_EQ(r.plateHeight, 16);
    EXPECT_EQ(r.A, 176);
    EXPECT_EQ(r.band, 2);
    EXPECT_EQ(r.plateByArea, 2112);
    EXPECT_FALSE(r.plateMinimum);
    EXPECT_EQ(r.plateCost, 2112);
    EXPECT_EQ(r.counterMatrices, 0);
    // The order carries a count of 4, but Congreve is not ticked, so the result reports 0 and
    // charges nothing for it.
    EXPECT_EQ(r.Kol_KM, 0);
    ASSERT_TRUE(r.FVivod.has_value());
    // FVivod is the area in sheets before rounding up, about 0.28 here; N is the whole number that
    // gets charged.
    EXPECT_EQ(*r.FVivod, 176 / 623.7L);
    EXPECT_EQ(r.N, 1u);
    EXPECT_EQ(r.fileOutput, 150);
    EXPECT_EQ(r.P, 54);
    EXPECT_EQ(r.bevelCutting, 270);
    // Milling pays half the perimeter: 54 × 0.5 × 4 = 108.
    EXPECT_EQ(r.milling, 108);
    // Urgency is a share of the plate alone, 0.5 × 2112; the bevel, milling, holes and file do not
    // raise it.
    EXPECT_EQ(r.urgentWeekdays, 1056);
    EXPECT_EQ(r.holes, 60);
    EXPECT_EQ(r.Kol_Otv, 3);
    EXPECT_EQ(r.deep, 0);
    EXPECT_EQ(r.urgentDaysOff, 0);
    EXPECT_EQ(r.Zena_pl, 3756);
    EXPECT_EQ(resultText(r.Zena_pl, u','), u"3756 руб.");
}

// Both minimums apply separately. The plate is 6 × 5 = 30 cm² at 20, or 600, raised to 900; the
// two counter-matrices make 2 × 30 × 3 = 180, raised to 800.
TEST(CostFormula, BrassCongreveBelowBothMinimums_Totals1700) {
    PriceList p;
    p.TP = 0.5L;
    p.Zena_L = 20, p.Zena_L_min = 900, p.Zena_KM = 3, p.Zena_KM_min = 800;
    p.Zena_File_A4 = 150;
    // Engraving ticks "Файл" by itself; it must stay free.
    CostOrder o{.brass = true,
                .engraving = true,
                .congreve = true,
                .file = true,
                .Shir = 5,
                .Vis = 4,
                .Kol_KM = 2};

    const CostResult r = calculateCost(o, p, Tariff{});

    EXPECT_EQ(r.A, 30);
    EXPECT_EQ(r.band, 0) << "engraving rates have no bands";
    // The amounts by area are kept in the result beside the raised ones, so a reader can see both
    // 600 and the 900 charged.
    EXPECT_EQ(r.plateByArea, 600);
    EXPECT_TRUE(r.plateMinimum);
    EXPECT_EQ(r.plateCost, 900);
    EXPECT_EQ(r.counterMatricesByArea, 180);
    EXPECT_TRUE(r.counterMatricesMinimum);
    EXPECT_EQ(r.counterMatrices, 800);
    EXPECT_EQ(r.Kol_KM, 2);
    EXPECT_EQ(r.fileOutput, 0);
    // An empty FVivod tells a file that was not priced from one that was priced at a small area.
    EXPECT_FALSE(r.FVivod.has_value());
    EXPECT_EQ(r.Zena_pl, 1700);
    EXPECT_EQ(resultText(r.Zena_pl, u','), u"1700 руб.");
}

// The rows fix the precedence: engraving is looked at first and etching afterwards, so an etched
// thickness replaces the engraving tariff; among several ticked thicknesses the thickest row wins.
// An incomplete choice leaves the tariff as it was.
TEST(CostFormula, TariffFollowsMethodMaterialAndThickestTickedRow) {
    struct Row {
        const char* what;
        CostOrder order;
        Tariff expected;
    };
    // Neither number occurs in tariffPrices(), so a kept tariff cannot be mistaken for a selected
    // one.
    const Tariff previous{7, 700000};
    const Row rows[] = {
        {"nothing ticked keeps the previous tariff", {}, previous},
        {"engraving brass", {.brass = true, .engraving = true}, {1, 10}},
        {"engraving magnesium", {.magnesium = true, .engraving = true}, {2, 20}},
        {"both materials: magnesium is tested last",
         {.brass = true, .magnesium = true, .engraving = true},
         {2, 20}},
        {"engraving without material keeps the previous", {.engraving = true}, previous},
        {"a material without a method prices nothing new", {.brass = true}, previous},
        {"7 mm", {.etching = true, .thickness7 = true}, {71, 700}},
        {"6.35 mm", {.etching = true, .thickness6_35 = true}, {71, 700}},
        {"4 mm", {.etching = true, .thickness4 = true}, {41, 400}},
        {"5 mm", {.etching = true, .thickness5 = true}, {41, 400}},
        {"3 mm", {.etching = true, .thickness3 = true}, {31, 300}},
        {"2 mm", {.etching = true, .thickness2 = true}, {21, 200}},
        {"1.75 mm", {.etching = true, .thickness1_75 = true}, {21, 200}},
        {"1 mm", {.etching = true, .thickness1 = true}, {21, 200}},
        {"7 mm beats 2 mm", {.etching = true, .thickness7 = true, .thickness2 = true}, {71, 700}},
        {"5 mm beats 3 mm", {.etching = true, .thickness3 = true, .thickness5 = true}, {41, 400}},
        {"3 mm beats 1 mm", {.etching = true, .thickness3 = true, .thickness1 = true}, {31, 300}},
        {"a thickness without etching prices nothing new", {.thickness4 = true}, previous},
        {"etching without thickness keeps the previous", {.etching = true}, previous},
        {"etching decides after engraving",
         {.brass = true, .engraving = true, .etching = true, .thickness3 = true},
         {31, 300}},
        {"engraving stays when etching has no thickness",
         {.brass = true, .engraving = true, .etching = true},
         {1, 10}},
    };
    const PriceList p = tariffPrices();
    for (const Row& row : rows) {
        // An area of 50 lies in the first band, hence the expected rates ending in 1. Selected
        // tariffs charge by area, as 50 × 71 = 3550 against a minimum of 700, while the kept one
        // falls to its minimum, since 50 × 7 = 350 is below 700000.
        const CostResult r = calculateCost(withArea(row.order, 50), p, previous);
        EXPECT_EQ(r.tariff.Zena, row.expected.Zena) << row.what;
        EXPECT_EQ(r.tariff.Zena_min, row.expected.Zena_min) << row.what;
        // The plate is priced with whatever tariff is in force, the kept one included.
        EXPECT_EQ(r.plateCost, std::max(50 * row.expected.Zena, row.expected.Zena_min)) << row.what;
    }
}

TEST(CostFormula, AreaBandBoundsBelongToTheBandAbove) {
    struct Row {
        long double area;
        long double rate;
    };
    // Gives the largest long double under x, so no representable area lies between the two values
    // tested at a bound.
    auto below = [](long double x) { return std::nextafter(x, 0.0L); };
    const Row rows[] = {
        {1, 31},           {100.99L, 31}, {below(101), 31},  {101, 32},
        {below(501), 32},  {501, 33},     {below(1501), 33}, {1501, 34},
        {below(3001), 34}, {3001, 35},    {100000, 35},
    };
    const PriceList p = tariffPrices();
    for (const Row& row : rows) {
        const CostResult r =
            calculateCost(withArea({.etching = true, .thickness3 = true}, row.area), p, {});
        EXPECT_EQ(r.tariff.Zena, row.rate) << static_cast<double>(row.area);
        // The rates of this row are 30 plus the band number, so rate 33 means band 3. The reported
        // band and the rate charged must agree.
        EXPECT_EQ(r.band, static_cast<int>(row.rate) - 30) << static_cast<double>(row.area);
    }
}

TEST(CostFormula, MinimumChargeRaisesOnlyACheaperPlate) {
    // A minimum one representable step above 1500 must already raise the plate, and one step below
    // must not.
    struct Row {
        long double minimum;
        long double plate;
    };
    // 100 cm² at 15 make 1500.
    const Row rows[] = {
        {1600, 1600}, {std::nextafter(1500.0L, 2000.0L), std::nextafter(1500.0L, 2000.0L)},
        {1500, 1500}, {std::nextafter(1500.0L, 0.0L), 1500},
        {0, 1500},
    };
    for (const Row& row : rows) {
        PriceList p;
        p.Zena_L = 15;
        p.Zena_L_min = row.minimum;
        const CostResult r =
            calculateCost(withArea({.brass = true, .engraving = true}, 100), p, {});
        EXPECT_EQ(r.plateCost, row.plate) << static_cast<double>(row.minimum);
        // The flag stays false when the minimum equals the price by area: at 1500 against 1500
        // nothing was raised.
        EXPECT_EQ(r.plateMinimum, row.minimum > 1500) << static_cast<double>(row.minimum);
        EXPECT_EQ(r.Zena_pl, row.plate) << static_cast<double>(row.minimum);
    }
}

// A count matters only together with its option. The counter-matrix minimum is compared with the
// charge for all of them, so three at 90 make 270 and pay 800 once, not three times. A count of
// zero skips that minimum altogether.
TEST(CostFormula, CountsAreChargedOnlyWhenTheirOptionIsTickedAndClearedOtherwise) {
    // The two counts have different widths, 16 bits for counter-matrices and 8 bits for holes, and
    // the last rows go to both limits. 65535 × 30 × 3 = 5898150 must come out without wrapping.
    // The fields ending in _after hold the count that the result reports.
    struct Row {
        const char* what;
        bool congreve;
        std::uint16_t Kol_KM;
        long double KM_min;
        bool holes;
        std::uint8_t Kol_Otv;
        long double counterMatrices;
        std::uint16_t Kol_KM_after;
        long double holesTerm;
        std::uint8_t Kol_Otv_after;
    };
    // 30 cm² at 3 per counter-matrix make 90 each; a hole costs 20.
    const Row rows[] = {
        {"unticked options clear their counts", false, 5, 800, false, 7, 0, 0, 0, 0},
        {"Congreve with no counter-matrix pays no minimum", true, 0, 800, false, 0, 0, 0, 0, 0},
        {"one counter-matrix below the minimum", true, 1, 800, false, 0, 800, 1, 0, 0},
        {"the minimum is for the order, not for each", true, 3, 800, false, 0, 800, 3, 0, 0},
        {"counter-matrices above the minimum", true, 3, 100, false, 0, 270, 3, 0, 0},
        {"one counter-matrix above the minimum", true, 1, 80, false, 0, 90, 1, 0, 0},
        {"holes without count", false, 0, 800, true, 0, 0, 0, 0, 0},
        {"holes have no minimum", false, 0, 800, true, 1, 0, 0, 20, 1},
        {"the largest hole count", false, 0, 800, true, 255, 0, 0, 5100, 255},
        {"the largest counter-matrix count", true, 65535, 0, true, 2, 5898150, 65535, 40, 2},
    };
    PriceList p;
    p.Zena_KM = 3;
    p.Zena_Otv = 20;
    for (const Row& row : rows) {
        p.Zena_KM_min = row.KM_min;
        CostOrder o{.congreve = row.congreve,
                    .holes = row.holes,
                    .Kol_KM = row.Kol_KM,
                    .Kol_Otv = row.Kol_Otv};
        const CostResult r = calculateCost(withArea(o, 30), p, {});
        EXPECT_EQ(r.counterMatrices, row.counterMatrices) << row.what;
        EXPECT_EQ(r.Kol_KM, row.Kol_KM_after) << row.what;
        EXPECT_EQ(r.holes, row.holesTerm) << row.what;
        EXPECT_EQ(r.Kol_Otv, row.Kol_Otv_after) << row.what;
        // With no method ticked and an empty previous tariff the plate costs nothing, so the total
        // is just these two terms.
        EXPECT_EQ(r.Zena_pl, row.counterMatrices + row.holesTerm) << row.what;
    }
}

TEST(CostFormula, CounterMatricesMultiplyCountThenAreaThenRate) {
    // These values round differently in each order of the two products.
    PriceList p;
    p.TP = 0.5L;
    p.Zena_KM = 3.7L;
    CostOrder o{.congreve = true, .Shir = 5.1L, .Vis = 5, .Kol_KM = 3};
    // Computed in long double from the same margin and sizes as the order, because the comparison
    // below allows no difference, not even in the last bit.
    const long double A = (0.5L * 2 + 5.1L) * (0.5L * 2 + 5);
    const long double countFirst = (3 * A) * 3.7L;
    // These checks guard the premise: if the three orders of multiplying gave one value, the test
    // would pass whichever the formula used.
    ASSERT_NE(countFirst, 3 * (A * 3.7L));
    ASSERT_NE(countFirst, (3 * 3.7L) * A);

    EXPECT_EQ(calculateCost(o, p, {}).counterMatrices, countFirst);
}

// The area is divided by 623.7 cm², an A4 sheet of 21 × 29.7, and rounded up: 624 cm² already
// needs two sheets. Exact multiples matter as much, since a quotient a hair above 1000 would
// charge a 1001st sheet.
TEST(CostFormula, FileChargesEveryStartedA4Sheet) {
    struct Row {
        long double Shir, Vis;
        std::uint64_t sheets;
    };
    const Row rows[] = {
        {1, 1, 1},      {623.7L, 1, 1},    {624, 1, 2},          {623.7L * 1.2L, 1, 2},
        {623.7L, 2, 2}, {623.7L, 2.5L, 3}, {623.7L, 1000, 1000},
    };
    PriceList p;
    p.Zena_File_A4 = 150;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<double>(row.Shir)) + " x " +
                     std::to_string(static_cast<double>(row.Vis)));
        const CostResult r = calculateCost({.file = true, .Shir = row.Shir, .Vis = row.Vis}, p, {});
        ASSERT_TRUE(r.FVivod.has_value());
        EXPECT_EQ(*r.FVivod, row.Shir * row.Vis / 623.7L);
        EXPECT_EQ(r.N, row.sheets) << static_cast<double>(*r.FVivod);
        EXPECT_EQ(r.fileOutput, 150.0L * row.sheets) << static_cast<double>(*r.FVivod);
    }
}

// At 1000 cm² a charged file would take two sheets and cost 300, so a zero here comes from the
// rule and not from a small area. The last row has no file ticked, which is how film is ordered.
TEST(CostFormula, FileIsFreeUnderEngravingAndForFilm) {
    PriceList p;
    p.Zena_File_A4 = 150;
    struct Row {
        const char* what;
        CostOrder order;
    };
    for (const Row& row : {Row{"engraving", {.engraving = true, .file = true}},
                           Row{"brass", {.brass = true, .engraving = true, .file = true}},
                           Row{"etched from film", {.etching = true, .thickness4 = true}}}) {
        SCOPED_TRACE(row.what);
        const CostOrder& o = row.order;
        const CostResult r = calculateCost(withArea(o, 1000), p, {});
        EXPECT_EQ(r.fileOutput, 0);
        EXPECT_FALSE(r.FVivod.has_value());
        EXPECT_EQ(r.N, 0u);
    }
}

// Converting a floating value that is NaN or out of range to an integer is undefined in C++, so
// such quotients have to be caught before the conversion. Too many sheets give UINT64_MAX, a
// negative area or NaN gives 0.
TEST(CostFormula, SheetCountIsUnlimitedButClampedForAbsurdAreas) {
    struct Row {
        long double Shir;
        std::uint64_t sheets;
    };
    constexpr auto inf = std::numeric_limits<long double>::infinity();
    const Row rows[] = {
        {623.7L * 70000, 70000}, // more sheets than 16 bits can count
        {1e30L, UINT64_MAX},     {inf, UINT64_MAX},
        {-623.7L * 3, 0},        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    PriceList p;
    p.Zena_File_A4 = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<double>(row.Shir));
        const CostResult r = calculateCost(withArea({.file = true}, row.Shir), p, {});
        EXPECT_EQ(r.N, row.sheets) << static_cast<double>(row.Shir);
        // At a price of 1 the charge equals the sheet count, which also shows that the count is
        // not narrowed on its way into the amount.
        EXPECT_EQ(r.fileOutput, static_cast<long double>(row.sheets));
    }
}

// The perimeter is that of the plate with its margin, 2 × (11 + 16) = 54 cm.
TEST(CostFormula, BevelChargesThePerimeterAndMillingNeedsIt) {
    PriceList p;
    p.TP = 0.5L;
    p.Zena_Faski = 5;
    p.Zena_Frezer = 4;

    const CostResult bevel = calculateCost({.bevelCutting = true, .Shir = 10, .Vis = 15}, p, {});
    EXPECT_EQ(bevel.P, 54);
    EXPECT_EQ(bevel.bevelCutting, 270);
    EXPECT_EQ(bevel.milling, 0);

    // P is filled in only for the bevel. Milling ticked alone therefore finds no perimeter and
    // charges nothing.
    const CostResult millingAlone = calculateCost({.milling = true, .Shir = 10, .Vis = 15}, p, {});
    EXPECT_EQ(millingAlone.P, 0);
    EXPECT_EQ(millingAlone.bevelCutting, 0);
    EXPECT_EQ(millingAlone.milling, 0);
    EXPECT_EQ(millingAlone.Zena_pl, 0);
}

TEST(CostFormula, SurchargesArePartsOfThePlateAfterItsMinimumOnly) {
    PriceList p;
    p.Zena_L = 10, p.Zena_L_min = 1500; // 100 cm² make 1000, raised to 1500
    p.Zena_ot_1_5 = 0.3L, p.Zena_Sr_budni = 0.5L, p.Zena_Sr_Vihodn = 0.2L;
    p.Zena_KM = 1, p.Zena_Otv = 10;
    CostOrder o{.brass = true,
                .engraving = true,
                .congreve = true,
                .holes = true,
                .deep = true,
                .urgentWeekdays = true,
                .urgentDaysOff = true,
                .Kol_KM = 2,
                .Kol_Otv = 5};

    // The surcharges are taken from 1500, not from the 1000 the area makes, so the depth is 0.3 ×
    // 1500 = 450 rather than 300. They do not build on one another, nor on the counter-matrices
    // and holes: 1500 + 450 + 750 + 300 + 200 + 50 = 3250.
    const CostResult r = calculateCost(withArea(o, 100), p, {});

    EXPECT_EQ(r.plateCost, 1500);
    EXPECT_NEAR(static_cast<double>(r.deep), 450, 1e-9);
    EXPECT_EQ(r.urgentWeekdays, 750);
    EXPECT_EQ(r.urgentDaysOff, 300);
    EXPECT_EQ(r.counterMatrices, 200);
    EXPECT_EQ(r.holes, 50);
    EXPECT_EQ(resultText(r.Zena_pl, u','), u"3250 руб.");
}

TEST(CostFormula, TotalIsAddedFromThePlateRightwards) {
    // Each addition is half a unit in the last place of the plate cost, so each one alone
    // ties and rounds back to the even plate; added together first they would not.
    const long double halfUlp = std::ldexp(1.0L, -64);
    PriceList p;
    p.Zena_L = 1;
    p.Zena_ot_1_5 = halfUlp, p.Zena_Sr_budni = halfUlp, p.Zena_Otv = halfUlp;
    CostOrder o{.brass = true,
                .engraving = true,
                .holes = true,
                .deep = true,
                .urgentWeekdays = true,
                .Kol_Otv = 1};
    ASSERT_NE(1 + (halfUlp + halfUlp), 1.0L);

    const CostResult r = calculateCost(withArea(o, 1), p, {});

    // Shows that all three terms are really there, so the total of 1 below comes from rounding at
    // each addition and not from charges left out.
    EXPECT_EQ(r.deep + r.urgentWeekdays + r.holes, 3 * halfUlp);
    EXPECT_EQ(r.Zena_pl, 1.0L);
}

TEST(CostFormula, SecondCalculationWithoutTariffBoxesReusesTheFirstTariff) {
    PriceList p = tariffPrices();
    const CostResult first =
        calculateCost(withArea({.etching = true, .thickness4 = true}, 200), p, {});
    ASSERT_EQ(first.tariff.Zena, 42);

    // The kept rate is not chosen again by area: 5 cm² lies in the first band, whose rate is 41,
    // yet the 42 of the first calculation stays.
    const CostResult second = calculateCost(withArea({.etching = true}, 5), p, first.tariff);

    EXPECT_EQ(second.tariff.Zena, 42);
    EXPECT_EQ(second.tariff.Zena_min, 400);
    EXPECT_EQ(second.plateCost, 400); // 5 × 42 is below the kept minimum

    // An empty previous tariff has zero rate and minimum, so the plate is free until a tariff has
    // been selected once.
    const CostResult untariffed = calculateCost(withArea({}, 5), p, {});
    EXPECT_EQ(untariffed.Zena_pl, 0);
}

// 10.125, 10.375 and 10.625 are exact in binary and so are true ties: 1012.5 kopecks go to the
// even 1012, 1037.5 to 1038 and 1062.5 to 1062.
TEST(ResultText, RoundsToKopecksHalfToEvenAndDropsTrailingZeros) {
    struct Row {
        long double total;
        long double rounded;
        std::u16string text;
    };
    const Row rows[] = {
        {10.125L, 10.12L, u"10,12 руб."}, {10.375L, 10.38L, u"10,38 руб."},
        {10.625L, 10.62L, u"10,62 руб."}, {10.126L, 10.13L, u"10,13 руб."},
        {1700, 1700, u"1700 руб."},       {5445.6L, 5445.6L, u"5445,6 руб."},
        {0.004L, 0, u"0 руб."},           {0.006L, 0.01L, u"0,01 руб."},
        {3755.995L, 3756, u"3756 руб."},  {1234567.891L, 1234567.89L, u"1234567,89 руб."},
    };
    for (const Row& row : rows) {
        // Most kopeck amounts have no exact binary form, so the number is compared with a
        // tolerance and the text exactly.
        EXPECT_NEAR(static_cast<double>(roundTotal(row.total)), static_cast<double>(row.rounded),
                    1e-9)
            << utf8(row.text);
        EXPECT_EQ(resultText(row.total, u','), row.text) << utf8(row.text);
    }
    EXPECT_EQ(resultText(5445.6L, u'.'), u"5445.6 руб.");
}
