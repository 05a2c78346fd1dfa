#pragma once
// Drives the calculator's windows through the widget layer as a user would, and
// reads back what the user would see.

#include "counter_matrix_dialog.h"
#include "error_dialog.h"
#include "hole_dialog.h"
#include "order_window.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <string>

namespace kliche {

// Made-up prices of a shop, round enough to check sums by hand.
PriceList testPrices();

class WindowTest : public ::testing::Test {
protected:
    WindowTest();

    ui::TestHost host;
    ui::Application app{u"Kliche", host};
    Session session{app};
    PriceList prices = testPrices();
    TForm1* f = nullptr;

    // Starts the calculator with `prices` (call again after changing them).
    void start();

    ui::CheckBox& box(int n) const; // CheckBox1 … CheckBox23
    void click(ui::Control& control) { f->userClick(control); }
    void clickBox(int n) { click(box(n)); }
    // Types each character into whatever holds the focus, as keystrokes.
    void type(const std::u16string& keys);
    void reset() { click(*f->Button2); }

    // Box numbers in ascending order, e.g. "1 3 8 12".
    std::string checkedBoxes() const;
    std::string uncheckedBoxes() const;
    std::string enabledBoxes() const; // enabled boxes whatever their state
    std::string focusName() const;    // the focused control's name, "-" for none

    // The next count dialog gets these keystrokes, then a click on "ОК".
    void answerCount(const std::u16string& keys);
    // The next error dialog is closed with its "OK"; its message is recorded.
    void answerError();
    std::vector<std::u16string> errorMessages;

    // Walks to the state where the size fields are offered, by a typical path.
    void chooseBrassFoil(); // Латунь, Тиснение
    void
    chooseMagnesiumEtching(int thicknessBox = 8); // Магний, Травление, Тиснение, thickness, Файл
};

} // namespace kliche
