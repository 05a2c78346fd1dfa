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
// order_window_quote.cpp shows and copies the quote of the price, order_window_workbook.cpp
// offers the window's own menu (another workbook, the same one read again, the program's
// facts).

#include "cost/cost.h"
#include "cost/quote.h"
#include "prices/price_list.h"
#include "widgets/application.h"
#include "windows/session.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kliche {

// The order state that the main window's handlers share.
struct OrderState {
    PriceList prices;     // read from the workbook once, at start-up
    bool Draging = false; // set only while Reset puts "Конгрев" back, so its handler stays quiet
    long double Vis = 0;      // height in cm, as the last calculation read it
    long double Shir = 0;     // width in cm, as the last calculation read it
    long double Zena_pl = 0;  // plate cost, then the order's unrounded total
    long double Zena_min = 0; // minimum charge of the last tariff
    long double Zena = 0;     // rate per cm² of the last tariff
    long double FVivod = 0;   // the area in A4 sheets, when a file output was charged
    std::uint8_t II = 0;      // 1 when only the width has to be typed again
};

// The option boxes by what they choose: each is the n of CheckBox<n>. The handlers keep
// the design's names; the program's own code that reads or enters an order (the order the
// price reads, the quote tool's driver, the tests) names a box by what it chooses,
// optionBox(kEtching), not by its number.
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
inline constexpr int kOptionBoxCount = 23; // CheckBox1 … CheckBox23

// The controls keep their design names; each is listed with its caption and role,
// group by group, in creation order (the calculation's lock-out counts positions in
// that order). "Offered" means enabled; a grayed box is an option not yet chosen.
class TForm1 : public ui::Form, public OrderState {
public:
    TForm1(ui::Application& app, Session& session);

    Session& session;

    // On the window itself: the two headings, the material and method boxes, and the
    // result at the bottom.
    ui::Label* Label1 = nullptr; // "Материал клише": heading over CheckBox1 and CheckBox2
    ui::Label* Label2 = nullptr; // "Метод изготовления": heading over CheckBox3 and CheckBox4
    ui::Label* Label7 = nullptr; // "Стоимость Вашего клише": shown with the result
    ui::Label* Label8 = nullptr; // the result, "<total> руб.", white; hidden until priced

    ui::CheckBox* CheckBox1 = nullptr; // "Латунь": brass, always engraved at 7 mm from a file
    ui::CheckBox* CheckBox2 = nullptr; // "Магний": magnesium, engraved or etched
    ui::CheckBox* CheckBox3 = nullptr; // "Гравировка": engraving
    ui::CheckBox* CheckBox4 = nullptr; // "Травление": etching

    // "Тип клише": the plate type.
    ui::GroupBox* GroupBox1 = nullptr;
    ui::CheckBox* CheckBox5 = nullptr; // "Конгрев": Congreve; asks for the counter-matrices
    ui::CheckBox* CheckBox6 = nullptr; // "Тиснение": foil stamping
    ui::CheckBox* CheckBox7 = nullptr; // "Блинт": blind embossing

    // "Размер клише (см)": the plate size.
    ui::GroupBox* GroupBox2 = nullptr;
    ui::Label* Label3 = nullptr; // "Ширина", over Edit1
    ui::Label* Label4 = nullptr; // "Высота", over Edit2
    ui::Label* Label5 = nullptr; // "Максимальный размер для гравировки - …", from the workbook
    ui::Label* Label6 = nullptr; // "Максимальный размер для травления - …", from the workbook
    ui::Edit* Edit1 = nullptr; // the width in cm, one decimal, "00,0" at the start
    ui::Edit* Edit2 = nullptr; // the height; under etching a click into it offers the works

    // "Толщина пластины": the plate thickness, etching only (engraving is 7 mm).
    ui::GroupBox* GroupBox3 = nullptr;
    ui::CheckBox* CheckBox8 = nullptr;  // "7 мм"
    ui::CheckBox* CheckBox9 = nullptr;  // "4 мм"
    ui::CheckBox* CheckBox10 = nullptr; // "3 мм"
    ui::CheckBox* CheckBox11 = nullptr; // "2 мм"
    ui::CheckBox* CheckBox20 = nullptr; // "6,35 мм", priced as 7 mm
    ui::CheckBox* CheckBox21 = nullptr; // "5 мм", priced as 4 mm
    ui::CheckBox* CheckBox22 = nullptr; // "1,75 мм", priced as 2 mm
    ui::CheckBox* CheckBox23 = nullptr; // "1 мм", priced as 2 mm

    // "Исходное изображение": where the artwork comes from.
    ui::GroupBox* GroupBox4 = nullptr;
    ui::CheckBox* CheckBox12 = nullptr; // "Файл": a file, charged per A4 sheet when etched
    ui::CheckBox* CheckBox13 = nullptr; // "Пленка": a film, which adds nothing

    // "Сопутствующие работы": related works, etching only.
    ui::GroupBox* GroupBox5 = nullptr;
    ui::CheckBox* CheckBox14 = nullptr; // "Резка фасок": bevel cutting, per cm of perimeter
    ui::CheckBox* CheckBox15 = nullptr; // "Фрезерование полок по периметру": after bevel cutting
    ui::CheckBox* CheckBox16 = nullptr; // "Сверление отверстий": asks for the number of holes

    // "Сопутствующие услуги": related services, surcharges on the plate cost.
    ui::GroupBox* GroupBox6 = nullptr;
    ui::CheckBox* CheckBox17 = nullptr; // "Глубина травления (гравировки) 1,5 - 4 мм"
    ui::CheckBox* CheckBox18 = nullptr; // "Срочный заказ … в будние дни": urgent on weekdays
    ui::CheckBox* CheckBox19 = nullptr; // "Срочный заказ … в выходные дни": urgent on days off

    // Below the groups.
    ui::Button* Button1 = nullptr; // "Рассчитать": checks the size and prices the plate
    ui::Button* Button2 = nullptr; // "Сброс": back to the start state for a new order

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

    // The eight thickness boxes, in the order every handler goes through them:
    // 7, 4, 3, 2, 6,35, 5, 1,75 and 1 mm.
    std::array<ui::CheckBox*, 8> thicknessBoxes() const;
    // The option box named by one of the constants above (CheckBox<n>); any other n is
    // std::out_of_range.
    ui::CheckBox& optionBox(int n) const;
    void setThicknessBoxesEnabled(bool enabled);
    // The order as the price reads it: the boxes that are checked (grayed counts as
    // not chosen), the sizes of the last calculation and the two counts.
    CostOrder costOrder() const;
    // The quote of the shown price (order_window_quote.cpp): its build-up is the result
    // label's hint; the customer's text is copied by the label's "Копировать расчет" and
    // by Ctrl+C, the shop's by "Копировать расчет с выкладками". Empty while no price is
    // shown.
    std::optional<PricedOrder> quote;
    // The report of the last reading when it did not give the whole price list (the
    // creation handler sets it). The window still prices from what was read, but the
    // customer's quote (copy, print, PDF) is refused, and the shop's copy says so first.
    std::optional<std::u16string> priceReadFailure;
    void CopyQuote();
    void CopyDetailedQuote();
    void FormKeyPress(char16_t& key);

    // The window's own context menu (order_window_workbook.cpp). Opening another workbook
    // or reading the same one again replaces the prices only when the workbook is read
    // whole; the window then stands as if the program had just started with it: every
    // control as designed, the order state and both counts back to zero, the tariff of
    // the last price forgotten. A workbook that is not read whole changes nothing: the
    // window says so and goes on with the prices it has.
    void openPriceWorkbook();
    void rereadPriceWorkbook();
    void showAbout();
    // "О программе": the program's version, the workbook in use, the licence.
    std::u16string aboutText() const;

private:
    // A window of the design alone, which startAgain() puts this one back to: built only
    // then, it runs no creation handler and reaches nothing of the session.
    struct DesignOnly {};
    TForm1(ui::Application& app, Session& session, DesignOnly);

    void createDesign();
    void bindHandlers();
    void offerWorkbookMenu();
    void startAgain();
    void replacePriceWorkbook(const std::optional<std::filesystem::path>& file);
    // False, after telling the user why, when the prices were not read whole.
    bool customerQuoteAllowed();
    void offerSizeFields();
    // Puts "00,0" into a size field with its whole text selected.
    void clearSizeField(ui::Edit& field);
    // Opens a size field for a new number: enabled, "00,0" selected, focused.
    void offerSizeAgain(ui::Edit& field);
    void sizeFieldExit(ui::Edit& field);
    const std::u16string& optionGroupCaption(const ui::CheckBox& box) const;
    void showQuote(const CostOrder& order, const CostResult& result);
    void clearQuote();
};

// Starts the calculator: creates the main window (its creation handler reads the
// prices; a failure there is reported and start-up goes on) and shows it.
TForm1& startUp(Session& session);

// Today's date in the local time zone, as the quote shows it: "16.12.2026".
std::u16string todayText();

} // namespace kliche
