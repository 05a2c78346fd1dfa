/*
 * Supplies made-up prices and the steps by which tests start the calculator, click and type
 * through an order, and read back boxes and focus as text. start() must run first, since the other
 * members work through the window pointer it sets. Answers to modal dialogs are registered with
 * the host beforehand, because the click that opens a dialog returns only after the dialog has
 * been answered.
 */
#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "prices/price_loader.h"

namespace kliche {

// Fractions here are 0.5 and 0.25, which binary floating point holds exactly.
PriceList testPrices() {
    PriceList p;
    p.SS = u"30";
    p.SSS = u"40";
    p.zz = u"40";
    p.zzz = u"60";
    p.TP = 0.5L;
    p.Zena_L_min = 900;
    p.Zena_M_Gr_min = 700;
    p.Zena_M7_min = 1800;
    p.Zena_M4_min = 1500;
    p.Zena_M3_min = 1200;
    p.Zena_M2_min = 1000;
    p.Zena_KM_min = 800;
    p.Zena_L = 20;
    p.Zena_M_Gr = 16;
    p.Zena_M7_1 = 15, p.Zena_M7_2 = 14, p.Zena_M7_3 = 13, p.Zena_M7_4 = 12, p.Zena_M7_5 = 11;
    p.Zena_M4_1 = 13, p.Zena_M4_2 = 12, p.Zena_M4_3 = 11, p.Zena_M4_4 = 10, p.Zena_M4_5 = 9;
    p.Zena_M3_1 = 11, p.Zena_M3_2 = 10, p.Zena_M3_3 = 9, p.Zena_M3_4 = 8, p.Zena_M3_5 = 7;
    p.Zena_M2_1 = 9, p.Zena_M2_2 = 8, p.Zena_M2_3 = 7, p.Zena_M2_4 = 6, p.Zena_M2_5 = 5;
    p.Zena_KM = 3;
    p.Zena_File_A4 = 150;
    p.Zena_Faski = 5;
    p.Zena_Frezer = 4;
    p.Zena_Otv = 20;
    p.Zena_ot_1_5 = 0.25L;
    p.Zena_Sr_budni = 0.5L;
    p.Zena_Sr_Vihodn = 1;
    return p;
}

void WindowTest::start(PriceLoader loader) {
    if (f) {
        ADD_FAILURE() << "the calculator was started twice in one test";
        return;
    }
    // The loader must be in place first, because startUp() reads the prices through it.
    session.priceLoader = std::move(loader);
    f = &startUp(session);
}

ui::CheckBox& WindowTest::box(int n) const {
    return f->optionBox(n);
}

void WindowTest::type(const std::u16string& keys) {
    // Characters go to the form, not a fixed field, so typing follows the focus when a completed
    // width moves it on.
    ui::Form* target = f;
    for (char16_t ch : keys)
        target->userChar(ch);
}

namespace {
template <class Pred> std::string boxList(const WindowTest&, Pred pred, const TForm1& f) {
    std::string out;
    for (int n = 1; n <= kOptionBoxCount; ++n)
        if (pred(f.optionBox(n))) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out;
}
} // namespace

std::string WindowTest::checkedBoxes() const {
    return boxList(
        *this, [](const ui::CheckBox& b) { return b.state() == ui::CheckState::Checked; }, *f);
}

std::string WindowTest::uncheckedBoxes() const {
    return boxList(
        *this, [](const ui::CheckBox& b) { return b.state() == ui::CheckState::Unchecked; }, *f);
}

std::string WindowTest::enabledBoxes() const {
    return boxList(
        *this, [](const ui::CheckBox& b) { return b.enabled(); }, *f);
}

std::string WindowTest::focusName() const {
    return f->focused() ? f->focused()->name() : "-";
}

void WindowTest::answerCount(const std::u16string& keys) {
    // The keys are captured by value because the callback runs after this function returns. The
    // cast is unchecked, so the next dialog must be a CountDialog.
    host.expectModal([keys](ui::Form& form) {
        auto& dialog = static_cast<CountDialog&>(form);
        for (char16_t ch : keys)
            dialog.userChar(ch);
        dialog.userClick(*dialog.Button1);
    });
}

void WindowTest::answerError() {
    host.expectModal([this](ui::Form& form) {
        auto& dialog = static_cast<TForm5&>(form);
        errorMessages.push_back(dialog.Label1->caption());
        dialog.userClick(*dialog.BitBtn1);
    });
}

void WindowTest::chooseBrassFoil() {
    clickBox(kBrass);
    clickBox(kFoil);
}

// The order matters: at the start only boxes 1 and 2 accept clicks.
void WindowTest::chooseMagnesiumEtching(int thicknessBox) {
    clickBox(kMagnesium);
    clickBox(kEtching);
    clickBox(kFoil);
    clickBox(thicknessBox);
    clickBox(kFile);
}

} // namespace kliche
