// A whole order, click to result, through the calculator's windows on the widget layer
// (no Qt): start the order window, choose brass and foil stamping, type 5,0 and 4,0,
// press "Рассчитать" and read the result label. Each iteration is a fresh start.

#include "convert/convert.h"
#include "prices/price_loader.h"
#include "windows/order_window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kliche;

// Closes every modal window at once and keeps message boxes; the order benchmarked here
// opens neither, so anything recorded means the run went wrong.
class BenchHost : public ui::Host {
public:
    void runModal(ui::Form& form) override {
        unexpected.push_back("modal window " + form.name());
        form.close();
    }
    void messageBox(const std::u16string&, const std::u16string&, ui::MessageIcon) override {
        unexpected.push_back("message box");
    }
    std::vector<std::string> unexpected;
};

const std::filesystem::path samplePath{KLICHE_SAMPLE_PRICE};

const PriceList& samplePrices() {
    static const PriceList prices = [] {
        PriceList p;
        loadPrices(samplePath, p, u',', {});
        return p;
    }();
    return prices;
}

// The sample's prices, read before the first order and then handed over from memory.
PriceLoader preloaded() {
    return [](PriceList& out, const std::function<void()>& sizeTextsRead) {
        static const PriceLoader fromMemory = pricesInMemory(samplePrices());
        fromMemory(out, sizeTextsRead);
    };
}

// Reads the sample workbook during start-up, as the program does with its Price file.
PriceLoader fromSample() {
    return [](PriceList& out, const std::function<void()>& sizeTextsRead) {
        loadPrices(samplePath, out, u',', sizeTextsRead);
    };
}

void type(ui::Form& form, std::u16string_view keys) {
    for (const char16_t ch : keys)
        form.userChar(ch);
}

// One order from start to result; returns the result label's text.
std::u16string brassFoilOrder(BenchHost& host, const PriceLoader& loader) {
    ui::Application app(u"Kliche", host);
    Session session(app);
    session.decimalSeparator = u',';
    session.priceLoader = loader;
    TForm1& f = startUp(session);
    f.userClick(*f.CheckBox1); // "Латунь"
    f.userClick(*f.CheckBox6); // "Тиснение"
    type(f, u"5,0");           // the width; the filter moves on to the height by itself
    type(f, u"4,0");
    f.userClick(*f.Button1); // "Рассчитать"
    return f.Label8->visible() ? f.Label8->caption() : std::u16string();
}

void wholeOrder(benchmark::State& state, PriceLoader loader) {
    BenchHost host;
    // One checked run first: a benchmark of an order that went wrong would mean nothing.
    const std::u16string shown = brassFoilOrder(host, loader);
    if (shown.empty() || !host.unexpected.empty()) {
        state.SkipWithError(
            ("the order did not reach its result" +
             (host.unexpected.empty() ? std::string() : ": " + host.unexpected.front()))
                .c_str());
        return;
    }
    for (auto _ : state) {
        std::u16string text = brassFoilOrder(host, loader);
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("Label8 \"" + toUtf8(shown) + "\"");
}

} // namespace

BENCHMARK_CAPTURE(wholeOrder, prices_in_memory, preloaded())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(wholeOrder, reading_sample_workbook, fromSample())->Unit(benchmark::kMicrosecond);
