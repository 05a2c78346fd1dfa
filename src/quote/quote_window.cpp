#include "quote/quote_window.h"

#include "convert/convert.h"
#include "convert/path_text.h"
#include "convert/user_locale.h"
#include "prices/price_loader.h"
#include "quote/quote_tool.h"
#include "windows/count_dialog.h"
#include "windows/error_dialog.h"

#include <filesystem>
#include <iterator>

namespace kliche::quotetool {

namespace {

namespace fs = std::filesystem;

// Reads the workbook named by --prices as the window reads it: a file whatever its name; a
// folder (or none: the current one) for its Price. The current folder is named relatively,
// as kliche-prices names it: its full path may be longer than the system takes in one name.
PriceLoader workbookLoader(const std::optional<std::string>& prices, char16_t decimalSeparator) {
    return [prices, decimalSeparator](PriceList& out, const std::function<void()>& read) {
        // The report is the window's: where the reading stopped and what it found there.
        requireWholePriceList(loadPriceWorkbook(prices ? pathFromUtf8(*prices) : fs::path("."), out,
                                                decimalSeparator, read));
    };
}

Session& readingWith(Session& session, const Reading& reading) {
    session.decimalSeparator = reading.decimalSeparator;
    session.groupSeparator = reading.groupSeparator;
    session.priceLoader = reading.loader;
    return session;
}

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
        const std::string why = named(kSize, size) + ": " + which + " «" + text +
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

// The box each value of an option ticks, in the order of the option's values.
constexpr int kMaterialBoxes[] = {kBrass, kMagnesium};
constexpr int kMethodBoxes[] = {kEngraving, kEtching};
constexpr int kPlateTypeBoxes[] = {kFoil, kBlind, kCongreve};
constexpr int kThicknessBoxes[] = {k7mm, k6_35mm, k5mm, k4mm, k3mm, k2mm, k1_75mm, k1mm};
constexpr int kSourceBoxes[] = {kFile, kFilm};
constexpr int kUrgencyBoxes[] = {kUrgentWeekdays, kUrgentDaysOff};
// The boxes of the options that share a name with one (--milling, --holes, --deep).
constexpr int kMillingBox = kliche::kMilling;
constexpr int kHolesBox = kliche::kHoles;
constexpr int kDeepBox = kliche::kDeep;
static_assert(std::size(kMaterialBoxes) == std::size(kMaterials));
static_assert(std::size(kMethodBoxes) == std::size(kMethods));
static_assert(std::size(kPlateTypeBoxes) == std::size(kPlateTypes));
static_assert(std::size(kThicknessBoxes) == std::size(kThicknesses));
static_assert(std::size(kSourceBoxes) == std::size(kSources));
static_assert(std::size(kUrgencyBoxes) == std::size(kUrgencies));

// The box that a value of the option ticks (the value is one of the option's: parse()
// took no other).
template <std::size_t N>
ui::CheckBox& boxOf(TForm1& f, const QuoteOption& option, const int (&boxes)[N],
                    const std::string& value) {
    std::size_t i = 0;
    while (i + 1 < N && option.values[i].text != value)
        ++i;
    return f.optionBox(boxes[i]);
}

} // namespace

Reading userReading(const std::optional<std::string>& prices) {
    Reading reading;
    reading.decimalSeparator = userDecimalSeparator();
    reading.groupSeparator = userGroupSeparator();
    reading.loader = workbookLoader(prices, reading.decimalSeparator);
    return reading;
}

void QuoteHost::runModal(ui::Form& form) {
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

void QuoteHost::answerCount(int count) {
    answers.push_back([count](ui::Form& form) {
        auto& dialog = static_cast<CountDialog&>(form);
        // "ОК" at once leaves the dialog's "00", which stores 0.
        if (count > 0)
            for (const char c : std::to_string(count))
                dialog.userChar(static_cast<char16_t>(c));
        dialog.userClick(*dialog.Button1);
    });
}

QuoteWindow::QuoteWindow(const Reading& reading) : form(startUp(readingWith(session, reading))) {}

PricedOrder priceOrder(const Options& o, const Reading& reading) {
    QuoteWindow window(reading);
    TForm1& f = window.form;
    QuoteHost& host = window.host;
    Driver user(f, host);
    user.settle(); // a workbook that could not be read

    ui::CheckBox& method = boxOf(f, kMethod, kMethodBoxes, o.method);
    ui::CheckBox& plateType = boxOf(f, kPlateType, kPlateTypeBoxes, o.type);
    const bool engraving = &method == &f.optionBox(kEngraving);
    const bool congreve = &plateType == &f.optionBox(kCongreve);

    user.choose(boxOf(f, kMaterial, kMaterialBoxes, o.material), named(kMaterial, o.material),
                "окно не предлагает этот материал");
    user.choose(method, named(kMethod, o.method),
                "латунь окно всегда гравирует (--method engraving)");
    // Under engraving the depth is offered with the plate types and withdrawn by
    // Congreve, so it is ticked first.
    if (o.deep && engraving)
        user.choose(f.optionBox(kDeepBox), std::string(kDeep.name),
                    "окно сейчас не предлагает глубину");

    if (o.counterMatrices && !congreve)
        refuse(kCounterMatrices, "число контрматриц окно спрашивает только для --type congreve");
    if (congreve) host.answerCount(o.counterMatrices.value_or(0));
    user.choose(plateType, named(kPlateType, o.type), "окно сейчас не предлагает тип клише");

    if (o.thickness)
        user.choose(boxOf(f, kThickness, kThicknessBoxes, *o.thickness),
                    named(kThickness, *o.thickness),
                    "при гравировке окно само ставит толщину 7 мм");
    else if (!engraving)
        refuse(kThickness, "при травлении толщину пластины нужно указать");
    if (o.source)
        user.choose(boxOf(f, kSource, kSourceBoxes, *o.source), named(kSource, *o.source),
                    "при гравировке окно само выбирает исходное изображение «Файл»");
    else if (!engraving)
        refuse(kSource, "при травлении исходное изображение нужно указать");

    // The width goes into the field that the option flow has focused; a click into the
    // height field then offers the works and services of an etched plate.
    user.typeSize(*f.Edit1, o.width, o.size, "ширину");
    user.click(*f.Edit2);
    user.typeSize(*f.Edit2, o.height, o.size, "высоту");

    const std::string etchingOnly = "окно предлагает это только при травлении";
    if (o.bevel) user.choose(f.optionBox(kBevelCutting), std::string(kBevel.name), etchingOnly);
    if (o.milling) {
        if (!o.bevel)
            refuse(kMilling,
                   "фрезерование полок окно предлагает только после резки фасок (--bevel)");
        user.choose(f.optionBox(kMillingBox), std::string(kMilling.name), etchingOnly);
    }
    if (o.holes) {
        if (!f.optionBox(kHolesBox).enabled()) refuse(kHoles, "сверление отверстий " + etchingOnly);
        host.answerCount(*o.holes);
        user.choose(f.optionBox(kHolesBox), std::string(kHoles.name), etchingOnly);
    }
    if (o.deep && !engraving)
        user.choose(f.optionBox(kDeepBox), std::string(kDeep.name),
                    "окно сейчас не предлагает глубину");
    if (o.urgent)
        user.choose(boxOf(f, kUrgent, kUrgencyBoxes, *o.urgent), named(kUrgent, *o.urgent),
                    etchingOnly);

    if (!f.Button1->enabled()) throw Stop{kQuoteRejected, "кнопка «Рассчитать» недоступна"};
    f.userClick(*f.Button1);
    if (host.rejection) throw Stop{kQuoteRejected, toUtf8(*host.rejection)};
    user.settle();
    if (!f.Label8->visible() || !f.quote) throw Stop{kQuoteRejected, "окно не показало цену"};
    return std::move(*f.quote); // the window closes with this order
}

} // namespace kliche::quotetool
