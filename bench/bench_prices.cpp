// Reading the price workbook: the 42 cells of the active sheet, from the small sample
// and from the generated big workbooks (a 200,000-row filler sheet before the price
// sheet and 50,000 rows below its table), as xlsx and as ods. The file is read from
// disk each time (the page cache keeps it warm), exactly as at start-up.

#include "prices/price_loader.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using kliche::PriceError;
using kliche::PriceList;

std::filesystem::path workbook(const std::string& name) {
    return std::filesystem::path(KLICHE_BENCH_WORKBOOKS) / name;
}

bool usable(benchmark::State& state, const std::filesystem::path& file) {
    if (std::filesystem::exists(file)) return true;
    state.SkipWithError(
        ("missing " + file.string() + " (build target kliche_bench_workbooks)").c_str());
    return false;
}

// The raw cell values only: what the file formats cost.
void readCells(benchmark::State& state, const std::filesystem::path& file) {
    if (!usable(state, file)) return;
    state.SetLabel(std::to_string(std::filesystem::file_size(file) / 1024) + " KiB");
    for (auto _ : state) {
        try {
            auto cells = kliche::readPriceCells(file);
            benchmark::DoNotOptimize(cells);
        } catch (const PriceError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

// What start-up does: the cells, converted and stored into the price list.
void loadPrices(benchmark::State& state, const std::filesystem::path& file) {
    if (!usable(state, file)) return;
    for (auto _ : state) {
        PriceList prices;
        const kliche::PriceLoad load = kliche::loadPriceWorkbook(file, prices, u',');
        if (!load.error.empty()) {
            state.SkipWithError(load.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(prices);
    }
}

} // namespace

BENCHMARK_CAPTURE(readCells, sample_xlsx, std::filesystem::path(KLICHE_SAMPLE_PRICE))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readCells, sample_ods, workbook("small.ods"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readCells, big_xlsx, workbook("big.xlsx"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readCells, big_ods, workbook("big.ods"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPrices, sample_xlsx, std::filesystem::path(KLICHE_SAMPLE_PRICE))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadPrices, big_xlsx, workbook("big.xlsx"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(loadPrices, big_ods, workbook("big.ods"))->Unit(benchmark::kMillisecond);
