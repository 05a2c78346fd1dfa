// Unit Kalk_2, class TForm1: the order window's design.
// The order window's design: every control in creation order with its start
// properties. The calculation's lock-out walks the controls by their position in
// this order, so the order of creation is part of the behaviour.

#include "windows/order_window.h"
#include "windows/size_text.h"

namespace kliche {

using namespace ui;
using namespace ui::colors;

namespace {

// Fields that are not parameters here keep whatever defaults Font gives them. The function is not
// constexpr, so the constants below are set up during static initialization, and createDesign must
// not be called from another file's static initializer.
Font makeFont(int height, bool bold, bool italic, Color color) {
    Font f;
    f.height = height;
    f.bold = bold;
    f.italic = italic;
    f.color = color;
    return f;
}

// Serves the window itself and the two headings Label1 and Label2. Label7 has the same size and
// weight but builds its own font, because its colour differs.
const Font kWindowFont = makeFont(-19, true, false, clBackground);
// Used for the labels above the two size fields. The check boxes look the same by default but
// build their font in the box lambda, so a change here does not reach them.
const Font kBoxFont = makeFont(-16, true, true, clWindowText);
const Font kGroupFont = makeFont(-16, true, false, clWindowText);

} // namespace

// Must run once before bindHandlers and before any use of optionBox, since it fills the member
// pointers that they dereference. CheckBox1 to CheckBox7 are created ahead of GroupBox2 and so
// stay outside the lock-out in CalculatePrice; CheckBox8 to CheckBox23 come after it and fall
// inside. A control moved across that point changes sides.
void TForm1::createDesign() {
    setCaption(u"Расчет стоимости клише");
    setBorderStyle(BorderStyle::Sizeable);
    setCloseButton(true);
    setPosition(540, 197);
    setClientSize(630, 695);
    // Has to come before the first label or group, because their lambdas read the window's colour
    // back through color().
    setColor(clWindow);
    setFont(kWindowFont);

    // Each kind of control with the properties the design gives it; what a row leaves out
    // is the commonest value in the window.
    struct LabelDesign {
        // Null places the label directly on the window; otherwise left and top count from the
        // parent's corner. Label3 at 40 inside GroupBox2 at 240 thus starts near 280 in the
        // window.
        Control* parent = nullptr;
        const char* name = nullptr;
        std::u16string caption;
        int left = 0, top = 0, width = 0, height = 0;
        Font font;
    };
    // Takes the row by value, so the caption and font can be moved out of it without touching the
    // caller's data. The returned address is what the TForm1 member keeps for later use by the
    // handlers.
    auto label = [this](LabelDesign d) {
        auto& c = add<Label>(d.parent, d.name);
        c.setCaption(std::move(d.caption));
        c.setBounds(d.left, d.top, d.width, d.height);
        c.setFont(std::move(d.font));
        // The background is read from the parent, or from the window when there is none, at the
        // moment of creation. A row that wants another colour must set it after this call, as
        // Label7 does.
        c.setColor(d.parent ? d.parent->color() : color());
        return &c;
    };
    // Most boxes start as an option not yet offered: disabled, grayed, no tab stop.
    struct BoxDesign {
        Control* parent = nullptr;
        const char* name = nullptr;
        std::u16string caption;
        int left = 0, top = 0, width = 0;
        bool enabled = false;
        // CheckBox1 and CheckBox2 override this with Unchecked. Button2Click puts the boxes back
        // into these same states by hand, so a start state changed here has to be changed there as
        // well.
        CheckState state = CheckState::Grayed;
        bool tabStop = false;
        // Counted separately within each parent: the four boxes on the window take 0 to 3, and the
        // boxes inside each group start again from 0.
        int tabOrder = 0;
        Color fontColor = clWindowText;
    };
    // All boxes share a height of 17. Rows inside the groups are 23 apart, for example 24, 47 and
    // 70 in GroupBox1, which leaves 6 between neighbours.
    auto box = [this](BoxDesign d) {
        auto& c = add<CheckBox>(d.parent, d.name);
        c.setCaption(std::move(d.caption));
        c.setBounds(d.left, d.top, d.width, 17);
        c.setFont(makeFont(-16, true, true, d.fontColor));
        c.setEnabled(d.enabled);
        // No click handler is bound yet at this point. Once bindHandlers has run, a state set from
        // code can run the box's handler, so the start states belong here and not after the
        // binding.
        c.setState(d.state);
        c.setTabStop(d.tabStop, d.tabOrder);
        return &c;
    };
    // There is no parent field because the groups all stand directly on the window; the lambda
    // passes a null parent for them.
    struct GroupDesign {
        const char* name = nullptr;
        std::u16string caption;
        int left = 0, top = 0, width = 0, height = 0;
        int tabOrder = 0;
    };
    auto group = [this](GroupDesign d) {
        auto& c = add<GroupBox>(nullptr, d.name);
        c.setCaption(std::move(d.caption));
        c.setBounds(d.left, d.top, d.width, d.height);
        c.setFont(kGroupFont);
        c.setColor(color());
        c.setTabStop(false, d.tabOrder);
        return &c;
    };
    // The two size fields differ only in where they stand and their tab order.
    struct EditDesign {
        Control* parent = nullptr;
        const char* name = nullptr;
        int left = 0;
        int tabOrder = 0;
    };
    // Top, width and height are fixed, so the two fields stay in one row. They begin at 47, below
    // the labels above them, which end at 22 + 19 = 41.
    auto edit = [this](EditDesign d) {
        auto& c = add<Edit>(d.parent, d.name);
        // The same placeholder that Button2Click writes back on Reset, so a new window and a reset
        // one show the same text.
        c.setText(kUntypedSize);
        c.setBounds(d.left, 47, 41, 27);
        c.setFont(makeFont(-16, false, true, clBlue));
        c.setColor(clWindow);
        // Four characters hold a size such as 12,5 but not 100,5. The placeholder "00,0" fills the
        // limit exactly, so a longer placeholder would need a larger limit.
        c.setMaxLength(4);
        c.setAlignment(Alignment::Center);
        // The fields stay locked until offerSizeFields enables them at the end of a chain of
        // choices; which click gets there depends on whether engraving was chosen.
        c.setEnabled(false);
        c.setTabStop(false, d.tabOrder);
        return &c;
    };
    // The buttons stand in one row at the bottom.
    struct ButtonDesign {
        const char* name = nullptr;
        std::u16string caption;
        int left = 0;
        bool enabled = false;
        int tabOrder = 0;
        Color fontColor = clWindowText;
    };
    // The row ends at 658 + 25 = 683, which leaves 12 above the lower edge of the 695 high client
    // area. A change of window height has to be carried over here by hand.
    auto button = [this](ButtonDesign d) {
        auto& c = add<Button>(nullptr, d.name);
        c.setCaption(std::move(d.caption));
        c.setBounds(d.left, 658, 107, 25);
        c.setFont(makeFont(-16, true, true, d.fontColor));
        c.setEnabled(d.enabled);
        c.setTabStop(false, d.tabOrder);
        return &c;
    };
    // Shortens the rows of the two material boxes, which are the ones that start unchecked instead
    // of grayed.
    constexpr auto U = CheckState::Unchecked;

    // Designated initializers must follow the order in which the struct declares its fields, so a
    // row that names them in another order does not compile. Fields left out, here the parent,
    // take the struct's defaults.
    Label1 = label({.name = "Label1",
                    .caption = u"Материал клише",
                    .left = 51,
                    .top = 20,
                    .width = 150,
                    .height = 22,
                    .font = kWindowFont});
    Label2 = label({.name = "Label2",
                    .caption = u"Метод изготовления",
                    .left = 382,
                    .top = 20,
                    .width = 179,
                    .height = 22,
                    .font = kWindowFont});
    Label7 = label({.name = "Label7",
                    .caption = u"Стоимость Вашего клише",
                    .left = 16,
                    .top = 623,
                    .width = 228,
                    .height = 22,
                    .font = makeFont(-19, true, false, clBlue)});
    // Replaces the window colour that the label lambda has just set, so it has to follow the call.
    Label7->setColor(clBlack);
    // CalculatePrice shows this heading together with Label8, and Button2Click hides both again.
    Label7->setVisible(false);
    // Starts empty; CalculatePrice writes the formatted price into it.
    Label8 = label({.name = "Label8",
                    .caption = u"",
                    .left = 43,
                    .top = 661,
                    .width = 174,
                    .height = 22,
                    .font = makeFont(-16, true, true, clBlue)});
    // Keeps the label at its full width of 174, so that centring has room to work. The price is
    // then centred at 43 + 87 = 130, the same middle as Label7 above it at 16 + 114 = 130.
    Label8->setAutoSize(false);
    Label8->setTransparent(false);
    Label8->setAlignment(Alignment::Center);
    Label8->setVisible(false);
    // After "Рассчитать" the focus rests on the window, so nothing else would tell a screen
    // reader that a price appeared.
    Label8->setStatusText(true);

    // Together with CheckBox2 this is where the option flow starts, so these two boxes are enabled
    // from the beginning. A tick here also ticks CheckBox3, CheckBox8 and CheckBox12 through their
    // handlers.
    CheckBox1 = box({.name = "CheckBox1",
                     .caption = u"Латунь",
                     .left = 32,
                     .top = 48,
                     .width = 97,
                     .enabled = true,
                     .state = U,
                     .tabOrder = 0,
                     .fontColor = clRed});
    CheckBox2 = box({.name = "CheckBox2",
                     .caption = u"Магний",
                     .left = 152,
                     .top = 48,
                     .width = 97,
                     .enabled = true,
                     .state = U,
                     .tabOrder = 1});
    // Offered to the user by CheckBox2Click. With brass, CheckBox1Click ticks it from code and
    // keeps it locked.
    CheckBox3 = box({.name = "CheckBox3",
                     .caption = u"Гравировка",
                     .left = 360,
                     .top = 48,
                     .width = 97,
                     .tabOrder = 2});
    // Its state is read well beyond its own handler: Button1Click picks the size limits by it, and
    // the handlers of CheckBox14 to CheckBox16 return at once unless it is checked.
    CheckBox4 = box({.name = "CheckBox4",
                     .caption = u"Травление",
                     .left = 488,
                     .top = 48,
                     .width = 97,
                     .tabOrder = 3});

    // Needs no place in the lock-out range: the handler of whichever type is chosen disables all
    // three boxes of this group itself.
    GroupBox1 = group({.name = "GroupBox1",
                       .caption = u"Тип клише",
                       .left = 16,
                       .top = 88,
                       .width = 201,
                       .height = 105,
                       .tabOrder = 4});
    CheckBox5 = box({.parent = GroupBox1,
                     .name = "CheckBox5",
                     .caption = u"Конгрев",
                     .left = 16,
                     .top = 24,
                     .width = 97,
                     .tabOrder = 0});
    CheckBox6 = box({.parent = GroupBox1,
                     .name = "CheckBox6",
                     .caption = u"Тиснение",
                     .left = 16,
                     .top = 47,
                     .width = 97,
                     .tabOrder = 1});
    CheckBox7 = box({.parent = GroupBox1,
                     .name = "CheckBox7",
                     .caption = u"Блинт",
                     .left = 16,
                     .top = 70,
                     .width = 97,
                     .tabOrder = 2});

    // The lock-out in CalculatePrice begins at the control created right after this one. If
    // GroupBox3 to GroupBox6 and their boxes were created earlier, those boxes could stay enabled
    // after the price is shown.
    GroupBox2 = group({.name = "GroupBox2",
                       .caption = u"Размер клише (см)",
                       .left = 240,
                       .top = 216,
                       .width = 369,
                       .height = 137,
                       .tabOrder = 5});
    Label3 = label({.parent = GroupBox2,
                    .name = "Label3",
                    .caption = u"Ширина",
                    .left = 40,
                    .top = 22,
                    .width = 61,
                    .height = 19,
                    .font = kBoxFont});
    Label4 = label({.parent = GroupBox2,
                    .name = "Label4",
                    .caption = u"Высота",
                    .left = 232,
                    .top = 22,
                    .width = 57,
                    .height = 19,
                    .font = kBoxFont});
    // This and Label6 start empty and stand one below the other under the size fields, which end
    // at 47 + 27 = 74; the two lines begin at 76 and 101.
    Label5 = label({.parent = GroupBox2,
                    .name = "Label5",
                    .caption = u"",
                    .left = 6,
                    .top = 76,
                    .width = 4,
                    .height = 19,
                    .font = makeFont(-16, true, true, clPurple)});
    Label6 = label({.parent = GroupBox2,
                    .name = "Label6",
                    .caption = u"",
                    .left = 6,
                    .top = 101,
                    .width = 4,
                    .height = 19,
                    .font = makeFont(-16, true, true, clPurple)});
    // Button1Click reads this field into Shir, the width, and Edit2 into Vis, the height.
    Edit1 = edit({.parent = GroupBox2, .name = "Edit1", .left = 56, .tabOrder = 0});
    Edit2 = edit({.parent = GroupBox2, .name = "Edit2", .left = 239, .tabOrder = 1});
    // Announced by the labels above them, not by their group's caption.
    Edit1->setAccessibleName(Label3->caption());
    // Needs both the label and the field to exist already. Taking the name from the caption keeps
    // the spoken and the visible wording the same when the label's row is edited.
    Edit2->setAccessibleName(Label4->caption());

    // The eight boxes form two columns, at 16 and 109. Read row by row they run from the thickest
    // to the thinnest: 7 and 6,35, then 5 and 4, 3 and 2, 1,75 and 1. The order of creation is
    // different, so position and box number do not match.
    GroupBox3 = group({.name = "GroupBox3",
                       .caption = u"Толщина пластины",
                       .left = 16,
                       .top = 215,
                       .width = 201,
                       .height = 138,
                       .tabOrder = 6});
    CheckBox8 = box({.parent = GroupBox3,
                     .name = "CheckBox8",
                     .caption = u"7 мм",
                     .left = 16,
                     .top = 32,
                     .width = 73,
                     .tabOrder = 0});
    CheckBox9 = box({.parent = GroupBox3,
                     .name = "CheckBox9",
                     .caption = u"4 мм",
                     .left = 109,
                     .top = 55,
                     .width = 68,
                     .tabOrder = 1});
    CheckBox10 = box({.parent = GroupBox3,
                      .name = "CheckBox10",
                      .caption = u"3 мм",
                      .left = 16,
                      .top = 78,
                      .width = 73,
                      .tabOrder = 2});
    CheckBox11 = box({.parent = GroupBox3,
                      .name = "CheckBox11",
                      .caption = u"2 мм",
                      .left = 109,
                      .top = 78,
                      .width = 68,
                      .tabOrder = 3});
    // This box and the next three differ from the other thickness boxes in having a tab stop and
    // black text. Their tab order continues at 4, after the four boxes created before them.
    CheckBox20 = box({.parent = GroupBox3,
                      .name = "CheckBox20",
                      .caption = u"6,35 мм",
                      .left = 109,
                      .top = 32,
                      .width = 76,
                      .tabStop = true,
                      .tabOrder = 4,
                      .fontColor = clBlack});
    CheckBox21 = box({.parent = GroupBox3,
                      .name = "CheckBox21",
                      .caption = u"5 мм",
                      .left = 16,
                      .top = 55,
                      .width = 65,
                      .tabStop = true,
                      .tabOrder = 5,
                      .fontColor = clBlack});
    CheckBox22 = box({.parent = GroupBox3,
                      .name = "CheckBox22",
                      .caption = u"1,75 мм",
                      .left = 16,
                      .top = 101,
                      .width = 73,
                      .tabStop = true,
                      .tabOrder = 6,
                      .fontColor = clBlack});
    CheckBox23 = box({.parent = GroupBox3,
                      .name = "CheckBox23",
                      .caption = u"1 мм",
                      .left = 109,
                      .top = 101,
                      .width = 68,
                      .tabStop = true,
                      .tabOrder = 7,
                      .fontColor = clBlack});

    GroupBox4 = group({.name = "GroupBox4",
                       .caption = u"Исходное изображение",
                       .left = 326,
                       .top = 88,
                       .width = 185,
                       .height = 73,
                       .tabOrder = 7});
    // Ticked from code when engraving is chosen. Its handler leaves the size fields alone in that
    // case, because the plate type handlers offer them instead.
    CheckBox12 = box({.parent = GroupBox4,
                      .name = "CheckBox12",
                      .caption = u"Файл",
                      .left = 16,
                      .top = 24,
                      .width = 97,
                      .tabOrder = 0});
    CheckBox13 = box({.parent = GroupBox4,
                      .name = "CheckBox13",
                      .caption = u"Пленка",
                      .left = 16,
                      .top = 47,
                      .width = 97,
                      .tabOrder = 1});

    GroupBox5 = group({.name = "GroupBox5",
                       .caption = u"Сопутствующие работы",
                       .left = 16,
                       .top = 376,
                       .width = 593,
                       .height = 105,
                       .tabOrder = 8});
    CheckBox14 = box({.parent = GroupBox5,
                      .name = "CheckBox14",
                      .caption = u"Резка фасок",
                      .left = 16,
                      .top = 25,
                      .width = 137,
                      .tabOrder = 0});
    // Becomes available through CheckBox14Click, so milling is offered once bevel cutting has been
    // chosen on an etched plate.
    CheckBox15 = box({.parent = GroupBox5,
                      .name = "CheckBox15",
                      .caption = u"Фрезерование полок по периметру",
                      .left = 16,
                      .top = 48,
                      .width = 401,
                      .tabOrder = 1});
    CheckBox16 = box({.parent = GroupBox5,
                      .name = "CheckBox16",
                      .caption = u"Сверление отверстий",
                      .left = 16,
                      .top = 71,
                      .width = 193,
                      .tabOrder = 2});

    GroupBox6 = group({.name = "GroupBox6",
                       .caption = u"Сопутствующие услуги",
                       .left = 16,
                       .top = 504,
                       .width = 593,
                       .height = 105,
                       .tabOrder = 9});
    // Offered early, by CheckBox1Click and CheckBox3Click, and may still be enabled and unticked
    // when the price is calculated. Being created after GroupBox2, it is then locked along with
    // the rest.
    CheckBox17 = box({.parent = GroupBox6,
                      .name = "CheckBox17",
                      .caption = u"Глубина травления (гравировки) 1,5 - 4 мм",
                      .left = 16,
                      .top = 25,
                      .width = 337,
                      .tabOrder = 0});
    // Shares its handler's work with CheckBox19: a click on either disables both, so the second
    // can no longer be added.
    CheckBox18 = box({.parent = GroupBox6,
                      .name = "CheckBox18",
                      .caption = u"Срочный заказ менее чем за одну рабочую смену в будние дни",
                      .left = 16,
                      .top = 48,
                      .width = 465,
                      .tabOrder = 1});
    CheckBox19 = box({.parent = GroupBox6,
                      .name = "CheckBox19",
                      .caption = u"Срочный заказ менее чем за одну рабочую смену в выходные дни",
                      .left = 16,
                      .top = 71,
                      .width = 489,
                      .tabOrder = 2});

    // Created inside the lock-out range but passed over there, since the walk takes check boxes
    // alone; CalculatePrice therefore disables this button in a step of its own.
    Button1 = button({.name = "Button1",
                      .caption = u"Рассчитать",
                      .left = 326,
                      .enabled = false,
                      .tabOrder = 10,
                      .fontColor = clOlive});
    // Not being a check box, it too is passed over by the lock-out, so Reset remains available
    // after a price has been shown.
    Button2 = button(
        {.name = "Button2", .caption = u"Сброс", .left = 488, .enabled = true, .tabOrder = 11});
}

// The lambdas hold a plain pointer to this form, so the form must stay at the same address and
// outlive any event its controls can raise. Ticks made from code pass through these same slots,
// which is how one choice can set off the handlers of others.
void TForm1::bindHandlers() {
    CheckBox1->onClick = [this] { CheckBox1Click(); };
    CheckBox2->onClick = [this] { CheckBox2Click(); };
    CheckBox3->onClick = [this] { CheckBox3Click(); };
    CheckBox4->onClick = [this] { CheckBox4Click(); };
    CheckBox5->onClick = [this] { CheckBox5Click(); };
    CheckBox6->onClick = [this] { CheckBox6Click(); };
    CheckBox7->onClick = [this] { CheckBox7Click(); };
    // The eight thickness boxes have separate methods, but all of them end in ThicknessChosen,
    // which locks the whole group and offers the source image boxes.
    CheckBox8->onClick = [this] { CheckBox8Click(); };
    CheckBox9->onClick = [this] { CheckBox9Click(); };
    CheckBox10->onClick = [this] { CheckBox10Click(); };
    CheckBox11->onClick = [this] { CheckBox11Click(); };
    CheckBox12->onClick = [this] { CheckBox12Click(); };
    CheckBox13->onClick = [this] { CheckBox13Click(); };
    CheckBox14->onClick = [this] { CheckBox14Click(); };
    CheckBox15->onClick = [this] { CheckBox15Click(); };
    CheckBox16->onClick = [this] { CheckBox16Click(); };
    CheckBox17->onClick = [this] { CheckBox17Click(); };
    CheckBox18->onClick = [this] { CheckBox18Click(); };
    CheckBox19->onClick = [this] { CheckBox19Click(); };
    CheckBox20->onClick = [this] { CheckBox20Click(); };
    CheckBox21->onClick = [this] { CheckBox21Click(); };
    CheckBox22->onClick = [this] { CheckBox22Click(); };
    CheckBox23->onClick = [this] { CheckBox23Click(); };
    Edit1->onClick = [this] { Edit1Click(); };
    Edit1->onExit = [this] { Edit1Exit(); };
    // The key arrives by reference and is passed on the same way, so the handler works on the
    // caller's character and not on a copy.
    Edit1->onKeyPress = [this](char16_t& key) { Edit1KeyPress(key); };
    Edit2->onClick = [this] { Edit2Click(); };
    Edit2->onExit = [this] { Edit2Exit(); };
    Edit2->onKeyPress = [this](char16_t& key) { Edit2KeyPress(key); };
    Button1->onClick = [this] { Button1Click(); };
    Button2->onClick = [this] { Button2Click(); };
    // Set on the form itself and not on a control, in addition to the key handlers of the two size
    // fields.
    onKeyPress = [this](char16_t& key) { FormKeyPress(key); };
}

} // namespace kliche
