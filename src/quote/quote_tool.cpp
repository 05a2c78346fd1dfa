#include "quote/quote_tool.h"

#include "convert/convert.h"
#include "convert/json_text.h"
#include "convert/path_text.h"
#include "convert/standard_output.h"
#include "convert/user_locale.h"
#include "cost/price_terms.h"
#include "cost/quote.h"
#include "kliche_config.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"
#include "quote/quote_pdf.h"
#include "windows/counter_matrix_dialog.h"
#include "windows/error_dialog.h"
#include "windows/hole_dialog.h"
#include "windows/order_window.h"

#include <cerrno>
#include <charconv>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace kliche {

namespace {

namespace fs = std::filesystem;

const char* const kHelp =
    R"(Использование: kliche-quote [--prices ФАЙЛ|ПАПКА] [--json] [--detailed] [--pdf ФАЙЛ]
         --material brass|magnesium --method engraving|etching
         --type stamping|blind|congreve [--thickness 7|6.35|5|4|3|2|1.75|1]
         [--source file|film] --size ШxВ [--bevel] [--milling] [--holes N]
         [--counter-matrices N] [--deep] [--urgent weekdays|days-off]
       kliche-quote [--prices ФАЙЛ|ПАПКА] --batch < ЗАКАЗЫ.jsonl

Считает цену клише так, как ее покажет окно калькулятора: отмечает в окне
(без показа на экране) выбранные пункты в том порядке, в каком их может
отметить пользователь, вводит размер, отвечает на вопросы о количестве
и нажимает «Рассчитать».

)";

// The workbook formats and fallback names come from the reader's own lists, as in
// `kliche --help`.
std::string pricesHelp() {
    return "  --prices ФАЙЛ|ПАПКА   книга цен (" + listedExtensions() +
           ") с любым именем\n"
           "                        или папка с книгой Price (или " +
           listedFallbackNames() +
           ");\n"
           "                        по умолчанию Price в текущей папке, как у окна\n";
}

const char* const kHelpOptions = R"(  --json                вывод для программ: один объект JSON
  --detailed            расчет с выкладками (площадь, минимальные стоимости,
                        цены за см²), как «Копировать расчет с выкладками»
  --pdf ФАЙЛ            еще и записать расчет для заказчика страницей A4 в PDF,
                        как «Сохранить в PDF…» (экран для этого не нужен)
  --batch               пакет заказов: по заказу в строке ввода (см. ниже)
  --version             версия программы
  --material            brass — латунь, magnesium — магний
  --method              engraving — гравировка, etching — травление
                        (латунь окно всегда гравирует)
  --type                stamping — тиснение, blind — блинт, congreve — конгрев
  --thickness           толщина пластины в мм; при травлении обязательна,
                        при гравировке окно само ставит 7
  --source              file — файл, film — пленка; при травлении обязателен,
                        при гравировке окно само выбирает файл
  --size ШxВ            ширина и высота в см так, как их набирают в полях:
                        12, 120 или 12,5 (точка вводится как запятая)
  --counter-matrices N  число контрматриц конгрева, 0–99 (по умолчанию 0)
  --holes N             сверление N отверстий, 0–99 (только травление)
  --bevel               резка фасок (только травление)
  --milling             фрезерование полок по периметру (вместе с --bevel)
  --deep                глубина травления (гравировки) 1,5–4 мм
  --urgent              срочный заказ: weekdays — в будние, days-off — в выходные
                        (только травление)

Вывод: расчет для заказчика, тот же, что копирует окно («Копировать расчет»):
дата, выбранные пункты, размер, количества, суммы по строкам и итог в рублях
с копейками, с разделителями из настроек языка и региона.
С --json: {"ticked": [подписи отмеченных пунктов], "width", "height" (тексты
полей размера), "counterMatrices", "holes" (числа, взятые в расчет), "terms"
(слагаемые цены: plate, counterMatrices, fileOutput, bevelCutting, deep,
urgentWeekdays, urgentDaysOff, holes, milling), "total" (итог без округления),
"text" (текст цены в окне, например "3756 руб."), "buildUp" (строки расчета),
"quote" (расчет с выкладками), "customerText" (расчет для заказчика),
"detailedText" (расчет с выкладками)}; при ошибке {"error": "сообщение"}.

С --batch книга цен читается один раз, а каждая строка ввода — заказ, объект
JSON с теми же именами, что у параметров, без «--» (здесь перенесен, во вводе
он занимает одну строку):
  {"material": "magnesium", "method": "etching", "type": "stamping",
   "thickness": 4, "source": "file", "size": "10,0x15,0", "bevel": true,
   "holes": 3, "urgent": "weekdays"}
Каждый заказ считается так, как его посчитало бы только что открытое окно.
На каждую строку выводится одна строка: объект, как с --json, или
{"error": "сообщение", "status": 1 или 2}; ошибка в строке (и строка,
которая не JSON) пакет не останавливает. Строка длиннее 65536 байт — не
заказ; ее ошибка приводит только начало строки.

Код выхода: 0 — цена посчитана (с --batch: пакет прочитан до конца); 1 — окно
отклонило размер (сообщение окна), книгу цен не удалось прочитать, PDF или
стандартный вывод не удалось записать; 2 — параметр, который окно не примет.

Пример:
  kliche-quote --material magnesium --method etching --type stamping \
    --thickness 4 --source file --size 10,0x15,0 --bevel --milling --holes 3 \
    --urgent weekdays
)";

// Ends the run with an exit status and a message.
struct Stop {
    int status;
    std::string message;
};

[[noreturn]] void refuse(const std::string& message) {
    throw Stop{kQuoteRefused, message};
}

// A value the tool refuses, as its message quotes it: at most its first 60 bytes, cut at
// the end of a character, so that an option or a batch line of megabytes is not written
// back whole.
std::string excerpt(std::string_view text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) return std::string(text);
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "…";
}

struct Options {
    std::optional<std::string> prices;
    bool json = false;
    bool detailed = false;
    std::optional<std::string> pdf;
    std::string material, method, type;
    std::optional<std::string> thickness, source, urgent;
    std::string size, width, height;
    bool bevel = false, milling = false, deep = false;
    std::optional<int> holes, counterMatrices;
};

// A count as the dialogs' field takes it when typed: one or two digits ("7", "07", "99").
int parseCount(const std::string& option, const std::string& value) {
    int n = -1;
    const bool digits = !value.empty() && value.size() <= 2 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (digits) std::from_chars(value.data(), value.data() + value.size(), n);
    if (n < 0)
        refuse(option + " " + excerpt(value) +
               ": окно принимает число от 0 до 99, одну или две цифры, как в поле количества");
    return n;
}

void requireOneOf(const std::string& option, const std::string& value,
                  std::initializer_list<const char*> allowed) {
    std::string list;
    for (const char* a : allowed) {
        if (value == a) return;
        list += (list.empty() ? "" : ", ") + std::string(a);
    }
    refuse(option + " " + excerpt(value) + ": допустимо " + list);
}

// Each option and whether it takes a value.
const std::map<std::string, bool>& knownOptions() {
    static const std::map<std::string, bool> known = {
        {"--prices", true},   {"--json", false},  {"--material", true},
        {"--method", true},   {"--type", true},   {"--thickness", true},
        {"--source", true},   {"--size", true},   {"--bevel", false},
        {"--milling", false}, {"--holes", true},  {"--counter-matrices", true},
        {"--deep", false},    {"--urgent", true}, {"--detailed", false},
        {"--pdf", true},      {"--batch", false},
    };
    return known;
}

// The options as given, by name ("--size" → "5x4"; "" for one without a value).
std::map<std::string, std::string> givenOptions(const std::vector<std::string>& args) {
    const std::map<std::string, bool>& known = knownOptions();
    std::map<std::string, std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto it = known.find(name);
        if (!arg.starts_with("--") || it == known.end())
            refuse(excerpt(arg) + ": неизвестный параметр (см. kliche-quote --help)");
        if (given.count(name)) refuse(name + ": задан дважды");
        std::string value;
        if (it->second) {
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                refuse(name + ": нужно значение");
        } else if (eq != std::string::npos) {
            refuse(name + ": параметр без значения");
        }
        given[name] = value;
    }
    return given;
}

Options parse(std::map<std::string, std::string> given) {
    Options o;
    auto has = [&](const char* name) { return given.count(name) > 0; };
    for (const char* required : {"--material", "--method", "--type", "--size"})
        if (!has(required)) refuse(std::string(required) + ": не задан (см. kliche-quote --help)");
    if (has("--prices")) o.prices = given["--prices"];
    o.json = has("--json");
    o.detailed = has("--detailed");
    if (has("--pdf")) o.pdf = given["--pdf"];
    o.material = given["--material"];
    requireOneOf("--material", o.material, {"brass", "magnesium"});
    o.method = given["--method"];
    requireOneOf("--method", o.method, {"engraving", "etching"});
    o.type = given["--type"];
    requireOneOf("--type", o.type, {"stamping", "blind", "congreve"});
    if (has("--thickness")) {
        std::string t = given["--thickness"];
        for (char& c : t)
            if (c == ',') c = '.';
        requireOneOf("--thickness", t, {"7", "6.35", "5", "4", "3", "2", "1.75", "1"});
        o.thickness = t;
    }
    if (has("--source")) {
        o.source = given["--source"];
        requireOneOf("--source", *o.source, {"file", "film"});
    }
    if (has("--urgent")) {
        o.urgent = given["--urgent"];
        requireOneOf("--urgent", *o.urgent, {"weekdays", "days-off"});
    }
    o.size = given["--size"];
    const std::size_t x = o.size.find_first_of("xX");
    o.width = o.size.substr(0, x);
    o.height = x == std::string::npos ? "" : o.size.substr(x + 1);
    for (const std::string* side : {&o.width, &o.height})
        if (side->empty() || side->size() > 4 ||
            side->find_first_not_of("0123456789.,") != std::string::npos)
            refuse(
                "--size " + excerpt(o.size) +
                ": нужны ширина и высота в см через x, как их набирают в полях: 12, 120 или 12,5");
    o.bevel = has("--bevel");
    o.milling = has("--milling");
    o.deep = has("--deep");
    if (has("--holes")) o.holes = parseCount("--holes", given["--holes"]);
    if (has("--counter-matrices"))
        o.counterMatrices = parseCount("--counter-matrices", given["--counter-matrices"]);
    return o;
}

// The user at the window: answers each dialog as it opens, notes every message.
class QuoteHost : public ui::Host {
public:
    void runModal(ui::Form& form) override {
        if (auto* error = dynamic_cast<TForm5*>(&form)) {
            rejection = error->Label1->caption();
            error->userClick(*error->BitBtn1);
        } else if (!answers.empty()) {
            auto answer = std::move(answers.front());
            answers.pop_front();
            answer(form);
        } else {
            unexpected = form.name();
        }
        if (form.isModal()) form.close();
    }
    void messageBox(const std::u16string& text, const std::u16string&, ui::MessageIcon) override {
        messages.push_back(text);
    }
    std::u16string clipboardText() override { return clipboard; }
    void setClipboardText(const std::u16string& text) override { clipboard = text; }

    // The next count dialog gets these digits, then a click on "ОК".
    void answerCount(int count) {
        answers.push_back([count](ui::Form& form) {
            auto& dialog = static_cast<CountDialog&>(form);
            // "ОК" at once leaves the dialog's "00", which stores 0.
            if (count > 0)
                for (const char c : std::to_string(count))
                    dialog.userChar(static_cast<char16_t>(c));
            dialog.userClick(*dialog.Button1);
        });
    }

    std::deque<std::function<void(ui::Form&)>> answers;
    std::vector<std::u16string> messages;
    std::optional<std::u16string> rejection; // the error dialog's message
    std::string unexpected;                  // a dialog nobody expected
    std::u16string clipboard;
};

// Works the window one user action at a time and stops at the first thing it refuses.
class Driver {
public:
    Driver(TForm1& f, QuoteHost& host) : f_(f), host_(host) {}

    // Whatever the window reported along the way ends the run.
    void settle() {
        if (!host_.messages.empty()) throw Stop{kQuoteRejected, toUtf8(host_.messages.front())};
        if (!host_.unexpected.empty())
            throw Stop{kQuoteRejected, "окно открыло неожиданный диалог " + host_.unexpected};
    }

    // Ticks a box as the user would. A box the window has ticked by itself is left as it
    // is; one it does not offer now refuses the option, for the reason given.
    void choose(ui::CheckBox& box, const std::string& option, const std::string& why) {
        if (box.checked()) return;
        if (!box.enabled()) refuse(option + ": " + why);
        f_.userClick(box);
        settle();
        if (!box.checked())
            throw Stop{kQuoteRejected,
                       option + ": окно не отметило «" + toUtf8(box.caption()) + "»"};
    }

    // Types a size into the field that has the focus; the field must take it as written.
    void typeSize(ui::Edit& field, const std::string& text, const std::string& size,
                  const char* which) {
        const std::string why = "--size " + size + ": " + which + " «" + text +
                                "» поле не принимает в таком виде; оно принимает 12, 120 или 12,5";
        for (const char c : text) {
            if (f_.focused() != &field) refuse(why);
            f_.userChar(static_cast<char16_t>(c));
            settle();
        }
        std::string typed = text;
        for (char& c : typed)
            if (c == '.') c = ',';
        if (field.text() != fromUtf8(typed)) refuse(why);
    }

    void click(ui::Control& control) {
        f_.userClick(control);
        settle();
    }

private:
    TForm1& f_;
    QuoteHost& host_;
};

ui::CheckBox& thicknessBox(TForm1& f, const std::string& t) {
    static const std::map<std::string, ui::CheckBox* TForm1::*> boxes = {
        {"7", &TForm1::CheckBox8},     {"6.35", &TForm1::CheckBox20}, {"5", &TForm1::CheckBox21},
        {"4", &TForm1::CheckBox9},     {"3", &TForm1::CheckBox10},    {"2", &TForm1::CheckBox11},
        {"1.75", &TForm1::CheckBox22}, {"1", &TForm1::CheckBox23},
    };
    return *(f.*boxes.at(t));
}

// The JSON object of a priced order, written onto the end of `out`: spread over lines for a
// reader, or on one line for a line of a batch's output.
void appendJson(std::string& out, const PricedOrder& q, bool oneLine) {
    const CostResult& r = q.result;
    const std::string_view next = oneLine ? ", " : ",\n  ";
    const auto name = [&](std::string_view key) {
        out += next;
        out += key;
    };
    const auto count = [&](unsigned value) {
        char buf[16];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    };
    const auto strings = [&](const auto& texts, const auto& text) {
        out += '[';
        bool first = true;
        for (const auto& t : texts) {
            if (!first) out += ", ";
            first = false;
            appendJsonString(out, text(t));
        }
        out += ']';
    };
    const QuoteTexts texts = quoteTexts(q);
    out += oneLine ? "{" : "{\n  ";
    out += "\"ticked\": ";
    strings(q.ticked, [](const ChosenOption& o) -> const std::u16string& { return o.caption; });
    name("\"width\": ");
    appendJsonString(out, q.widthText);
    name("\"height\": ");
    appendJsonString(out, q.heightText);
    name("\"counterMatrices\": ");
    count(r.Kol_KM);
    name("\"holes\": ");
    count(r.Kol_Otv);
    name("\"terms\": {");
    for (const PriceTerm& term : kPriceTerms) {
        if (&term != &kPriceTerms.front()) out += ", ";
        out += '"';
        out += term.jsonKey;
        out += "\": ";
        appendJsonNumber(out, r.*term.amount);
    }
    out += '}';
    name("\"total\": ");
    appendJsonNumber(out, r.Zena_pl);
    name("\"text\": ");
    appendJsonString(out, q.total);
    name("\"buildUp\": ");
    strings(texts.buildUp,
            [](const std::u16string& line) -> const std::u16string& { return line; });
    // The detailed quote is written twice ("quote" and "detailedText"): escaped once.
    const std::size_t detailedAt =
        out.size() + next.size() + std::string_view("\"quote\": ").size();
    name("\"quote\": ");
    appendJsonString(out, texts.detailed);
    const std::size_t detailedLength = out.size() - detailedAt;
    name("\"customerText\": ");
    appendJsonString(out, texts.customer);
    name("\"detailedText\": ");
    out.append(out, detailedAt, detailedLength);
    out += oneLine ? "}\n" : "\n}\n";
}

// What the window reads its prices with, and the user's separators.
struct Reading {
    char16_t decimalSeparator = u'.';
    char16_t groupSeparator = 0;
    PriceLoader loader;
};

// Reads the workbook named by --prices as the window reads it: a file whatever its name; a
// folder (or none: the current one) for its Price. The current folder is named relatively,
// as kliche-prices names it: its full path may be longer than the system takes in one name.
PriceLoader workbookLoader(const std::optional<std::string>& prices, char16_t decimalSeparator) {
    return [prices, decimalSeparator](PriceList& out, const std::function<void()>& read) {
        // A file is read whatever its name; a folder (or none: the current one) for its Price.
        // The current folder is named relatively, as kliche-prices names it: its full path
        // may be longer than the system takes in one name.
        // The report is the window's: where the reading stopped and what it found there.
        requireWholePriceList(loadPriceWorkbook(prices ? pathFromUtf8(*prices) : fs::path("."), out,
                                                decimalSeparator, read));
    };
}

// One order through a freshly opened window, as a user at the counter would enter it.
PricedOrder priceOrder(const Options& o, const Reading& reading) {
    QuoteHost host;
    ui::Application app(u"Kliche", host);
    Session session(app);
    session.decimalSeparator = reading.decimalSeparator;
    session.groupSeparator = reading.groupSeparator;
    session.priceLoader = reading.loader;
    TForm1& f = startUp(session);
    Driver user(f, host);
    user.settle(); // a workbook that could not be read

    const bool engraving = o.method == "engraving";
    const std::string method = "--method " + o.method, type = "--type " + o.type;

    user.choose(o.material == "brass" ? *f.CheckBox1 : *f.CheckBox2, "--material " + o.material,
                "окно не предлагает этот материал");
    user.choose(engraving ? *f.CheckBox3 : *f.CheckBox4, method,
                "латунь окно всегда гравирует (--method engraving)");
    // Under engraving the depth is offered with the plate types and withdrawn by
    // Congreve, so it is ticked first.
    if (o.deep && engraving)
        user.choose(*f.CheckBox17, "--deep", "окно сейчас не предлагает глубину");

    if (o.counterMatrices && o.type != "congreve")
        refuse("--counter-matrices: число контрматриц окно спрашивает только для --type congreve");
    ui::CheckBox& plateType = o.type == "congreve" ? *f.CheckBox5
                              : o.type == "blind"  ? *f.CheckBox7
                                                   : *f.CheckBox6;
    if (o.type == "congreve") host.answerCount(o.counterMatrices.value_or(0));
    user.choose(plateType, type, "окно сейчас не предлагает тип клише");

    if (o.thickness)
        user.choose(thicknessBox(f, *o.thickness), "--thickness " + *o.thickness,
                    "при гравировке окно само ставит толщину 7 мм");
    else if (!engraving)
        refuse("--thickness: при травлении толщину пластины нужно указать");
    if (o.source)
        user.choose(*o.source == "film" ? *f.CheckBox13 : *f.CheckBox12, "--source " + *o.source,
                    "при гравировке окно само выбирает исходное изображение «Файл»");
    else if (!engraving)
        refuse("--source: при травлении исходное изображение нужно указать");

    // The width goes into the field that the option flow has focused; a click into the
    // height field then offers the works and services of an etched plate.
    user.typeSize(*f.Edit1, o.width, o.size, "ширину");
    user.click(*f.Edit2);
    user.typeSize(*f.Edit2, o.height, o.size, "высоту");

    const std::string etchingOnly = "окно предлагает это только при травлении";
    if (o.bevel) user.choose(*f.CheckBox14, "--bevel", etchingOnly);
    if (o.milling) {
        if (!o.bevel)
            refuse(
                "--milling: фрезерование полок окно предлагает только после резки фасок (--bevel)");
        user.choose(*f.CheckBox15, "--milling", etchingOnly);
    }
    if (o.holes) {
        if (!f.CheckBox16->enabled()) refuse("--holes: сверление отверстий " + etchingOnly);
        host.answerCount(*o.holes);
        user.choose(*f.CheckBox16, "--holes", etchingOnly);
    }
    if (o.deep && !engraving)
        user.choose(*f.CheckBox17, "--deep", "окно сейчас не предлагает глубину");
    if (o.urgent)
        user.choose(*o.urgent == "weekdays" ? *f.CheckBox18 : *f.CheckBox19,
                    "--urgent " + *o.urgent, etchingOnly);

    if (!f.Button1->enabled()) throw Stop{kQuoteRejected, "кнопка «Рассчитать» недоступна"};
    f.userClick(*f.Button1);
    if (host.rejection) throw Stop{kQuoteRejected, toUtf8(*host.rejection)};
    user.settle();
    if (!f.Label8->visible() || !f.quote) throw Stop{kQuoteRejected, "окно не показало цену"};
    return std::move(*f.quote); // the window closes with this order
}

Reading userReading(const std::optional<std::string>& prices) {
    Reading reading;
    reading.decimalSeparator = userDecimalSeparator();
    reading.groupSeparator = userGroupSeparator();
    reading.loader = workbookLoader(prices, reading.decimalSeparator);
    return reading;
}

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

// An order of a batch line as the options of one run: {"size": "5x4", "bevel": true,
// "holes": 3} is --size 5x4 --bevel --holes 3; false and null leave an option out.
std::map<std::string, std::string> lineOptions(const FlatJsonObject& order) {
    std::map<std::string, std::string> given;
    for (const auto& [name, value] : order.members) {
        const std::string option = "--" + name;
        const auto known = knownOptions().find(option);
        if (known == knownOptions().end())
            refuse(excerpt(name) +
                   ": неизвестное имя (имена — параметры без «--», см. kliche-quote --help)");
        if (name == "prices" || name == "batch" || name == "json" || name == "pdf" ||
            name == "detailed")
            refuse(name + ": задается для всего пакета в командной строке, не в заказе");
        using Kind = JsonScalar::Kind;
        if (known->second) {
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

// The workbook is read once, by a first window; each order is then priced by a fresh
// window on the prices read, so that no tariff of one order reaches the next. The answers
// stop at the first that cannot be written (`outputError` gets the system's error number):
// a reader that has gone does not have the rest of the batch priced for nobody.
int batch(const std::map<std::string, std::string>& given, std::istream& in, std::ostream& out,
          int& outputError) {
    for (const auto& option : given)
        if (option.first != "--batch" && option.first != "--prices")
            refuse(option.first + ": с --batch заказы читаются из строк ввода, в командной "
                                  "строке задается только --prices");
    const auto prices = given.find("--prices");
    Reading reading = userReading(
        prices == given.end() ? std::nullopt : std::optional<std::string>(prices->second));
    PriceList read;
    std::optional<std::string> workbookFailure;
    {
        QuoteHost host;
        ui::Application app(u"Kliche", host);
        Session session(app);
        session.decimalSeparator = reading.decimalSeparator;
        session.priceLoader = [&](PriceList& out, const std::function<void()>& sizeTextsRead) {
            reading.loader(out, sizeTextsRead);
            read = out;
        };
        startUp(session);
        if (!host.messages.empty()) workbookFailure = toUtf8(host.messages.front());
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
        if (a == "--help" || a == "-h") {
            put(kHelp + pricesHelp() + kHelpOptions);
            return flushed(kQuoteOk);
        } else if (a == "--version") {
            put(std::string("kliche-quote ") + version + "\n");
            return flushed(kQuoteOk);
        }
    bool json = false, batched = false;
    for (const std::string& a : args) {
        json = json || a == "--json";
        batched = batched || a == "--batch";
    }
    int status = kQuoteOk;
    try {
        const std::map<std::string, std::string> given = givenOptions(args);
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
