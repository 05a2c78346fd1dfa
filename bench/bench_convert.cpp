// Typed sizes to extended values: the program's own exact conversion against the C++
// library's from_chars (glibc's strtold underneath), on the short texts a size field
// holds and on long ones that need the big-number path.

#include "convert/convert.h"
#include "convert/decimal_extended.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& sizeTexts() {
    static const std::vector<std::string> texts = {"12.5",  "210",    "0.1",   "297.25",
                                                   "1.5e2", "0.0035", "42.75", "1000"};
    return texts;
}

const std::vector<std::string>& longTexts() {
    static const std::vector<std::string> texts = {
        "3.141592653589793238462643383279502884197", "2.7182818284590452353602874713526624977e-300",
        "123456789012345678901234567890e4000", "0.000000000000000000000000000000000000000001"};
    return texts;
}

void ownConversion(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto result = kliche::decimalToExtended(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(result);
    }
}

void libraryConversion(benchmark::State& state, const std::vector<std::string>& texts) {
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& text = texts[i++ % texts.size()];
        long double value = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(value);
    }
}

void BM_SizeText_Own(benchmark::State& state) {
    ownConversion(state, sizeTexts());
}
void BM_SizeText_FromChars(benchmark::State& state) {
    libraryConversion(state, sizeTexts());
}
void BM_LongText_Own(benchmark::State& state) {
    ownConversion(state, longTexts());
}
void BM_LongText_FromChars(benchmark::State& state) {
    libraryConversion(state, longTexts());
}

// What the size field calls: blanks, the user's separator and the checks around it.
void BM_TypedSize_TextToFloat(benchmark::State& state) {
    const std::u16string texts[] = {u"12,5", u"210", u"0,1", u"297,25", u" 1,5E2 ", u"0,0035"};
    std::size_t i = 0;
    for (auto _ : state) {
        auto value = kliche::textToFloat(texts[i++ % std::size(texts)], u',');
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(BM_SizeText_Own);
BENCHMARK(BM_SizeText_FromChars);
BENCHMARK(BM_LongText_Own);
BENCHMARK(BM_LongText_FromChars);
BENCHMARK(BM_TypedSize_TextToFloat);

} // namespace
