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

// The option boxes by what they choose (the n of CheckBox<n>), so that a row of
// steps reads as an order: choose(kMagnesium), choose(kEtching), choose(k5mm).
inline constexpr int kBrass = 1;
inline constexpr int kMagnesium = 2;
inline constexpr int kEngraving = 3;
inline constexpr int kEtching = 4;
inline constexpr int kCongreve = 5;
inline constexpr int kFoil = 6;  // "Тиснение"
inline constexpr int kBlind = 7; // "Блинт"
inline constexpr int k7mm = 8;
inline constexpr int k4mm = 9;
inline constexpr int k3mm = 10;
inline constexpr int k2mm = 11;
inline constexpr int kFile = 12;
inline constexpr int kFilm = 13;
inline constexpr int kBevelCutting = 14;
inline constexpr int kMilling = 15; // shelves around the perimeter
inline constexpr int kHoles = 16;
inline constexpr int kDeep = 17; // etching or engraving 1,5 - 4 mm deep
inline constexpr int kUrgentWeekdays = 18;
inline constexpr int kUrgentDaysOff = 19;
inline constexpr int k6_35mm = 20;
inline constexpr int k5mm = 21;
inline constexpr int k1_75mm = 22;
inline constexpr int k1mm = 23;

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
    // Магний, Травление, Тиснение, the thickness, Файл
    void chooseMagnesiumEtching(int thicknessBox = k7mm);
};

} // namespace kliche
