#include "quote/quote_tool.h"

#include "convert/convert.h"
#include "convert/json_text.h"
#include "convert/standard_output.h"
#include "cost/quote.h"
#include "kliche_config.h"
#include "quote/quote_batch.h"
#include "quote/quote_json.h"
#include "quote/quote_options.h"
#include "quote/quote_pdf.h"
#include "quote/quote_window.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

namespace kliche {

namespace {

using namespace quotetool;

// The output of one run: the quote, or with --json its object.
std::string quote(const Options& o) {
    const PricedOrder q = priceOrder(o, userReading(o.prices));
    // The page first: a run whose PDF could not be written prints its error alone (with
    // --json one object, the error), not a quote followed by the error.
    if (o.pdf) {
        const std::string failure = writeQuotePdf(q, *o.pdf);
        if (!failure.empty()) throw Stop{kQuoteRejected, failure};
    }
    if (!o.json) return toUtf8(o.detailed ? detailedQuoteText(q) : customerQuoteText(q));
    std::string json;
    appendJson(json, q, false);
    return json;
}

// The window's messages may break lines ("Превышен максимальный\n\r   размер…"); an
// error line on a terminal keeps them on one.
std::string oneLine(const std::string& message) {
    std::string out;
    bool blank = false;
    for (const char c : message) {
        if (c == '\n' || c == '\r' || c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

int runQuoteTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    // What the run writes, each write flushed and checked; the error number is taken at
    // the write that fails, before anything else runs.
    int outputError = 0;
    const auto put = [&](std::string_view text) {
        errno = 0;
        out << text;
        out.flush();
        if (!out.good() && outputError == 0) outputError = errno;
    };
    // A quote or an answer that did not reach its reader fails the run, whatever was
    // priced: a full disk, a device that takes nothing, a pipe whose reader has gone.
    const auto flushed = [&](int status) {
        if (out.good()) return status;
        err << "kliche-quote: стандартный вывод не записать: " << outputFailureReason(outputError)
            << "\n";
        return status == kQuoteOk ? kQuoteRejected : status;
    };
    for (const std::string& a : args)
        if (std::find(std::begin(kHelpNames), std::end(kHelpNames), a) != std::end(kHelpNames)) {
            put(helpText());
            return flushed(kQuoteOk);
        } else if (a == kVersion.name) {
            put(std::string("kliche-quote ") + version + "\n");
            return flushed(kQuoteOk);
        }
    bool json = false, batched = false;
    for (const std::string& a : args) {
        json = json || a == kJson.name;
        batched = batched || a == kBatch.name;
    }
    int status = kQuoteOk;
    try {
        const GivenOptions given = givenOptions(args);
        if (batched)
            status = batch(given, in, out, outputError);
        else
            put(quote(parse(given)));
    } catch (const Stop& stop) {
        if (json)
            put("{\"error\": " + jsonString(stop.message) + "}\n");
        else
            err << "kliche-quote: " << oneLine(stop.message) << "\n";
        status = stop.status;
    } catch (const std::exception& e) {
        // Nothing else is expected to escape; report it rather than abort.
        if (json)
            put("{\"error\": " + jsonString(e.what()) + "}\n");
        else
            err << "kliche-quote: " << e.what() << "\n";
        status = kQuoteRejected;
    }
    return flushed(status);
}

} // namespace kliche
