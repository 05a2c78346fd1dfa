// The cost formula on its own: a simple order and one that takes every addition, with
// the sample workbook's prices, and the result text the window shows.

#include "cost/cost.h"
#include "prices/price_loader.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace kliche;

// The lambda fills the static on the first call only, so every benchmark here shares one list and
// the workbook is read once.
const PriceList& samplePrices() {
    static const PriceList prices = [] {
        PriceList p;
        loadPrices(std::filesystem::path(KLICHE_SAMPLE_PRICE), p, u',', {});
        return p;
    }();
    return prices;
}

CostOrder brassFoil() {
    CostOrder o;
    o.brass = true;
    o.engraving = true;
    o.file = true;
    o.Shir = 5;
    o.Vis = 4;
    return o;
}

CostOrder etchedCongreveWithEverything() {
    CostOrder o;
    o.magnesium = true;
    o.etching = true;
    o.congreve = true;
    o.thickness4 = true;
    o.file = true;
    o.bevelCutting = true;
    o.milling = true;
    o.holes = true;
    o.deep = true;
    o.urgentDaysOff = true;
    o.Shir = 23.5L;
    // The L suffix matters for values like 17.2, which has no exact binary form: without it the
    // number would be rounded to double first.
    o.Vis = 17.2L;
    o.Kol_KM = 2;
    o.Kol_Otv = 4;
    return o;
}

void calculate(benchmark::State& state, const CostOrder& order) {
    // Fetched before the loop, so reading the workbook never counts towards the timing.
    const PriceList& prices = samplePrices();
    Tariff previous;
    for (auto _ : state) {
        // Keeps the compiler from treating the unchanging order as a reason to calculate once and
        // reuse the result.
        benchmark::DoNotOptimize(order);
        const CostResult r = calculateCost(order, prices, previous);
        benchmark::DoNotOptimize(r);
    }
}

// Differs from calculate only in building the text, so the gap between the two timings is the cost
// of resultText.
void calculateAndShow(benchmark::State& state, const CostOrder& order) {
    const PriceList& prices = samplePrices();
    Tariff previous;
    for (auto _ : state) {
        benchmark::DoNotOptimize(order);
        const CostResult r = calculateCost(order, prices, previous);
        std::u16string text = resultText(r.Zena_pl, u',');
        benchmark::DoNotOptimize(text);
    }
}

} // namespace

// The captured order is built before the timed loop and lives until the benchmark function
// returns, so its reference stays valid.
BENCHMARK_CAPTURE(calculate, brass_foil, brassFoil());
BENCHMARK_CAPTURE(calculate, etched_congreve_everything, etchedCongreveWithEverything());
BENCHMARK_CAPTURE(calculateAndShow, brass_foil, brassFoil());
BENCHMARK_CAPTURE(calculateAndShow, etched_congreve_everything, etchedCongreveWithEverything());
