// Unit Kalk_2, class TForm1: the order window's design.
// The order window's design: every control in creation order with its start
// properties. The calculation's lock-out walks the controls by their position in
// this order, so the order of creation is part of the behaviour.

#include "order_window.h"
#include "size_text.h"

namespace kliche {

using namespace ui;
using namespace ui::colors;

namespace {

Font makeFont(int height, bool bold, bool italic, Color color) {
    Font f;
    f.height = height;
    f.bold = bold;
    f.italic = italic;
    f.color = color;
    return f;
}

const Font kWindowFont = makeFont(-19, true, false, clBackground);
const Font kBoxFont = makeFont(-16, true, true, clWindowText);
const Font kGroupFont = makeFont(-16, true, false, clWindowText);

} // namespace

void TForm1::createDesign() {
    setCaption(u"Расчет стоимости клише");
    setBorderStyle(BorderStyle::Sizeable);
    setCloseButton(true);
    setPosition(540, 197);
    setClientSize(630, 695);
    setColor(clWindow);
    setFont(kWindowFont);

    auto label = [this](Control* parent, const char* name, std::u16string caption, int l, int t,
                        int w, int h, Font f) {
        auto& c = add<Label>(parent, name);
        c.setCaption(std::move(caption));
        c.setBounds(l, t, w, h);
        c.setFont(std::move(f));
        c.setColor(parent ? parent->color() : color());
        return &c;
    };
    auto box = [this](Control* parent, const char* name, std::u16string caption, int l, int t,
                      int w, bool enabled, CheckState state, bool stop, int order,
                      Color fontColor) {
        auto& c = add<CheckBox>(parent, name);
        c.setCaption(std::move(caption));
        c.setBounds(l, t, w, 17);
        c.setFont(makeFont(-16, true, true, fontColor));
        c.setEnabled(enabled);
        c.setState(state);
        c.setTabStop(stop, order);
        return &c;
    };
    auto group = [this](const char* name, std::u16string caption, int l, int t, int w, int h,
                        int order) {
        auto& c = add<GroupBox>(nullptr, name);
        c.setCaption(std::move(caption));
        c.setBounds(l, t, w, h);
        c.setFont(kGroupFont);
        c.setColor(color());
        c.setTabStop(false, order);
        return &c;
    };
    auto edit = [this](Control* parent, const char* name, int l, int order) {
        auto& c = add<Edit>(parent, name);
        c.setText(kUntypedSize);
        c.setBounds(l, 47, 41, 27);
        c.setFont(makeFont(-16, false, true, clBlue));
        c.setColor(clWindow);
        c.setMaxLength(4);
        c.setAlignment(Alignment::Center);
        c.setEnabled(false);
        c.setTabStop(false, order);
        return &c;
    };
    auto button = [this](const char* name, std::u16string caption, int l, bool enabled, int order,
                         Color fontColor) {
        auto& c = add<Button>(nullptr, name);
        c.setCaption(std::move(caption));
        c.setBounds(l, 658, 107, 25);
        c.setFont(makeFont(-16, true, true, fontColor));
        c.setEnabled(enabled);
        c.setTabStop(false, order);
        return &c;
    };
    constexpr auto U = CheckState::Unchecked;
    constexpr auto G = CheckState::Grayed;

    Label1 = label(nullptr, "Label1", u"Материал клише", 51, 20, 150, 22, kWindowFont);
    Label2 = label(nullptr, "Label2", u"Метод изготовления", 382, 20, 179, 22, kWindowFont);
    Label7 = label(nullptr, "Label7", u"Стоимость Вашего клише", 16, 623, 228, 22,
                   makeFont(-19, true, false, clBlue));
    Label7->setColor(clBlack);
    Label7->setVisible(false);
    Label8 = label(nullptr, "Label8", u"", 43, 661, 174, 22, makeFont(-16, true, true, clBlue));
    Label8->setAutoSize(false);
    Label8->setTransparent(false);
    Label8->setAlignment(Alignment::Center);
    Label8->setVisible(false);

    CheckBox1 = box(nullptr, "CheckBox1", u"Латунь", 32, 48, 97, true, U, false, 0, clRed);
    CheckBox2 = box(nullptr, "CheckBox2", u"Магний", 152, 48, 97, true, U, false, 1, clWindowText);
    CheckBox3 =
        box(nullptr, "CheckBox3", u"Гравировка", 360, 48, 97, false, G, false, 2, clWindowText);
    CheckBox4 =
        box(nullptr, "CheckBox4", u"Травление", 488, 48, 97, false, G, false, 3, clWindowText);

    GroupBox1 = group("GroupBox1", u"Тип клише", 16, 88, 201, 105, 4);
    CheckBox5 =
        box(GroupBox1, "CheckBox5", u"Конгрев", 16, 24, 97, false, G, false, 0, clWindowText);
    CheckBox6 =
        box(GroupBox1, "CheckBox6", u"Тиснение", 16, 47, 97, false, G, false, 1, clWindowText);
    CheckBox7 = box(GroupBox1, "CheckBox7", u"Блинт", 16, 70, 97, false, G, false, 2, clWindowText);

    GroupBox2 = group("GroupBox2", u"Размер клише (см)", 240, 216, 369, 137, 5);
    Label3 = label(GroupBox2, "Label3", u"Ширина", 40, 22, 61, 19, kBoxFont);
    Label4 = label(GroupBox2, "Label4", u"Высота", 232, 22, 57, 19, kBoxFont);
    Label5 = label(GroupBox2, "Label5", u"", 6, 76, 4, 19, makeFont(-16, true, true, clPurple));
    Label6 = label(GroupBox2, "Label6", u"", 6, 101, 4, 19, makeFont(-16, true, true, clPurple));
    Edit1 = edit(GroupBox2, "Edit1", 56, 0);
    Edit2 = edit(GroupBox2, "Edit2", 239, 1);
    // Announced by the labels above them, not by their group's caption.
    Edit1->setAccessibleName(Label3->caption());
    Edit2->setAccessibleName(Label4->caption());

    GroupBox3 = group("GroupBox3", u"Толщина пластины", 16, 215, 201, 138, 6);
    CheckBox8 = box(GroupBox3, "CheckBox8", u"7 мм", 16, 32, 73, false, G, false, 0, clWindowText);
    CheckBox9 = box(GroupBox3, "CheckBox9", u"4 мм", 109, 55, 68, false, G, false, 1, clWindowText);
    CheckBox10 =
        box(GroupBox3, "CheckBox10", u"3 мм", 16, 78, 73, false, G, false, 2, clWindowText);
    CheckBox11 =
        box(GroupBox3, "CheckBox11", u"2 мм", 109, 78, 68, false, G, false, 3, clWindowText);
    CheckBox20 = box(GroupBox3, "CheckBox20", u"6,35 мм", 109, 32, 76, false, G, true, 4, clBlack);
    CheckBox21 = box(GroupBox3, "CheckBox21", u"5 мм", 16, 55, 65, false, G, true, 5, clBlack);
    CheckBox22 = box(GroupBox3, "CheckBox22", u"1,75 мм", 16, 101, 73, false, G, true, 6, clBlack);
    CheckBox23 = box(GroupBox3, "CheckBox23", u"1 мм", 109, 101, 68, false, G, true, 7, clBlack);

    GroupBox4 = group("GroupBox4", u"Исходное изображение", 326, 88, 185, 73, 7);
    CheckBox12 =
        box(GroupBox4, "CheckBox12", u"Файл", 16, 24, 97, false, G, false, 0, clWindowText);
    CheckBox13 =
        box(GroupBox4, "CheckBox13", u"Пленка", 16, 47, 97, false, G, false, 1, clWindowText);

    GroupBox5 = group("GroupBox5", u"Сопутствующие работы", 16, 376, 593, 105, 8);
    CheckBox14 =
        box(GroupBox5, "CheckBox14", u"Резка фасок", 16, 25, 137, false, G, false, 0, clWindowText);
    CheckBox15 = box(GroupBox5, "CheckBox15", u"Фрезерование полок по периметру", 16, 48, 401,
                     false, G, false, 1, clWindowText);
    CheckBox16 = box(GroupBox5, "CheckBox16", u"Сверление отверстий", 16, 71, 193, false, G, false,
                     2, clWindowText);

    GroupBox6 = group("GroupBox6", u"Сопутствующие услуги", 16, 504, 593, 105, 9);
    CheckBox17 = box(GroupBox6, "CheckBox17", u"Глубина травления (гравировки) 1,5 - 4 мм", 16, 25,
                     337, false, G, false, 0, clWindowText);
    CheckBox18 =
        box(GroupBox6, "CheckBox18", u"Срочный заказ менее чем за одну рабочую смену в будние дни",
            16, 48, 465, false, G, false, 1, clWindowText);
    CheckBox19 = box(GroupBox6, "CheckBox19",
                     u"Срочный заказ менее чем за одну рабочую смену в выходные дни", 16, 71, 489,
                     false, G, false, 2, clWindowText);

    Button1 = button("Button1", u"Рассчитать", 326, false, 10, clOlive);
    Button2 = button("Button2", u"Сброс", 488, true, 11, clWindowText);
}

void TForm1::bindHandlers() {
    CheckBox1->onClick = [this] { CheckBox1Click(); };
    CheckBox2->onClick = [this] { CheckBox2Click(); };
    CheckBox3->onClick = [this] { CheckBox3Click(); };
    CheckBox4->onClick = [this] { CheckBox4Click(); };
    CheckBox5->onClick = [this] { CheckBox5Click(); };
    CheckBox6->onClick = [this] { CheckBox6Click(); };
    CheckBox7->onClick = [this] { CheckBox7Click(); };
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
    Edit1->onKeyPress = [this](char16_t& key) { Edit1KeyPress(key); };
    Edit2->onClick = [this] { Edit2Click(); };
    Edit2->onExit = [this] { Edit2Exit(); };
    Edit2->onKeyPress = [this](char16_t& key) { Edit2KeyPress(key); };
    Button1->onClick = [this] { Button1Click(); };
    Button2->onClick = [this] { Button2Click(); };
    onKeyPress = [this](char16_t& key) { FormKeyPress(key); };
}

} // namespace kliche
