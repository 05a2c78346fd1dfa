// A random user at the order window: long seeded sequences of clicks (on enabled and
// disabled controls alike), keystrokes, pastes, Tab and Enter, "Рассчитать" and
// "Сброс", with every dialog that opens answered at random and then closed. After
// every action the window must keep the rules that hold whatever the user does:
//
//  * the error report shows nothing but the conversion failure of a size text that
//    "Рассчитать" read ("'…' is not a valid floating point value."), and only when
//    that text really does not convert;
//  * every press of "Рассчитать" ends as its sizes decide: a conversion report, the
//    zero-size or oversize error dialog (and the user sent back to the right field),
//    or the price of exactly the boxes ticked, the sizes read and the counts and
//    tariff held before the press, with every box from the thickness group on locked;
//  * "Сброс" leaves the start state, unless the click on it was discarded because a
//    size field's exit handler kept the focus;
//  * the result label never shows or changes without a calculation; the counts stay
//    within 0–99; the focus never rests on a control that cannot hold it.
//
// A failure prints the run's seed and the shortest action list found that still
// fails the same rule, replayed from a fresh window each time it is shrunk.
//
// Environment:
//   KLICHE_RANDOM_ACTIONS=N   run N actions in total instead of 1,000,000
//   KLICHE_RANDOM_SEED=S      run only the run with seed S and print its actions
//   e.g. KLICHE_RANDOM_ACTIONS=20000000 ./windows_tests --gtest_filter='RandomUser*'

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "cost/cost.h"
#include "cost/quote.h"
#include "windows/size_text.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kliche {
namespace {

using ui::CheckState;
using ui::Key;

// ---------------------------------------------------------------------------
// Actions

enum class Act : std::uint8_t {
    // main window
    Click, // arg: target (CheckBox1…23, Edit1, Edit2, Button1, Button2), arg2: caret for an edit
    PressAway, // mouse pressed on the target and released outside it
    Type,      // arg: index into kChars
    Press,     // arg: index into kKeys, arg2: shift
    Paste,     // arg: index into kPastes
    // count dialogs (counter-matrices, holes)
    CountClickEdit,
    CountClickOk,
    CountType,
    CountPress,
    CountPaste,
    // error dialog
    ErrorClickOk,
    ErrorPress,
    ErrorType,
};

struct Action {
    Act act;
    std::uint8_t arg = 0;
    std::uint8_t arg2 = 0;
};

bool isCountAction(Act a) {
    return a >= Act::CountClickEdit && a <= Act::CountPaste;
}
bool isErrorAction(Act a) {
    return a >= Act::ErrorClickOk && a <= Act::ErrorType;
}
bool isMainAction(Act a) {
    return a <= Act::Paste;
}

// The targets after the option boxes (numbered from 0 for CheckBox1).
constexpr int kEdit1 = kOptionBoxCount, kEdit2 = kEdit1 + 1, kButton1 = kEdit1 + 2,
              kButton2 = kEdit1 + 3;
constexpr int kTargets = kButton2 + 1; // CheckBox1…23, Edit1, Edit2, Button1, Button2
constexpr int kNoCaret = 5;

const std::u16string kChars = u"0123456789,.aeEZ- \bжФ";
constexpr int kFirstNonDigit = 10;
constexpr int kComma = 10, kPeriod = 11, kBackspace = 18;

const Key kKeys[] = {Key::Tab,  Key::BackTab, Key::Enter, Key::Escape, Key::Delete,
                     Key::Left, Key::Right,   Key::Home,  Key::End};
constexpr int kKeyCount = 9;
const char* const kKeyNames[] = {"Tab",  "Shift+Tab", "Enter", "Esc", "Delete",
                                 "Left", "Right",     "Home",  "End"};

const std::u16string kPastes[] = {u"",     u"5",   u"12",  u"1,5", u",",    u" ",    u" 7",
                                  u"-5",   u"$F",  u"ab",  u"07",  u"99",   u"1e3",  u"12,5",
                                  u"00,0", u"3,",  u"-,",  u"x",   u"Ж",    u"0",    u"45,5",
                                  u"60",   u"1.5", u" 1 ", u"+3",  u"35,5", u"2,25", u"0,0"};
constexpr int kPasteCount = static_cast<int>(std::size(kPastes));

const std::u16string kZeroSize = u"Ноль - не размер клише!!!";
const std::u16string kTooLarge = u"Превышен максимальный\n\r          размер клише!!!";
const std::u16string kEnterNumber = u"Введите число";

std::string quoted(const std::u16string& s) {
    std::string out = "\"";
    for (char16_t c : s) {
        if (c == 8)
            out += "\\b";
        else if (c == u'\n')
            out += "\\n";
        else if (c == u'\r')
            out += "\\r";
        else if (c == u'"')
            out += "\\\"";
        else
            out += toUtf8(std::u16string(1, c));
    }
    return out + "\"";
}

std::string charName(char16_t c) {
    if (c == 8) return "Backspace";
    return "'" + toUtf8(std::u16string(1, c)) + "'";
}

std::string targetName(int t) {
    if (t < kEdit1) return "CheckBox" + std::to_string(t + 1);
    static const char* const names[] = {"Edit1", "Edit2", "Button1 (Рассчитать)",
                                        "Button2 (Сброс)"};
    return names[t - kEdit1];
}

std::string describe(const Action& a) {
    const std::string shift = a.arg2 ? "Shift+" : "";
    const std::string caret = a.arg2 == kNoCaret ? "" : " at caret " + std::to_string(a.arg2);
    switch (a.act) {
    case Act::Click:
        return "click " + targetName(a.arg) + (a.arg == kEdit1 || a.arg == kEdit2 ? caret : "");
    case Act::PressAway:
        return "press " + targetName(a.arg) + ", release outside it";
    case Act::Type:
        return "type " + charName(kChars[a.arg]);
    case Act::Press:
        return "key " + (a.arg < 2 ? std::string() : shift) + kKeyNames[a.arg];
    case Act::Paste:
        return "paste " + quoted(kPastes[a.arg]);
    case Act::CountClickEdit:
        return "click Edit1" + caret;
    case Act::CountClickOk:
        return "click ОК";
    case Act::CountType:
        return "type " + charName(kChars[a.arg]);
    case Act::CountPress:
        return "key " + (a.arg < 2 ? std::string() : shift) + kKeyNames[a.arg];
    case Act::CountPaste:
        return "paste " + quoted(kPastes[a.arg]);
    case Act::ErrorClickOk:
        return "click OK";
    case Act::ErrorPress:
        return std::string("key ") + kKeyNames[a.arg];
    case Act::ErrorType:
        return "type " + charName(kChars[a.arg]);
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Randomness: splitmix64, the same numbers on every platform and library.

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

std::uint64_t runSeed(std::uint64_t base, std::uint64_t index) {
    Rng r{base * 1000003u + index};
    return r.next();
}

// Most runs are a few hundred to a few thousand actions long.
std::size_t runLength(std::uint64_t seed) {
    Rng r{seed ^ 0x5EEDu};
    return 200 + static_cast<std::size_t>(r.below(2801));
}

// A typed character: mostly digits, so that sizes and counts really get typed.
std::uint8_t randomChar(Rng& rng) {
    const int r = rng.below(100);
    if (r < 66) return static_cast<std::uint8_t>(rng.below(10));
    if (r < 74) return kComma;
    if (r < 79) return kPeriod;
    if (r < 87) return kBackspace;
    return static_cast<std::uint8_t>(kFirstNonDigit +
                                     rng.below(static_cast<int>(kChars.size()) - kFirstNonDigit));
}

// ---------------------------------------------------------------------------
// One run: a fresh window driven by generated actions or by a given list.

// Changes the window after it has been built: used to check that this test finds
// and shrinks a fault that was put in on purpose.
using Fault = std::function<void(TForm1&)>;

struct Failure {
    std::string rule;   // which rule broke; shrinking keeps this the same
    std::string detail; // what was seen
    std::size_t step;   // actions consumed up to and including the failing one
};

struct Stats {
    std::size_t actions = 0, results = 0, zeroRejections = 0, oversizeRejections = 0,
                conversionReports = 0, resets = 0, discardedResets = 0, countDialogs = 0,
                errorDialogs = 0;
    void add(const Stats& o) {
        actions += o.actions, results += o.results, zeroRejections += o.zeroRejections;
        oversizeRejections += o.oversizeRejections, conversionReports += o.conversionReports;
        resets += o.resets, discardedResets += o.discardedResets, countDialogs += o.countDialogs;
        errorDialogs += o.errorDialogs;
    }
};

class UserRun {
public:
    // Generated run: `length` random actions from `seed`.
    UserRun(std::uint64_t seed, std::size_t length, const Fault& fault)
        : rng_{seed}, length_(length) {
        start(fault);
    }
    // Replay of a list; `log` records what each action did, for the report.
    UserRun(std::vector<Action> list, const Fault& fault, bool log)
        : actions_(std::move(list)), replay_(true), log_(log) {
        start(fault);
    }

    std::optional<Failure> execute();

    const std::vector<Action>& actions() const { return actions_; }
    const std::vector<std::string>& logLines() const { return logLines_; }
    const Stats& stats() const { return stats_; }
    std::string windowState() const;

private:
    // The state a press of "Рассчитать" starts from, taken as its handler starts.
    struct CalcStart {
        bool ran = false;
        std::u16string width, height; // Edit1, Edit2
        CostOrder order;
        Tariff previous;
        std::uint8_t II = 0;
        std::size_t errorDialogs = 0, modals = 0, messages = 0;
    };
    // What the window showed before the current action.
    struct Before {
        bool labelVisible = false;
        std::u16string label;
    };

    void start(const Fault& fault);
    std::optional<Action> nextMain();
    std::optional<Action> nextDialog(bool countDialog, int taken);
    Action generateMain();
    Action generateCount();
    Action generateError();

    void performMain(const Action& a);
    void dialogScript(ui::Form& form);
    void performCount(CountDialog& d, const Action& a);
    void performError(TForm5& d, const Action& a);
    void finishDialog(ui::Form& form);

    void fail(const std::string& rule, const std::string& detail);
    void checkMessages();
    void checkCounts();
    // Returns whether the press had to end with a conversion report.
    bool checkCalculation(const CalcStart& c, const Before& before);
    void checkStartState(const char* when);
    ui::CheckBox& box(int n) const { return *boxes_[static_cast<std::size_t>(n - 1)]; }
    ui::Control& target(int t) const;
    std::string focusName(const ui::Form& form) const {
        return form.focused() ? form.focused()->name() : "-";
    }
    // Builds the line only when the run is logged: most runs are not.
    template <class Line> void log(Line&& line) {
        if (log_) logLines_.push_back(line());
    }

    ui::TestHost host_;
    ui::Application app_{u"Kliche", host_};
    Session session_{app_};
    PriceList prices_ = testPrices();
    TForm1* f_ = nullptr;
    ui::CheckBox* boxes_[kOptionBoxCount] = {};

    Rng rng_{0};
    std::size_t length_ = 0;
    std::vector<Action> actions_;
    std::size_t cursor_ = 0; // actions consumed
    bool replay_ = false;
    bool log_ = false;
    std::vector<std::string> logLines_;
    std::optional<Failure> failure_;
    Stats stats_;

    // Instrumentation of the two buttons' handlers.
    CalcStart calc_;
    bool resetRan_ = false;
    std::size_t messagesSeen_ = 0;
    std::size_t conversionReports_ = 0; // in the current action
    std::vector<std::u16string> errorDialogMessages_;
};

void UserRun::start(const Fault& fault) {
    session_.priceLoader = pricesInMemory(prices_);
    host_.defaultModal = [this](ui::Form& form) { dialogScript(form); };
    f_ = &startUp(session_);
    for (int n = 1; n <= kOptionBoxCount; ++n)
        boxes_[n - 1] = &f_->optionBox(n);
    if (fault) fault(*f_);

    auto calculate = f_->Button1->onClick;
    f_->Button1->onClick = [this, calculate] {
        calc_.ran = true;
        calc_.width = f_->Edit1->text();
        calc_.height = f_->Edit2->text();
        calc_.order = f_->costOrder();
        calc_.previous = Tariff{f_->Zena, f_->Zena_min};
        calc_.II = f_->II;
        calc_.errorDialogs = errorDialogMessages_.size();
        calc_.modals = host_.modalsOpened.size();
        calc_.messages = host_.messages.size();
        calculate();
    };
    auto reset = f_->Button2->onClick;
    f_->Button2->onClick = [this, reset] {
        resetRan_ = true;
        reset();
    };
    checkStartState("at start-up");
}

ui::Control& UserRun::target(int t) const {
    if (t < kEdit1) return *boxes_[t];
    switch (t) {
    case kEdit1:
        return *f_->Edit1;
    case kEdit2:
        return *f_->Edit2;
    case kButton1:
        return *f_->Button1;
    default:
        return *f_->Button2;
    }
}

std::optional<Action> UserRun::nextMain() {
    if (failure_) return std::nullopt;
    if (replay_) {
        while (cursor_ < actions_.size()) {
            const Action a = actions_[cursor_++];
            if (isMainAction(a.act)) return a;
            log([&] { return "    (skipped, no dialog open: " + describe(a) + ")"; });
        }
        return std::nullopt;
    }
    if (actions_.size() >= length_) return std::nullopt;
    actions_.push_back(generateMain());
    cursor_ = actions_.size();
    return actions_.back();
}

std::optional<Action> UserRun::nextDialog(bool countDialog, int taken) {
    // A dialog takes a bounded number of random actions; then the test closes it.
    const int limit = countDialog ? 10 : 4;
    if (failure_ || taken >= limit) return std::nullopt;
    if (replay_) {
        if (cursor_ >= actions_.size()) return std::nullopt;
        const Act a = actions_[cursor_].act;
        if (countDialog ? !isCountAction(a) : !isErrorAction(a)) return std::nullopt;
        return actions_[cursor_++];
    }
    if (actions_.size() >= length_) return std::nullopt;
    actions_.push_back(countDialog ? generateCount() : generateError());
    cursor_ = actions_.size();
    return actions_.back();
}

Action UserRun::generateMain() {
    // Weighted so that orders often get priced: mostly clicks on what is enabled,
    // digits, and "Рассчитать" whenever it can be pressed; "Сброс" now and then.
    auto caret = [this] { return static_cast<std::uint8_t>(rng_.below(6)); };
    // A user who has seen the price mostly starts the next order soon.
    if (f_->Label8->visible() && rng_.chance(15)) return {Act::Click, kButton2, kNoCaret};
    const int r = rng_.below(1000);
    if (r < 400) {
        if (r < 60 && f_->Button1->enabled()) return {Act::Click, kButton1, kNoCaret};
        int enabled[kTargets];
        int n = 0;
        for (int t = 0; t < kButton2; ++t)
            if (target(t).enabled()) enabled[n++] = t;
        if (r < 340 && n > 0)
            return {Act::Click, static_cast<std::uint8_t>(enabled[rng_.below(n)]), caret()};
        return {Act::Click, static_cast<std::uint8_t>(rng_.below(kTargets)), caret()};
    }
    if (r < 408) return {Act::Click, kButton2, kNoCaret};
    if (r < 414) return {Act::PressAway, static_cast<std::uint8_t>(rng_.below(kTargets)), 0};
    if (r < 850) return {Act::Type, randomChar(rng_), 0};
    if (r < 940)
        return {Act::Press, static_cast<std::uint8_t>(rng_.below(kKeyCount)),
                static_cast<std::uint8_t>(rng_.below(2))};
    return {Act::Paste, static_cast<std::uint8_t>(rng_.below(kPasteCount)), 0};
}

Action UserRun::generateCount() {
    const int r = rng_.below(100);
    if (r < 45) return {Act::CountType, randomChar(rng_), 0};
    if (r < 70) return {Act::CountClickOk, 0, 0};
    if (r < 78) return {Act::CountClickEdit, 0, static_cast<std::uint8_t>(rng_.below(6))};
    if (r < 90)
        return {Act::CountPress, static_cast<std::uint8_t>(rng_.below(kKeyCount)),
                static_cast<std::uint8_t>(rng_.below(2))};
    return {Act::CountPaste, static_cast<std::uint8_t>(rng_.below(kPasteCount)), 0};
}

Action UserRun::generateError() {
    const int r = rng_.below(100);
    if (r < 60) return {Act::ErrorClickOk, 0, 0};
    if (r < 90)
        return {Act::ErrorPress, static_cast<std::uint8_t>(rng_.below(3)),
                0}; // Tab, Shift+Tab, Enter
    return {Act::ErrorType, randomChar(rng_), 0};
}

std::optional<Failure> UserRun::execute() {
    while (auto a = nextMain()) {
        log([&] { return describe(*a); });
        performMain(*a);
        if (failure_) break;
    }
    return failure_;
}

void UserRun::performMain(const Action& a) {
    ++stats_.actions;
    calc_.ran = false;
    resetRan_ = false;
    conversionReports_ = 0;
    const Before before{f_->Label8->visible(), f_->Label8->caption()};
    const auto kolKM = session_.Kol_KM;
    const auto kolOtv = session_.Kol_Otv;
    const auto II = f_->II;
    const auto modals = host_.modalsOpened.size();

    switch (a.act) {
    case Act::Click: {
        ui::Control& c = target(a.arg);
        const bool edit = a.arg == kEdit1 || a.arg == kEdit2;
        f_->userClick(c, edit && a.arg2 != kNoCaret ? a.arg2 : -1);
        break;
    }
    case Act::PressAway: {
        ui::Control& c = target(a.arg);
        f_->userMouseDown(c);
        f_->userMouseUp(c, false);
        break;
    }
    case Act::Type:
        f_->userChar(kChars[a.arg]);
        break;
    case Act::Press:
        f_->userKey(kKeys[a.arg], a.arg2 != 0);
        break;
    case Act::Paste:
        f_->userPaste(kPastes[a.arg]);
        break;
    default:
        break;
    }
    if (failure_) return;

    checkMessages();
    checkCounts();

    if (resetRan_) {
        ++stats_.resets;
        checkStartState("after Сброс");
        if (host_.modalsOpened.size() != modals)
            fail("reset-opens-no-dialog", "Сброс opened " + host_.modalsOpened.back());
        if (session_.Kol_KM != kolKM || session_.Kol_Otv != kolOtv || f_->II != II)
            fail("reset-keeps-order-state", "Сброс changed a count or II");
    } else if (a.act == Act::Click && a.arg == kButton2) {
        // The click is discarded only when a size field's exit handler kept the focus.
        ++stats_.discardedResets;
        if (f_->focused() != f_->Edit1 && f_->focused() != f_->Edit2)
            fail("reset-click-runs-reset",
                 "a click on Сброс ran no reset, yet the focus is on " + focusName(*f_));
    }

    // The error report shows a conversion failure only where "Рассчитать" read a
    // text that does not convert, and then exactly once.
    const bool conversionExpected = calc_.ran && checkCalculation(calc_, before);
    if (conversionReports_ != (conversionExpected ? 1u : 0u))
        fail("error-report", std::to_string(conversionReports_) + " conversion reports where " +
                                 (conversionExpected ? "one" : "none") + " was due");

    // The result label shows or changes only through a priced calculation.
    const bool labelVisible = f_->Label8->visible();
    if (labelVisible && (!before.labelVisible || f_->Label8->caption() != before.label) &&
        !calc_.ran)
        fail("result-only-from-calculation",
             "Label8 became " + quoted(f_->Label8->caption()) + " without Рассчитать");
    if (f_->Label7->visible() != labelVisible)
        fail("result-labels-together", "Label7 and Label8 differ");
    // The quote goes with the price: its total is the label's, its build-up the hint.
    if (f_->quote.has_value() != labelVisible)
        fail("quote-with-price",
             labelVisible ? "a price without a quote" : "a quote without a price");
    else if (labelVisible &&
             (f_->quote->total != f_->Label8->caption() ||
              f_->Label8->hint() != buildUpText(*f_->quote) || f_->Label8->popupMenu.size() != 2))
        fail("quote-with-price", "the hint or menu does not match the shown price");
    if (!f_->Button2->enabled()) fail("reset-always-enabled", "Button2 is disabled");
    if (f_->focused() && !f_->focused()->canFocus())
        fail("focus-on-focusable",
             "the focus rests on " + f_->focused()->name() + ", which cannot hold it");
    if (f_->II > 1) fail("ii-flag", "II = " + std::to_string(f_->II));
    if (f_->Draging) fail("draging-only-inside-reset", "Draging is still set");
}

bool UserRun::checkCalculation(const CalcStart& c, const Before& before) {
    // What the press must do, from the texts it read (height first, then width).
    const auto height = textToFloat(c.height, kSizeSeparator);
    const auto width = height ? textToFloat(c.width, kSizeSeparator) : std::nullopt;
    const std::size_t newDialogs = errorDialogMessages_.size() - c.errorDialogs;
    const std::vector<std::u16string> dialogs(errorDialogMessages_.begin() +
                                                  static_cast<std::ptrdiff_t>(c.errorDialogs),
                                              errorDialogMessages_.end());
    const bool otherModal = host_.modalsOpened.size() - c.modals != newDialogs;
    if (otherModal)
        fail("calculation-dialogs", "Рассчитать opened a dialog other than the error dialog");
    auto resultUnchanged = [&](const char* rule) {
        if (f_->Label8->visible() != before.labelVisible || f_->Label8->caption() != before.label)
            fail(rule, "a rejected press changed the result label");
    };

    if (!height || !width) {
        ++stats_.conversionReports;
        const std::u16string& bad = height ? c.width : c.height;
        const std::u16string expected = u"'" + bad + u"' is not a valid floating point value.";
        bool reported = false;
        for (std::size_t i = c.messages; i < host_.messages.size(); ++i)
            if (host_.messages[i].icon == ui::MessageIcon::Error &&
                host_.messages[i].text == expected)
                reported = true;
        if (!reported) fail("calculation-conversion-report", "no report " + quoted(expected));
        if (newDialogs != 0)
            fail("calculation-conversion-report", "an error dialog opened as well");
        if (!f_->Button1->enabled())
            fail("calculation-conversion-report", "Button1 disabled after a failed conversion");
        resultUnchanged("calculation-conversion-report");
        return true;
    }
    const long double v = *height, s = *width;
    if (f_->Vis != v || f_->Shir != s)
        fail("calculation-reads-sizes",
             "Vis/Shir differ from the texts " + quoted(c.height) + "/" + quoted(c.width));
    if (f_->Button1->enabled()) fail("calculation-disables-button", "Button1 still enabled");

    if (s == 0 || v == 0) {
        ++stats_.zeroRejections;
        if (dialogs != std::vector<std::u16string>{kZeroSize})
            fail("zero-size-rejected",
                 "expected one zero-size dialog, saw " + std::to_string(newDialogs));
        const std::uint8_t ii = s == 0 ? (v == 0 ? 0 : 1) : c.II;
        if (f_->II != ii) fail("zero-size-rejected", "II = " + std::to_string(f_->II));
        ui::Edit* back = s == 0 ? f_->Edit1 : f_->Edit2;
        if (f_->focused() != back || back->text() != u"00,0")
            fail("zero-size-rejected",
                 "focus on " + focusName(*f_) + ", expected " + back->name() + " with 00,0");
        resultUnchanged("zero-size-rejected");
        return false;
    }
    const bool etching = c.order.etching;
    const long double F = etching ? 40 : 30, G = etching ? 60 : 40; // testPrices()
    if (v > G || s > G || (s > F && v > F)) {
        ++stats_.oversizeRejections;
        if (dialogs != std::vector<std::u16string>{kTooLarge})
            fail("oversize-rejected",
                 "expected one oversize dialog, saw " + std::to_string(newDialogs));
        if (f_->II != c.II) fail("oversize-rejected", "II changed");
        if (f_->focused() != f_->Edit1 || f_->Edit1->text() != u"00,0" ||
            f_->Edit2->text() != u"00,0")
            fail("oversize-rejected", "fields not offered again; focus on " + focusName(*f_));
        resultUnchanged("oversize-rejected");
        return false;
    }

    ++stats_.results;
    if (newDialogs != 0)
        fail("accepted-size-priced", "an error dialog opened for an accepted size");
    CostOrder order = c.order;
    order.Shir = s;
    order.Vis = v;
    const CostResult r = calculateCost(order, prices_, c.previous);
    const std::u16string expected = resultText(r.Zena_pl, session_.decimalSeparator);
    if (!f_->Label8->visible() || !f_->Label7->visible())
        fail("accepted-size-priced", "the result is not shown");
    else if (f_->Label8->caption() != expected)
        fail("result-text", "Label8 shows " + quoted(f_->Label8->caption()) + ", the price is " +
                                quoted(expected));
    for (int n = k7mm; n <= kOptionBoxCount; ++n) // from the thickness group on
        if (box(n).enabled())
            fail("calculation-locks-options", "CheckBox" + std::to_string(n) + " still enabled");
    if (session_.Kol_KM != r.Kol_KM || session_.Kol_Otv != r.Kol_Otv)
        fail("calculation-counts", "counts " + std::to_string(session_.Kol_KM) + "/" +
                                       std::to_string(session_.Kol_Otv) + ", expected " +
                                       std::to_string(r.Kol_KM) + "/" + std::to_string(r.Kol_Otv));
    if (f_->Zena != r.tariff.Zena || f_->Zena_min != r.tariff.Zena_min)
        fail("calculation-tariff", "the window keeps another tariff than the price used");
    return false;
}

void UserRun::checkStartState(const char* when) {
    std::string wrong;
    auto expect = [&wrong](bool ok, const std::string& what) {
        if (!ok) wrong += (wrong.empty() ? "" : ", ") + what;
    };
    for (int n = 1; n <= kOptionBoxCount; ++n) {
        const auto& b = box(n);
        const bool material = n == kBrass || n == kMagnesium;
        expect(b.state() == (material ? CheckState::Unchecked : CheckState::Grayed),
               "CheckBox" + std::to_string(n) + " state");
        expect(b.enabled() == material, "CheckBox" + std::to_string(n) + " enabled");
    }
    for (const ui::Edit* e : {f_->Edit1, f_->Edit2}) {
        expect(!e->enabled(), e->name() + " enabled");
        expect(e->text() == u"00,0", e->name() + " text " + quoted(e->text()));
    }
    expect(!f_->Button1->enabled(), "Button1 enabled");
    expect(f_->Button2->enabled(), "Button2 disabled");
    expect(!f_->Label7->visible(), "Label7 visible");
    expect(!f_->Label8->visible(), "Label8 visible");
    expect(!f_->quote && f_->Label8->hint().empty() && f_->Label8->popupMenu.empty(),
           "a quote left to show or copy");
    expect(!f_->Draging, "Draging set");
    if (!wrong.empty())
        fail("start-state", std::string("not the start state ") + when + ": " + wrong);
}

void UserRun::checkMessages() {
    for (; messagesSeen_ < host_.messages.size(); ++messagesSeen_) {
        const auto& m = host_.messages[messagesSeen_];
        if (m.icon == ui::MessageIcon::Error) {
            static const std::u16string tail = u"' is not a valid floating point value.";
            const bool conversion =
                m.text.size() >= tail.size() + 1 && m.text.front() == u'\'' &&
                m.text.compare(m.text.size() - tail.size(), tail.size(), tail) == 0;
            if (!conversion) fail("error-report", "the error report showed " + quoted(m.text));
            ++conversionReports_;
        } else if (m.text != kEnterNumber) {
            fail("message-box", "a message box showed " + quoted(m.text));
        }
    }
}

void UserRun::checkCounts() {
    if (session_.Kol_KM > 99 || session_.Kol_Otv > 99)
        fail("counts-in-range", "Kol_KM = " + std::to_string(session_.Kol_KM) +
                                    ", Kol_Otv = " + std::to_string(session_.Kol_Otv));
}

void UserRun::dialogScript(ui::Form& form) {
    auto* count = dynamic_cast<CountDialog*>(&form);
    auto* error = dynamic_cast<TForm5*>(&form);
    if (count) ++stats_.countDialogs;
    if (error) {
        ++stats_.errorDialogs;
        errorDialogMessages_.push_back(error->Label1->caption());
    }
    if (!count && !error) {
        fail("known-dialogs", "an unknown window opened: " + form.name());
        form.close();
        return;
    }
    for (int taken = 0; form.isModal(); ++taken) {
        const auto a = nextDialog(count != nullptr, taken);
        if (!a) break;
        ++stats_.actions;
        log([&] { return "    [" + form.name() + "] " + describe(*a); });
        if (count)
            performCount(*count, *a);
        else
            performError(*error, *a);
        checkMessages();
        checkCounts();
        if (form.focused() && !form.focused()->canFocus())
            fail("focus-on-focusable",
                 form.name() + ": the focus rests on " + form.focused()->name());
    }
    finishDialog(form);
}

void UserRun::performCount(CountDialog& d, const Action& a) {
    switch (a.act) {
    case Act::CountClickEdit:
        d.userClick(*d.Edit1, a.arg2 != kNoCaret ? a.arg2 : -1);
        break;
    case Act::CountClickOk:
        d.userClick(*d.Button1);
        break;
    case Act::CountType:
        d.userChar(kChars[a.arg]);
        break;
    case Act::CountPress:
        d.userKey(kKeys[a.arg], a.arg2 != 0);
        break;
    case Act::CountPaste:
        d.userPaste(kPastes[a.arg]);
        break;
    default:
        break;
    }
}

void UserRun::performError(TForm5& d, const Action& a) {
    switch (a.act) {
    case Act::ErrorClickOk:
        d.userClick(*d.BitBtn1);
        break;
    case Act::ErrorPress:
        d.userKey(kKeys[a.arg]);
        break;
    case Act::ErrorType:
        d.userChar(kChars[a.arg]);
        break;
    default:
        break;
    }
}

// Closes a dialog the random actions left open, the way a user surely can: "ОК" (a
// second press after a refused text stores the "00" offered again), "OK".
void UserRun::finishDialog(ui::Form& form) {
    for (int i = 0; i < 3 && form.isModal(); ++i) {
        ui::Control* ok = form.findComponent(dynamic_cast<TForm5*>(&form) ? "BitBtn1" : "Button1");
        log([&] {
            return "    [" + form.name() + "] (closing: click " + toUtf8(ok->caption()) + ")";
        });
        form.userClick(*ok);
        checkMessages();
        checkCounts();
    }
    if (form.isModal()) {
        fail("dialogs-close", form.name() + " did not close after three presses of its button");
        form.close();
    }
}

void UserRun::fail(const std::string& rule, const std::string& detail) {
    if (!failure_) failure_ = Failure{rule, detail, cursor_};
}

std::string UserRun::windowState() const {
    std::ostringstream out;
    out << "checked:";
    for (int n = 1; n <= kOptionBoxCount; ++n)
        if (box(n).checked()) out << ' ' << n;
    out << "; unchecked:";
    for (int n = 1; n <= kOptionBoxCount; ++n)
        if (box(n).state() == CheckState::Unchecked) out << ' ' << n;
    out << "; enabled:";
    for (int n = 1; n <= kOptionBoxCount; ++n)
        if (box(n).enabled()) out << ' ' << n;
    out << "; Edit1 " << quoted(f_->Edit1->text())
        << (f_->Edit1->enabled() ? " enabled" : " disabled") << "; Edit2 "
        << quoted(f_->Edit2->text()) << (f_->Edit2->enabled() ? " enabled" : " disabled")
        << "; Button1 " << (f_->Button1->enabled() ? "enabled" : "disabled") << "; focus "
        << focusName(*f_) << "; Label8 "
        << (f_->Label8->visible() ? quoted(f_->Label8->caption()) : "hidden") << "; Kol_KM "
        << session_.Kol_KM << ", Kol_Otv " << int(session_.Kol_Otv) << ", II " << int(f_->II);
    return out.str();
}

// ---------------------------------------------------------------------------
// Shrinking: drop chunks of actions, then single actions, as long as a replay from a
// fresh window still breaks the same rule.

struct Shrunk {
    std::vector<Action> actions;
    Failure failure;
    int replays = 0;
};

std::optional<Failure> replay(const std::vector<Action>& list, const Fault& fault) {
    UserRun run(list, fault, false);
    return run.execute();
}

Shrunk shrink(std::vector<Action> list, Failure failure, const Fault& fault,
              int maxReplays = 20000) {
    Shrunk out{{}, failure, 0};
    list.resize(std::min(list.size(), failure.step));
    auto stillFails = [&](std::vector<Action>& candidate) {
        ++out.replays;
        const auto f = replay(candidate, fault);
        if (!f || f->rule != failure.rule) return false;
        candidate.resize(std::min(candidate.size(), f->step));
        out.failure = *f;
        return true;
    };
    std::size_t chunk = std::max<std::size_t>(list.size() / 2, 1);
    while (out.replays < maxReplays) {
        bool removed = false;
        for (std::size_t i = 0; i < list.size() && out.replays < maxReplays;) {
            std::vector<Action> candidate;
            candidate.reserve(list.size());
            candidate.insert(candidate.end(), list.begin(),
                             list.begin() + static_cast<std::ptrdiff_t>(i));
            candidate.insert(candidate.end(),
                             list.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(i + chunk, list.size())),
                             list.end());
            if (stillFails(candidate)) {
                list = std::move(candidate);
                removed = true;
            } else {
                i += chunk;
            }
        }
        if (chunk == 1 && !removed) break;
        if (!removed) chunk = std::max<std::size_t>(chunk / 2, 1);
        chunk = std::min(chunk, std::max<std::size_t>(list.size() / 2, 1));
    }
    out.actions = std::move(list);
    return out;
}

std::string report(std::uint64_t seed, std::size_t length, const Failure& original, const Shrunk& s,
                   const Fault& fault) {
    std::ostringstream out;
    out << "random user failed: seed " << seed << " (" << length
        << " actions; reproduce with KLICHE_RANDOM_SEED=" << seed << ")\n"
        << "rule " << original.rule << " broke at action " << original.step << ": "
        << original.detail << "\n"
        << "shortest list found (" << s.actions.size() << " actions, " << s.replays
        << " replays), from a fresh window:\n";
    UserRun run(s.actions, fault, true);
    const auto f = run.execute();
    for (const auto& line : run.logLines())
        out << "  " << line << "\n";
    if (f) out << "breaks " << f->rule << ": " << f->detail << "\n";
    out << "window: " << run.windowState() << "\n";
    return out.str();
}

// ---------------------------------------------------------------------------

std::size_t envNumber(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return static_cast<std::size_t>(std::strtoull(v, nullptr, 10));
}

constexpr std::uint64_t kBaseSeed = 20240611;

struct Campaign {
    Stats stats;
    std::size_t runs = 0;
    std::size_t failures = 0;
    std::map<std::string, std::size_t> failuresByRule;
    std::vector<std::string> reports;
    std::vector<Shrunk> shrunk;
};

// Runs seeded runs until `totalActions` actions have run. The first failure of each
// rule is shrunk and reported in full; later ones only by seed.
Campaign campaign(std::size_t totalActions, const Fault& fault, std::size_t maxShrunk = 4) {
    Campaign c;
    for (std::uint64_t i = 0; c.stats.actions < totalActions; ++i) {
        const std::uint64_t seed = runSeed(kBaseSeed, i);
        const std::size_t length = std::min(runLength(seed), totalActions - c.stats.actions);
        UserRun run(seed, length, fault);
        const auto failure = run.execute();
        c.stats.add(run.stats());
        ++c.runs;
        if (!failure) continue;
        ++c.failures;
        if (c.failuresByRule[failure->rule]++ == 0 && c.shrunk.size() < maxShrunk) {
            c.shrunk.push_back(shrink(run.actions(), *failure, fault));
            c.reports.push_back(
                report(seed, run.actions().size(), *failure, c.shrunk.back(), fault));
        } else if (c.reports.size() < 20) {
            c.reports.push_back("random user failed: seed " + std::to_string(seed) + ", rule " +
                                failure->rule + ": " + failure->detail + " (not shrunk)");
        }
    }
    return c;
}

TEST(RandomUser, long_random_sessions_keep_the_window_rules) {
    const std::size_t seedToReplay = envNumber("KLICHE_RANDOM_SEED", 0);
    if (seedToReplay != 0) {
        const auto seed = static_cast<std::uint64_t>(seedToReplay);
        UserRun run(seed, runLength(seed), {});
        const auto failure = run.execute();
        UserRun logged(run.actions(), {}, true);
        logged.execute();
        for (const auto& line : logged.logLines())
            std::printf("%s\n", line.c_str());
        if (failure) {
            const Shrunk s = shrink(run.actions(), *failure, {});
            ADD_FAILURE() << report(seed, run.actions().size(), *failure, s, {});
        }
        return;
    }

    const std::size_t total = envNumber("KLICHE_RANDOM_ACTIONS", 1'000'000);
    const auto t0 = std::chrono::steady_clock::now();
    const Campaign c = campaign(total, {});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& r : c.reports)
        ADD_FAILURE() << r;
    const Stats& s = c.stats;
    std::printf("random user: %zu runs; %zu results priced, %zu zero and %zu oversize rejections, "
                "%zu conversion "
                "reports; %zu resets (%zu clicks on Сброс discarded); %zu count and %zu error "
                "dialogs; %.2f s\n",
                c.runs, s.results, s.zeroRejections, s.oversizeRejections, s.conversionReports,
                s.resets, s.discardedResets, s.countDialogs, s.errorDialogs, seconds);
    for (const auto& [rule, n] : c.failuresByRule)
        std::printf("random user: rule %s broke in %zu runs\n", rule.c_str(), n);
    std::printf("random user: %zu actions, %zu failures\n", s.actions, c.failures);
    // The walk must really reach every kind of ending, or the rules above go unchecked.
    EXPECT_GE(s.actions, total);
    if (total >= 100'000) {
        EXPECT_GT(s.results, s.actions / 1000);
        EXPECT_GT(s.zeroRejections, 0u);
        EXPECT_GT(s.oversizeRejections, 0u);
        EXPECT_GT(s.discardedResets, 0u);
        EXPECT_GT(s.countDialogs, 0u);
    }
}

// The test itself: a fault put into the window on purpose must be found, reported
// with its seed and shrunk to a list from which no single action can be dropped.
TEST(RandomUser, a_planted_fault_is_found_and_shrunk_to_a_minimal_list) {
    // After a priced order with hole drilling, "Рассчитать" leaves "Резка фасок" enabled.
    const Fault fault = [](TForm1& f) {
        auto calculate = f.Button1->onClick;
        f.Button1->onClick = [&f, calculate] {
            calculate();
            if (f.Label8->visible() && f.optionBox(kHoles).checked())
                f.optionBox(kBevelCutting).setEnabled(true);
        };
    };
    // The first run that breaks the planted rule (the window may break others too).
    std::optional<Shrunk> found;
    std::string foundReport;
    std::size_t actions = 0;
    for (std::uint64_t i = 0; !found && actions < 200'000; ++i) {
        const std::uint64_t seed = runSeed(kBaseSeed, i);
        UserRun run(seed, runLength(seed), fault);
        const auto failure = run.execute();
        actions += run.stats().actions;
        if (failure && failure->rule == "calculation-locks-options") {
            found = shrink(run.actions(), *failure, fault);
            foundReport = report(seed, run.actions().size(), *failure, *found, fault);
        }
    }
    ASSERT_TRUE(found.has_value())
        << "the planted fault was not found in " << actions << " actions";
    // The report of the planted fault, as a real one would read, shows only when a check
    // below fails.
    SCOPED_TRACE(foundReport);
    const Shrunk& s = *found;
    EXPECT_EQ(s.failure.rule, "calculation-locks-options");

    // The shortest way there: magnesium, etching, a plate type, a thickness, a source,
    // a width, a click into the height field (which offers hole drilling), a height,
    // "Сверление отверстий" and "Рассчитать" — ten actions, give or take a detour
    // that the shrinker cannot see through.
    EXPECT_LE(s.actions.size(), 14u);
    ASSERT_TRUE(replay(s.actions, fault).has_value());
    EXPECT_FALSE(replay(s.actions, {}).has_value()) << "the list fails without the fault too";
    for (std::size_t i = 0; i < s.actions.size(); ++i) {
        auto shorter = s.actions;
        shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(i));
        const auto f = replay(shorter, fault);
        EXPECT_FALSE(f && f->rule == s.failure.rule)
            << "action " << i << " (" << describe(s.actions[i]) << ") can be dropped";
    }
    const bool drills = std::any_of(s.actions.begin(), s.actions.end(), [](const Action& a) {
        return a.act == Act::Click && a.arg == kHoles - 1;
    });
    EXPECT_TRUE(drills) << "the list never ticks Сверление отверстий";
}

// Replaying the actions a run recorded gives the same run: what the shrinker and the
// seed report rely on.
TEST(RandomUser, a_recorded_run_replays_to_the_same_window) {
    for (std::uint64_t i = 0; i < 20; ++i) {
        const std::uint64_t seed = runSeed(kBaseSeed + 1, i);
        UserRun run(seed, runLength(seed), {});
        const auto first = run.execute();
        UserRun again(run.actions(), {}, false);
        const auto second = again.execute();
        ASSERT_EQ(first.has_value(), second.has_value()) << "seed " << seed;
        if (first) {
            EXPECT_EQ(second->rule, first->rule) << "seed " << seed;
            EXPECT_EQ(second->step, first->step) << "seed " << seed;
        }
        EXPECT_EQ(again.windowState(), run.windowState()) << "seed " << seed;
        EXPECT_EQ(again.stats().actions, run.stats().actions) << "seed " << seed;
    }
}

} // namespace
} // namespace kliche
