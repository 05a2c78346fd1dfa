// Unit Kalk_2, class TForm1: the order window.
#pragma once
// The order window. Input flows: the Qt view turns a click or keystroke into a call
// on the widget layer; the layer moves the focus, toggles a box or inserts a
// character and runs the handlers below; the handlers enable, disable and set the
// other controls (which runs their handlers in turn, nested) and write the order
// state; the view redraws what changed. The order in which a handler does its steps
// is the behaviour: nested handlers run to completion inside each step.
//
// The handlers live in several files: order_window_design.cpp builds the controls,
// order_window.cpp starts the window, order_window_options.cpp walks the options and resets
// them, order_window_sizes.cpp filters the size fields, order_window_calc.cpp prices the plate,
// order_window_quote.cpp shows and copies the quote of the price.

#include "application.h"
#include "price_list.h"
#include "quote.h"
#include "session.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kliche {

// The order state that the main window's handlers share.
struct OrderState : PriceList {
    bool Draging = false; // set only while Reset puts "Конгрев" back, so its handler stays quiet
    long double Vis = 0;      // height in cm, as the last calculation read it
    long double Shir = 0;     // width in cm, as the last calculation read it
    long double Zena_pl = 0;  // plate cost, then the order's unrounded total
    long double Zena_min = 0; // minimum charge of the last tariff
    long double Zena = 0;     // rate per cm² of the last tariff
    long double FVivod = 0;   // the area in A4 sheets, when a file output was charged
    std::uint8_t II = 0;      // 1 when only the width has to be typed again
};

class TForm1 : public ui::Form, public OrderState {
public:
    TForm1(ui::Application& app, Session& session);

    Session& session;

    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label7 = nullptr;
    ui::Label* Label8 = nullptr;
    ui::CheckBox* CheckBox1 = nullptr;
    ui::CheckBox* CheckBox2 = nullptr;
    ui::CheckBox* CheckBox3 = nullptr;
    ui::CheckBox* CheckBox4 = nullptr;
    ui::GroupBox* GroupBox1 = nullptr;
    ui::CheckBox* CheckBox5 = nullptr;
    ui::CheckBox* CheckBox6 = nullptr;
    ui::CheckBox* CheckBox7 = nullptr;
    ui::GroupBox* GroupBox2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Label* Label6 = nullptr;
    ui::Edit* Edit1 = nullptr;
    ui::Edit* Edit2 = nullptr;
    ui::GroupBox* GroupBox3 = nullptr;
    ui::CheckBox* CheckBox8 = nullptr;
    ui::CheckBox* CheckBox9 = nullptr;
    ui::CheckBox* CheckBox10 = nullptr;
    ui::CheckBox* CheckBox11 = nullptr;
    ui::CheckBox* CheckBox20 = nullptr;
    ui::CheckBox* CheckBox21 = nullptr;
    ui::CheckBox* CheckBox22 = nullptr;
    ui::CheckBox* CheckBox23 = nullptr;
    ui::GroupBox* GroupBox4 = nullptr;
    ui::CheckBox* CheckBox12 = nullptr;
    ui::CheckBox* CheckBox13 = nullptr;
    ui::GroupBox* GroupBox5 = nullptr;
    ui::CheckBox* CheckBox14 = nullptr;
    ui::CheckBox* CheckBox15 = nullptr;
    ui::CheckBox* CheckBox16 = nullptr;
    ui::GroupBox* GroupBox6 = nullptr;
    ui::CheckBox* CheckBox17 = nullptr;
    ui::CheckBox* CheckBox18 = nullptr;
    ui::CheckBox* CheckBox19 = nullptr;
    ui::Button* Button1 = nullptr;
    ui::Button* Button2 = nullptr;

    // Creation: colours, prices, II.
    void FormCreate();

    // The option flow.
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox6Click();
    void CheckBox7Click();
    void CheckBox8Click();
    void CheckBox9Click();
    void CheckBox10Click();
    void CheckBox11Click();
    void CheckBox12Click();
    void CheckBox13Click();
    void CheckBox14Click();
    void CheckBox15Click();
    void CheckBox16Click();
    void CheckBox17Click();
    void CheckBox18Click();
    void CheckBox19Click();
    void CheckBox20Click();
    void CheckBox21Click();
    void CheckBox22Click();
    void CheckBox23Click();
    void ThicknessChosen();
    void Button2Click(); // "Сброс"

    // The size fields.
    void Edit1Click();
    void Edit2Click();
    void Edit1KeyPress(char16_t& key);
    void Edit2KeyPress(char16_t& key);
    void Edit1Exit();
    void Edit2Exit();

    // "Рассчитать": the size checks, then the price.
    void Button1Click();
    void CalculatePrice();

    // The quote of the shown price (order_window_quote.cpp): its build-up is the result
    // label's hint, its text is copied by the label's "Копировать расчет" and by Ctrl+C.
    // Empty while no price is shown.
    std::optional<PricedOrder> quote;
    void CopyQuote();
    void FormKeyPress(char16_t& key);

private:
    void createDesign();
    void bindHandlers();
    void offerSizeFields();
    void setThicknessBoxesEnabled(bool enabled);
    void resetSizeField(ui::Edit& field, bool focus);
    void sizeFieldExit(ui::Edit& field);
    void showQuote(const CostOrder& order, const CostResult& result);
    void clearQuote();
};

// Starts the calculator: creates the main window (its creation handler reads the
// prices; a failure there is reported and start-up goes on) and shows it.
TForm1& startUp(Session& session);

} // namespace kliche
