#pragma once
// Drives the calculator's windows through the widget layer as a user would, and
// reads back what the user would see.

#include "widgets/tests/test_host.h"
#include "windows/counter_matrix_dialog.h"
#include "windows/error_dialog.h"
#include "windows/hole_dialog.h"
#include "windows/order_window.h"

#include <gtest/gtest.h>

#include <string>

namespace kliche {

// Made-up prices of a shop, round enough to check sums by hand.
PriceList testPrices();

// One calculator, started in SetUp() with `prices` handed over from memory. A test
// that needs other prices or another decimal separator sets them in its fixture's
// constructor, which runs before SetUp().
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { start(pricesInMemory(prices)); }

    ui::TestHost host;
    ui::Application app{u"Kliche", host};
    Session session{app};
    PriceList prices = testPrices();
    TForm1* f = nullptr;

    // Starts the calculator's main window, its creation handler reading the prices
    // with `loader`. A fixture that reads a workbook calls this instead of SetUp();
    // there is one main window a test.
    void start(PriceLoader loader);

    ui::CheckBox& box(int n) const; // by its name: box(kEtching)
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
    // Магний, Травление, Тиснение, the thickness, Файл
    void chooseMagnesiumEtching(int thicknessBox = k7mm);
};

} // namespace kliche
