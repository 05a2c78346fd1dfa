/*
 * Turns the words of a command line, or the members of a batch order, into checked Options, and
 * builds the help from the same option table. The path has two steps: givenOptions collects names
 * and texts and refuses unknown or repeated ones, then parse checks each value and fills the
 * fields. A batch order skips the first step and hands parse a map of the same form. Every refusal
 * is thrown as a Stop, so the code after a refuse call can rely on the condition it tested.
 */
#include "quote/quote_options.h"

#include "prices/workbook_formats.h"
#include "quote/quote_tool.h"

#include <charconv>

namespace kliche::quotetool {

namespace {

// The usage lines wrap before this many characters.
constexpr std::size_t kUsageWidth = 88;
// The help lines of the options start in this column.
constexpr std::size_t kHelpColumn = 24;

const char* const kDescription =
    R"(Считает цену клише так, как ее покажет окно калькулятора: отмечает в окне
(без показа на экране) выбранные пункты в том порядке, в каком их может
отметить пользователь, вводит размер, отвечает на вопросы о количестве
и нажимает «Рассчитать».
)";

// The literal opens with a line break, which gives the blank line after the option list. The 65536
// bytes named in it have to agree with kMaxBatchLine of the batch code.
const char* const kOutputAndBatch = R"(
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

// Characters, not bytes: the help is aligned for a terminal.
std::size_t width(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "—", three bytes
    // long, adds 1.
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string replaced(std::string text, std::string_view mark, const std::string& by) {
    // Only the first occurrence is replaced, and a text without the mark comes back unchanged, so
    // each help line can be passed through all the replacements.
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
    return text;
}

// "--urgent weekdays|days-off", "[--holes N]": the option in a usage line.
std::string usage(const QuoteOption& option, bool bare) {
    std::string text(option.name);
    if (!option.placeholder.empty()) (text += ' ') += option.placeholder;
    // The first value follows a space and the others a bar. It is recognised by its address, so
    // the loop has to run over references.
    for (const OptionValue& value : option.values)
        (text += &value == &option.values.front() ? ' ' : '|') += value.text;
    return option.required || bare ? text : "[" + text + "]";
}

// The usage lines: the options of one order, wrapped, then a batch's.
std::string usageLines() {
    const std::string first = "Использование: kliche-quote";
    const std::string indent(9, ' ');
    std::string text = first;
    std::size_t column = width(first);
    for (const QuoteOption* option : kQuoteOptions) {
        if (option->place != Place::anyRun && option->place != Place::oneRun &&
            option->place != Place::order)
            continue;
        const std::string word = usage(*option, false);
        // The 1 is the space before the word. After the 27 characters of the opening, an option 60
        // wide still fits (27 + 1 + 60 = 88); one of 61 starts a new line and leaves column at 9 +
        // 61 = 70.
        if (column + 1 + width(word) > kUsageWidth) {
            text += "\n" + indent + word;
            column = indent.size() + width(word);
        } else {
            text += " " + word;
            column += 1 + width(word);
        }
    }
    // In the batch form the batch option itself stands without brackets, as this form depends on
    // it, while options for any run keep theirs unless required.
    text += "\n       kliche-quote";
    for (const QuoteOption* option : kQuoteOptions)
        if (option->place == Place::anyRun || option->place == Place::batch)
            text += " " + usage(*option, option->place == Place::batch);
    return text + " < ЗАКАЗЫ.jsonl\n";
}

// "  --holes N             сверление N отверстий…": an option's lines in the help.
std::string helpLines(const QuoteOption& option) {
    // Values without a meaning are left out of this list; the separator depends on what was
    // already added, so skipping the first value leaves no stray comma.
    std::string values;
    for (const OptionValue& value : option.values)
        if (!value.meaning.empty())
            ((values += values.empty() ? "" : ", ") += value.text) +=
                " — " + std::string(value.meaning);
    std::string help = replaced(std::string(option.help), "{values}", values);
    help = replaced(std::move(help), "{formats}", listedExtensions());
    help = replaced(std::move(help), "{fallback names}", listedFallbackNames());

    std::string text = "  " + std::string(option.name);
    if (!option.placeholder.empty()) (text += ' ') += option.placeholder;
    // A name too long for the column keeps two spaces before its help.
    const std::size_t used = width(text);
    // "  --holes N" is 11 wide and gets 13 spaces to reach column 24. At 22 the padding is exactly
    // 2; from 23 on the help simply starts further right.
    text += std::string(used + 2 <= kHelpColumn ? kHelpColumn - used : 2, ' ');
    // A line break inside the help text continues under the help column, not at the left edge.
    for (const char c : help)
        if (c == '\n')
            text += "\n" + std::string(kHelpColumn, ' ');
        else
            text += c;
    return text + "\n";
}

// A count as the dialogs' field takes it when typed: one or two digits ("7", "07", "99").
int parseCount(const QuoteOption& option, const std::string& value) {
    // Stays -1 unless the text passes the digit test, so one check below covers empty, overlong
    // and non-digit input. The test comes before from_chars because that would accept "-5" and
    // stop quietly after the 7 of "7a"; two digits also keep the result within 99.
    int n = -1;
    const bool digits = !value.empty() && value.size() <= 2 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (digits) std::from_chars(value.data(), value.data() + value.size(), n);
    if (n < 0)
        refuse(option, value,
               "окно принимает число от 0 до 99, одну или две цифры, как в поле количества");
    return n;
}

// The value given, if it is one of the option's.
std::string oneOf(const QuoteOption& option, const std::string& value) {
    // Gathered while searching, so it is complete exactly when no value matched and the refusal
    // needs it.
    std::string list;
    for (const OptionValue& allowed : option.values) {
        if (value == allowed.text) return value;
        (list += list.empty() ? "" : ", ") += allowed.text;
    }
    refuse(option, value, "допустимо " + list);
}

} // namespace

void refuse(const std::string& message) {
    // The other overloads end here. A batch catches the Stop for each line and writes its message
    // and status as that line's answer.
    throw Stop{kQuoteRefused, message};
}

void refuse(const QuoteOption& option, const std::string& why) {
    refuse(std::string(option.name) + ": " + why);
}

void refuse(const QuoteOption& option, std::string_view value, const std::string& why) {
    // The value is user input of any length, so it goes through excerpt before it is quoted back.
    refuse(named(option, excerpt(value)) + ": " + why);
}

// Cut at the end of a character, so that an option or a batch line of megabytes is not
// written back whole.
std::string excerpt(std::string_view text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) return std::string(text);
    std::size_t end = kShown;
    // text[end] is the first byte left out. If it continues a character, the cut moves back to
    // that character's start: a two-byte letter at bytes 59 and 60 is dropped whole and 59 bytes
    // remain.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "…";
}

std::string named(const QuoteOption& option, std::string_view value) {
    return std::string(option.name) + " " + std::string(value);
}

const QuoteOption* parsedOption(std::string_view name) {
    // Options that end the run are passed over, so both the command line and a batch order treat
    // them as unknown names here.
    for (const QuoteOption* option : kQuoteOptions)
        if (option->name == name && option->place != Place::endsRun) return option;
    return nullptr;
}

GivenOptions givenOptions(const std::vector<std::string>& args) {
    GivenOptions given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::size_t eq = arg.find('=');
        // Without "=" the position is npos and the whole argument is the name. Only the first "="
        // splits, so a value may contain further ones.
        const std::string name = arg.substr(0, eq);
        const QuoteOption* option = parsedOption(name);
        if (!arg.starts_with("--") || !option)
            refuse(excerpt(arg) + ": неизвестный параметр (см. kliche-quote --help)");
        // Has to follow the null check above, since the refusal dereferences option.
        if (given.count(name)) refuse(*option, "задан дважды");
        std::string value;
        if (option->takesValue()) {
            // "--size=" gives an empty value and does not reach for the next argument. Without
            // "=", the next argument is consumed whatever it looks like, even if it begins with
            // "--".
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                refuse(*option, "нужно значение");
        } else if (eq != std::string::npos) {
            refuse(*option, "параметр без значения");
        }
        // An option without a value is stored with an empty text; its presence in the map is what
        // parse looks at.
        given[name] = value;
    }
    return given;
}

Options parse(const GivenOptions& given) {
    const auto value = [&](const QuoteOption& option) -> std::optional<std::string> {
        const auto it = given.find(option.name);
        if (it == given.end()) return std::nullopt;
        return it->second;
    };
    // Has to come first: material, method, type and size are dereferenced below without a test, so
    // the table must keep them marked as required.
    for (const QuoteOption* option : kQuoteOptions)
        if (option->required && !value(*option))
            refuse(*option, "не задан (см. kliche-quote --help)");
    Options o;
    o.prices = value(kPrices);
    o.json = value(kJson).has_value();
    o.detailed = value(kDetailed).has_value();
    o.pdf = value(kPdf);
    o.material = oneOf(kMaterial, *value(kMaterial));
    o.method = oneOf(kMethod, *value(kMethod));
    o.type = oneOf(kPlateType, *value(kPlateType));
    if (auto thickness = value(kThickness)) {
        // A decimal comma becomes a point before the comparison, so "1,5" is looked up as "1.5"
        // among the listed values.
        for (char& c : *thickness)
            if (c == ',') c = '.';
        o.thickness = oneOf(kThickness, *thickness);
    }
    if (const auto source = value(kSource)) o.source = oneOf(kSource, *source);
    if (const auto urgent = value(kUrgent)) o.urgent = oneOf(kUrgent, *urgent);
    o.size = *value(kSize);
    // "10,0x15,0" gives "10,0" and "15,0". Without an x the height is empty and is refused below;
    // a second x lands in the height and fails its character test.
    const std::size_t x = o.size.find_first_of("xX");
    o.width = o.size.substr(0, x);
    o.height = x == std::string::npos ? "" : o.size.substr(x + 1);
    // Each side has one to four characters: "12,5" passes, "120,5" does not. The texts are kept as
    // typed, comma or point included.
    for (const std::string* side : {&o.width, &o.height})
        if (side->empty() || side->size() > 4 ||
            side->find_first_not_of("0123456789.,") != std::string::npos)
            refuse(kSize, o.size,
                   "нужны ширина и высота в см через x, как их набирают в полях: 12, 120 или "
                   "12,5");
    o.bevel = value(kBevel).has_value();
    o.milling = value(kMilling).has_value();
    o.deep = value(kDeep).has_value();
    // Counts that are not given leave their fields untouched, which keeps "not given" apart from a
    // typed 0 only as far as the defaults in Options do.
    if (const auto holes = value(kHoles)) o.holes = parseCount(kHoles, *holes);
    if (const auto count = value(kCounterMatrices))
        o.counterMatrices = parseCount(kCounterMatrices, *count);
    return o;
}

std::string helpText() {
    std::string text = usageLines() + "\n" + kDescription + "\n";
    // The help lists the options in table order, so a new table entry appears here and in the
    // usage lines without further changes.
    for (const QuoteOption* option : kQuoteOptions)
        text += helpLines(*option);
    return text + kOutputAndBatch;
}

} // namespace kliche::quotetool
