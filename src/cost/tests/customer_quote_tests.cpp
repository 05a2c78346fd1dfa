// The customer's quote adds up: its charges, each rounded to the kopeck, make the total the
// result label shows, whatever the prices and the options.

#include "convert/convert.h"
#include "cost/cost.h"
#include "cost/quote.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

namespace kliche {
namespace {

// Rounding charges one by one can miss the total: 10.4, 20.4 and 30.4 kopecks make 61.2, shown as
// 61, but alone they round to 60. The quote gives the missing kopeck to the largest fraction, the
// earlier charge on a tie, so the items become 11, 20 and 30. Random orders check that this holds
// for many mixes of charges.
TEST(CustomerQuote, ChargesAddUpToTheTotalToTheKopeck) {
    // The fixed seed repeats the same orders on each run with one standard library. Another
    // library may draw different ones, because the standard does not fix how
    // uniform_int_distribution picks its values.
    std::mt19937 rng(16122026);
    // Gives 0 to n - 1, so pick(100) < percent is true in that many cases out of a hundred.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto chance = [&pick](int percent) { return pick(100) < percent; };
    // Prices in kopecks and factors with several decimals, so that charges round.
    auto money = [&] { return pick(500000) / 100.0L; };
    // From 0 to 1.9999. Four decimals leave fractions of a kopeck: 0.3333 of 100.01 is 33.333333.
    auto factor = [&] { return pick(20000) / 10000.0L; };
    int rounded = 0; // orders where rounding each charge alone would miss the total
    for (int run = 0; run < 5000; ++run) {
        PriceList p;
        // Covers the engraving rates and the rows for 7, 4 and 3 mm, the only thicknesses ticked
        // below. A thickness added to the orders needs its prices here too.
        for (long double* price :
             {&p.Zena_L,      &p.Zena_L_min,  &p.Zena_M_Gr, &p.Zena_M_Gr_min, &p.Zena_M7_1,
              &p.Zena_M7_2,   &p.Zena_M7_3,   &p.Zena_M7_4, &p.Zena_M7_5,     &p.Zena_M7_min,
              &p.Zena_M4_1,   &p.Zena_M4_2,   &p.Zena_M4_3, &p.Zena_M4_4,     &p.Zena_M4_5,
              &p.Zena_M4_min, &p.Zena_M3_1,   &p.Zena_M3_2, &p.Zena_M3_3,     &p.Zena_M3_4,
              &p.Zena_M3_5,   &p.Zena_M3_min, &p.Zena_KM,   &p.Zena_KM_min,   &p.Zena_File_A4,
              &p.Zena_Faski,  &p.Zena_Frezer, &p.Zena_Otv})
            *price = money();
        p.Zena_ot_1_5 = factor();
        p.Zena_Sr_budni = factor();
        p.Zena_Sr_Vihodn = factor();
        p.TP = pick(5) * 0.25L;

        CostOrder o;
        // The choices below keep to one material and one method: brass is always engraved,
        // magnesium is engraved or etched. An etched plate gets 4 or 3 mm, so a tariff is selected
        // in every run and the empty previous one is never used.
        o.brass = chance(40);
        o.magnesium = !o.brass;
        o.engraving = o.brass || chance(40);
        o.etching = !o.engraving;
        o.congreve = chance(30);
        o.thickness7 = o.engraving;
        o.thickness4 = o.etching && chance(50);
        o.thickness3 = o.etching && !o.thickness4;
        o.file = chance(60);
        o.bevelCutting = o.etching && chance(50);
        // Drawn only together with the bevel, since milling charges nothing without it.
        o.milling = o.bevelCutting && chance(50);
        o.holes = o.etching && chance(40);
        o.deep = chance(40);
        o.urgentWeekdays = o.etching && chance(30);
        o.urgentDaysOff = o.etching && !o.urgentWeekdays && chance(30);
        o.Shir = (1 + pick(999)) / 10.0L;
        o.Vis = (1 + pick(999)) / 10.0L;
        // Counts are drawn even when their option is off; calculateCost clears them, and no charge
        // may appear for them.
        o.Kol_KM = static_cast<std::uint16_t>(pick(100));
        o.Kol_Otv = static_cast<std::uint8_t>(pick(100));

        PricedOrder q;
        q.order = o;
        q.prices = p;
        q.result = calculateCost(o, p, {});
        q.decimalSeparator = chance(50) ? u',' : u'.';
        q.groupSeparator = chance(50) ? u'\u202F' : 0;
        // Has to follow the choice of the decimal separator, so that the label's text and the
        // quote are written alike.
        q.total = resultText(q.result.Zena_pl, q.decimalSeparator);
        const CustomerQuote c = customerQuote(q);
        const CostResult& r = q.result;
        SCOPED_TRACE("run " + std::to_string(run) + ": " + toUtf8(buildUpText(q)));

        // Dividing by 100 leaves most kopeck amounts inexact in binary, so the product is rounded
        // again to get the whole number the quote must hold.
        EXPECT_EQ(c.totalKopecks, std::nearbyint(roundTotal(r.Zena_pl) * 100));
        EXPECT_EQ(c.totalLine,
                  u"Итого: " + kopecksToText(c.totalKopecks, q.decimalSeparator, q.groupSeparator) +
                      u" руб.");
        // sum adds the items as quoted, sumAlone the same charges each rounded by itself; the
        // difference between them is what the quote has to spread.
        long double sum = 0, sumAlone = 0;
        const std::array<long double, 9> terms = {
            r.plateCost,      r.counterMatrices, r.fileOutput, r.bevelCutting, r.deep,
            r.urgentWeekdays, r.urgentDaysOff,   r.holes,      r.milling};
        ASSERT_FALSE(c.items.empty());
        EXPECT_EQ(c.items.front().name, u"Изготовление клише");
        // Spreading moves a charge to the whole kopeck just below or just above its exact value,
        // so it stays less than one kopeck away.
        EXPECT_LT(std::fabs(c.items.front().kopecks - r.plateCost * 100), 1);
        for (const QuoteItem& item : c.items) {
            EXPECT_EQ(item.kopecks, std::nearbyint(item.kopecks)) << toUtf8(item.name);
            EXPECT_EQ(item.money,
                      kopecksToText(item.kopecks, q.decimalSeparator, q.groupSeparator) + u" руб.");
            // Each charge is its term to within a kopeck.
            bool near = false;
            // Items are matched to terms by amount, not by name. Leaving the loop at the first
            // match makes each item add one rounded term to sumAlone, even when two terms are
            // nearly equal.
            for (const long double term : terms)
                if (std::fabs(item.kopecks - term * 100) < 1) {
                    near = true;
                    sumAlone += std::nearbyint(term * 100);
                    break;
                }
            EXPECT_TRUE(near) << toUtf8(item.name) << " " << static_cast<double>(item.kopecks);
            sum += item.kopecks;
        }
        // Whole numbers of this size add without rounding in long double, so exact equality is the
        // right test.
        EXPECT_EQ(sum, c.totalKopecks);
        if (sumAlone != c.totalKopecks) ++rounded;
    }
    // The orders must include some where rounding each charge alone misses the total.
    EXPECT_GT(rounded, 0);
}

// The depth's charge is named after the method it deepens (both can be chosen: engraving
// names it then), its range written with the user's separator.
TEST(CustomerQuote, DepthChargeIsNamedAfterTheMethod) {
    // All three orders cost the same: 10 × 10 = 100 cm² at 10 make 1000 rubles, and a quarter of
    // that is 250 rubles, or 25000 kopecks. With both methods ticked the etched thickness sets the
    // rate, while the name still follows engraving.
    PriceList p;
    p.Zena_L = 10, p.Zena_M3_1 = 10, p.Zena_ot_1_5 = 0.25L;
    const struct {
        const char* name;
        CostOrder order;
        char16_t separator;
        const char16_t* charge;
    } rows[] = {
        {"engraved brass",
         {.brass = true, .engraving = true, .deep = true, .Shir = 10, .Vis = 10},
         u'.',
         u"Глубина гравировки 1.5–4 мм"},
        {"etched magnesium",
         {.magnesium = true,
          .etching = true,
          .thickness3 = true,
          .deep = true,
          .Shir = 10,
          .Vis = 10},
         u',',
         u"Глубина травления 1,5–4 мм"},
        {"both methods",
         {.magnesium = true,
          .engraving = true,
          .etching = true,
          .thickness3 = true,
          .deep = true,
          .Shir = 10,
          .Vis = 10},
         u',',
         u"Глубина гравировки 1,5–4 мм"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PricedOrder q;
        q.order = row.order;
        q.prices = p;
        q.result = calculateCost(row.order, p, {});
        q.decimalSeparator = row.separator;
        q.total = resultText(q.result.Zena_pl, row.separator);
        const CustomerQuote c = customerQuote(q);
        // The plate comes first and the depth is the only other charge, so index 1 is the depth.
        ASSERT_EQ(c.items.size(), 2u);
        EXPECT_EQ(toUtf8(c.items[1].name), toUtf8(row.charge));
        EXPECT_EQ(c.items[1].kopecks, 25000);
    }
}

// An answer's texts are made together; each must be what its own function makes alone, for
// either separator, with the depth (whose caption the two build-ups write differently) or
// without it, and with the options and counts that both quotes tell.
TEST(QuoteTexts, AreTheTextsEachFunctionMakesAlone) {
    PriceList p;
    p.Zena_M3_1 = 31.5L, p.Zena_M3_min = 900, p.Zena_KM = 2.25L, p.Zena_KM_min = 300;
    p.Zena_File_A4 = 45, p.Zena_Faski = 5, p.Zena_Frezer = 4, p.Zena_Otv = 20;
    p.Zena_ot_1_5 = 0.2L, p.Zena_Sr_budni = 0.5L, p.TP = 0.5L;
    // The second order leaves part of a kopeck to spread: its plate is 11.5 × 5 = 57.5 cm² at
    // 31.5, or 1811.25, and the urgency is half of that, 905.625.
    const struct {
        const char* name;
        CostOrder order;
    } orders[] = {
        {"etched, plain", {.etching = true, .thickness3 = true, .Shir = 10, .Vis = 15}},
        {"etched, deep, urgent, holes, bevel and milling",
         {.etching = true,
          .thickness3 = true,
          .file = true,
          .bevelCutting = true,
          .milling = true,
          .holes = true,
          .deep = true,
          .urgentWeekdays = true,
          .Shir = 10.5L,
          .Vis = 4,
          .Kol_Otv = 3}},
        {"congreve with counter-matrices and the depth",
         {.etching = true,
          .congreve = true,
          .thickness3 = true,
          .deep = true,
          .Shir = 20,
          .Vis = 20,
          .Kol_KM = 2}},
    };
    for (const auto& row : orders)
        for (const char16_t separator : {u',', u'.'}) {
            SCOPED_TRACE(std::string(row.name) + ", separator " + char(separator));
            PricedOrder q;
            q.order = row.order;
            q.prices = p;
            q.result = calculateCost(row.order, p, {});
            q.decimalSeparator = separator;
            q.groupSeparator = u' ';
            q.total = resultText(q.result.Zena_pl, separator);
            // The date, size texts and options are fixed words that need not match the order being
            // priced. Both ways of making a text get the same PricedOrder, so only a difference
            // between them can fail the test.
            q.date = u"16.12.2026";
            q.widthText = u"10,5";
            q.heightText = u"4,0";
            // One group appears twice with others in between, so its two options have to be
            // gathered into a single line, placed where the group first came.
            q.ticked = {{u"Метод изготовления", u"Травление"},
                        {u"Толщина пластины", u"1,75 мм"},
                        {u"Сопутствующие услуги", u"Глубина травления (гравировки) 1,5 - 4 мм"},
                        {u"Метод изготовления", u"Гравировка"}};
            const QuoteTexts texts = quoteTexts(q);
            EXPECT_EQ(texts.buildUp, buildUpLines(q));
            EXPECT_EQ(toUtf8(texts.customer), toUtf8(customerQuoteText(q)));
            EXPECT_EQ(toUtf8(texts.detailed), toUtf8(detailedQuoteText(q)));
        }
}

} // namespace
} // namespace kliche
