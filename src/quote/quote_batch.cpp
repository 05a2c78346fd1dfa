#include "quote/quote_batch.h"

#include "convert/convert.h"
#include "convert/json_text.h"
#include "quote/quote_json.h"
#include "quote/quote_tool.h"
#include "quote/quote_window.h"

#include <cerrno>
#include <limits>
#include <vector>

namespace kliche::quotetool {

namespace {

// An order of a batch line as the options of one run: {"size": "5x4", "bevel": true,
// "holes": 3} is --size 5x4 --bevel --holes 3; false and null leave an option out.
GivenOptions lineOptions(const FlatJsonObject& order) {
    GivenOptions given;
    for (const auto& [name, value] : order.members) {
        const std::string option = "--" + name;
        const QuoteOption* known = parsedOption(option);
        if (!known)
            refuse(excerpt(name) +
                   ": неизвестное имя (имена — параметры без «--», см. kliche-quote --help)");
        if (known->place != Place::order)
            refuse(name + ": задается для всего пакета в командной строке, не в заказе");
        using Kind = JsonScalar::Kind;
        if (known->takesValue()) {
            if (value.kind == Kind::Null) continue;
            if (value.kind != Kind::String && value.kind != Kind::Number)
                refuse(name + ": нужна строка или число");
            given[option] = value.text;
        } else {
            if (value.kind == Kind::Null || (value.kind == Kind::Boolean && !value.boolean))
                continue;
            if (value.kind != Kind::Boolean) refuse(name + ": нужно true или false");
            given[option] = "";
        }
    }
    return given;
}

// The longest line of a batch that is read as an order. An order with every option and
// long values is a few hundred bytes; a longer line is no order, and is skipped to its end
// without being kept, so that a line of any length costs neither memory nor time.
constexpr std::size_t kMaxBatchLine = 64 * 1024;

// Reads a batch's input line by line, each into a buffer of kMaxBatchLine bytes.
class BatchLines {
public:
    explicit BatchLines(std::istream& in) : in_(in), buffer_(kMaxBatchLine + 1) {}

    // The next line into `line`, without its line end; false at the end of the input. A
    // line longer than kMaxBatchLine gives its first kMaxBatchLine bytes and `tooLong`.
    bool next(std::string& line, bool& tooLong) {
        in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto got = static_cast<std::size_t>(in_.gcount());
        tooLong = in_.fail() && !in_.eof() && got == kMaxBatchLine;
        if (tooLong) {
            // The buffer filled before the line ended: the rest is skipped, not kept.
            in_.clear();
            in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            line.assign(buffer_.data(), got);
            return true;
        }
        if (got == 0) return false; // the end of the input, or it could not be read
        // The count includes the line end taken out, unless the input ended first.
        line.assign(buffer_.data(), in_.eof() ? got : got - 1);
        return true;
    }

private:
    std::istream& in_;
    std::vector<char> buffer_;
};

} // namespace

// The workbook is read once, by a first window; each order is then priced by a fresh
// window on the prices read, so that no tariff of one order reaches the next.
int batch(const GivenOptions& given, std::istream& in, std::ostream& out, int& outputError) {
    for (const auto& [name, value] : given)
        if (const Place place = parsedOption(name)->place;
            place != Place::batch && place != Place::anyRun)
            refuse(name + ": с --batch заказы читаются из строк ввода, в командной "
                          "строке задается только --prices");
    const auto prices = given.find(kPrices.name);
    Reading reading = userReading(
        prices == given.end() ? std::nullopt : std::optional<std::string>(prices->second));
    PriceList read;
    std::optional<std::string> workbookFailure;
    {
        Reading first = reading;
        first.loader = [&](PriceList& list, const std::function<void()>& sizeTextsRead) {
            reading.loader(list, sizeTextsRead);
            read = list;
        };
        const QuoteWindow window(first);
        if (!window.host.messages.empty()) workbookFailure = toUtf8(window.host.messages.front());
    }
    reading.loader = pricesInMemory(read);

    // The answers are gathered and written some at a time: one write an answer costs more
    // than pricing the order.
    std::string answers;
    answers.reserve(1 << 17);
    const auto flush = [&] {
        errno = 0;
        out << answers;
        out.flush();
        outputError = errno;
        answers.clear();
        return out.good();
    };
    const auto error = [&](std::string_view message, int status) {
        answers += "{\"error\": ";
        appendJsonString(answers, message);
        answers += ", \"status\": ";
        answers += std::to_string(status);
        answers += "}\n";
    };
    std::string line;
    bool tooLong = false;
    BatchLines lines(in);
    while (lines.next(line, tooLong)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            if (tooLong)
                refuse("строка длиннее " + std::to_string(kMaxBatchLine) +
                       " байт, заказ так не пишется; ее начало: " + excerpt(line));
            const FlatJsonObject order = parseFlatJsonObject(line);
            if (!order.error.empty()) refuse(order.error);
            const Options o = parse(lineOptions(order));
            if (workbookFailure) throw Stop{kQuoteRejected, *workbookFailure};
            appendJson(answers, priceOrder(o, reading), true);
        } catch (const Stop& stop) {
            error(stop.message, stop.status);
        } catch (const std::exception& e) {
            error(e.what(), kQuoteRejected);
        }
        if (answers.size() >= 1 << 16 && !flush()) return kQuoteRejected;
    }
    return flush() ? kQuoteOk : kQuoteRejected;
}

} // namespace kliche::quotetool
