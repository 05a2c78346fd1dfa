#pragma once
// kliche-quote's options in one table: each option's name, the values it takes and its
// lines in the help. The parser, the help's usage lines and its list of options are made
// from it, and a test holds the README's and the manual pages' lists to it; a new option,
// or a new value of one, is added here and nowhere else by hand.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kliche::quotetool {

// One value of an option that takes one of a list, and its meaning in the help.
struct OptionValue {
    std::string_view text;    // as typed: "brass"
    std::string_view meaning; // "латунь"; empty for a value the help does not explain
};

// Where an option may be given.
enum class Place {
    anyRun,  // on every command line, a batch's too (the workbook)
    oneRun,  // on the command line of one order (its output), not with a batch
    batch,   // the batch itself
    order,   // the order: on the command line of one order, or in a line of a batch
    endsRun, // prints what it names and ends the run, wherever it stands
};

struct QuoteOption {
    std::string_view name;
    Place place;
    bool required = false; // the order cannot be priced without it
    // The value a user writes in, as the help names it ("ФАЙЛ", "N"); empty for an
    // option without a value and for one that takes one of `values`.
    std::string_view placeholder = {};
    std::span<const OptionValue> values = {};
    // The option's lines in the help, after its name; "{values}" stands for the values
    // with their meanings, "{formats}" and "{fallback names}" for the reader's lists.
    std::string_view help = {};

    bool takesValue() const { return !placeholder.empty() || !values.empty(); }
};

inline constexpr OptionValue kMaterials[] = {{"brass", "латунь"}, {"magnesium", "магний"}};
inline constexpr OptionValue kMethods[] = {{"engraving", "гравировка"}, {"etching", "травление"}};
inline constexpr OptionValue kPlateTypes[] = {
    {"stamping", "тиснение"}, {"blind", "блинт"}, {"congreve", "конгрев"}};
// Written with a point; a comma is read as one.
inline constexpr OptionValue kThicknesses[] = {{"7", ""}, {"6.35", ""}, {"5", ""},    {"4", ""},
                                               {"3", ""}, {"2", ""},    {"1.75", ""}, {"1", ""}};
inline constexpr OptionValue kSources[] = {{"file", "файл"}, {"film", "пленка"}};
inline constexpr OptionValue kUrgencies[] = {{"weekdays", "в будние"}, {"days-off", "в выходные"}};

inline constexpr QuoteOption kPrices{.name = "--prices",
                                     .place = Place::anyRun,
                                     .placeholder = "ФАЙЛ|ПАПКА",
                                     .help = "книга цен ({formats}) с любым именем\n"
                                             "или папка с книгой Price (или {fallback names});\n"
                                             "по умолчанию Price в текущей папке, как у окна"};
inline constexpr QuoteOption kJson{
    .name = "--json", .place = Place::oneRun, .help = "вывод для программ: один объект JSON"};
inline constexpr QuoteOption kDetailed{.name = "--detailed",
                                       .place = Place::oneRun,
                                       .help =
                                           "расчет с выкладками (площадь, минимальные стоимости,\n"
                                           "цены за см²), как «Копировать расчет с выкладками»"};
inline constexpr QuoteOption kPdf{.name = "--pdf",
                                  .place = Place::oneRun,
                                  .placeholder = "ФАЙЛ",
                                  .help =
                                      "еще и записать расчет для заказчика страницей A4 в PDF,\n"
                                      "как «Сохранить в PDF…» (экран для этого не нужен)"};
inline constexpr QuoteOption kBatch{.name = "--batch",
                                    .place = Place::batch,
                                    .help = "пакет заказов: по заказу в строке ввода (см. ниже)"};
inline constexpr QuoteOption kVersion{
    .name = "--version", .place = Place::endsRun, .help = "версия программы"};
inline constexpr QuoteOption kMaterial{.name = "--material",
                                       .place = Place::order,
                                       .required = true,
                                       .values = kMaterials,
                                       .help = "{values}"};
inline constexpr QuoteOption kMethod{.name = "--method",
                                     .place = Place::order,
                                     .required = true,
                                     .values = kMethods,
                                     .help = "{values}\n(латунь окно всегда гравирует)"};
inline constexpr QuoteOption kPlateType{.name = "--type",
                                        .place = Place::order,
                                        .required = true,
                                        .values = kPlateTypes,
                                        .help = "{values}"};
inline constexpr QuoteOption kThickness{.name = "--thickness",
                                        .place = Place::order,
                                        .values = kThicknesses,
                                        .help =
                                            "толщина пластины в мм; при травлении обязательна,\n"
                                            "при гравировке окно само ставит 7"};
inline constexpr QuoteOption kSource{.name = "--source",
                                     .place = Place::order,
                                     .values = kSources,
                                     .help = "{values}; при травлении обязателен,\n"
                                             "при гравировке окно само выбирает файл"};
inline constexpr QuoteOption kSize{.name = "--size",
                                   .place = Place::order,
                                   .required = true,
                                   .placeholder = "ШxВ",
                                   .help = "ширина и высота в см так, как их набирают в полях:\n"
                                           "12, 120 или 12,5 (точка вводится как запятая)"};
inline constexpr QuoteOption kBevel{
    .name = "--bevel", .place = Place::order, .help = "резка фасок (только травление)"};
inline constexpr QuoteOption kMilling{.name = "--milling",
                                      .place = Place::order,
                                      .help = "фрезерование полок по периметру (вместе с --bevel)"};
inline constexpr QuoteOption kHoles{.name = "--holes",
                                    .place = Place::order,
                                    .placeholder = "N",
                                    .help = "сверление N отверстий, 0–99 (только травление)"};
inline constexpr QuoteOption kCounterMatrices{
    .name = "--counter-matrices",
    .place = Place::order,
    .placeholder = "N",
    .help = "число контрматриц конгрева, 0–99 (по умолчанию 0)"};
inline constexpr QuoteOption kDeep{
    .name = "--deep", .place = Place::order, .help = "глубина травления (гравировки) 1,5–4 мм"};
inline constexpr QuoteOption kUrgent{.name = "--urgent",
                                     .place = Place::order,
                                     .values = kUrgencies,
                                     .help = "срочный заказ: {values}\n(только травление)"};

// Every option, in the order the usage and the help list them.
inline constexpr const QuoteOption* kQuoteOptions[] = {
    &kPrices,    &kJson,      &kDetailed, &kPdf,  &kBatch, &kVersion, &kMaterial, &kMethod,
    &kPlateType, &kThickness, &kSource,   &kSize, &kBevel, &kMilling, &kHoles,    &kCounterMatrices,
    &kDeep,      &kUrgent,
};

// Ask for the help, wherever they stand; not listed in it.
inline constexpr std::string_view kHelpNames[] = {"--help", "-h"};

// Ends the run with an exit status and a message.
struct Stop {
    int status;
    std::string message;
};

// Refuses the run with status 2: "--holes 100: why", or "--bevel: why" without a value.
[[noreturn]] void refuse(const std::string& message);
[[noreturn]] void refuse(const QuoteOption& option, const std::string& why);
[[noreturn]] void refuse(const QuoteOption& option, std::string_view value, const std::string& why);

// A value the tool refuses, as its message quotes it: at most its first 60 bytes.
std::string excerpt(std::string_view text);

// The option and its value as a message names them: "--urgent weekdays".
std::string named(const QuoteOption& option, std::string_view value);

// The options as given, by name ("--size" → "5x4"; "" for one without a value).
using GivenOptions = std::map<std::string, std::string, std::less<>>;

// The option of this name; none for a name the parser does not take.
const QuoteOption* parsedOption(std::string_view name);

// Reads the command line into options by name, refusing an unknown one, one given twice,
// one without its value and a value given to an option without one.
GivenOptions givenOptions(const std::vector<std::string>& args);

// One order, its values checked against the table.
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

Options parse(const GivenOptions& given);

// The whole of `kliche-quote --help`.
std::string helpText();

} // namespace kliche::quotetool
