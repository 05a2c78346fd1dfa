// Unit Kalk_2, class TForm1: the option flow and Reset.
// The option flow: each handler locks the choice just made, offers the next group
// and sometimes ticks boxes on the user's behalf, which runs their handlers nested.
// Every step is kept in its order; several results depend on it (see Reset).

#include "windows/counter_matrix_dialog.h"
#include "windows/hole_dialog.h"
#include "windows/order_window.h"
#include "windows/size_text.h"

#include <stdexcept>
#include <string>

namespace kliche {

using ui::CheckState;

void TForm1::offerSizeFields() {
    Edit1->setEnabled(true);
    Edit1->setFocus();
    Edit2->setEnabled(true);
}

std::array<ui::CheckBox*, 8> TForm1::thicknessBoxes() const {
    return {&optionBox(k7mm),    &optionBox(k4mm), &optionBox(k3mm),    &optionBox(k2mm),
            &optionBox(k6_35mm), &optionBox(k5mm), &optionBox(k1_75mm), &optionBox(k1mm)};
}

ui::CheckBox& TForm1::optionBox(int n) const {
    using Box = ui::CheckBox* TForm1::*;
    static constexpr std::array<Box, kOptionBoxCount> kBoxes = {
        &TForm1::CheckBox1,  &TForm1::CheckBox2,  &TForm1::CheckBox3,  &TForm1::CheckBox4,
        &TForm1::CheckBox5,  &TForm1::CheckBox6,  &TForm1::CheckBox7,  &TForm1::CheckBox8,
        &TForm1::CheckBox9,  &TForm1::CheckBox10, &TForm1::CheckBox11, &TForm1::CheckBox12,
        &TForm1::CheckBox13, &TForm1::CheckBox14, &TForm1::CheckBox15, &TForm1::CheckBox16,
        &TForm1::CheckBox17, &TForm1::CheckBox18, &TForm1::CheckBox19, &TForm1::CheckBox20,
        &TForm1::CheckBox21, &TForm1::CheckBox22, &TForm1::CheckBox23};
    if (n < 1 || n > kOptionBoxCount)
        throw std::out_of_range("no option box CheckBox" + std::to_string(n));
    return *(this->*kBoxes[static_cast<std::size_t>(n - 1)]);
}

void TForm1::setThicknessBoxesEnabled(bool enabled) {
    for (ui::CheckBox* b : thicknessBoxes())
        b->setEnabled(enabled);
}

// "Латунь": brass is always engraved, at 7 mm, from a file.
void TForm1::CheckBox1Click() {
    if (!CheckBox1->checked()) return;
    CheckBox2->setEnabled(false);
    CheckBox4->setEnabled(false);
    CheckBox3->setState(CheckState::Checked);
    CheckBox1->setEnabled(false);
    CheckBox3->setEnabled(false);
    CheckBox5->setEnabled(true);
    CheckBox6->setEnabled(true);
    CheckBox7->setEnabled(true);
    CheckBox8->setState(CheckState::Checked);
    CheckBox12->setState(CheckState::Checked);
    CheckBox17->setEnabled(true);
}

// "Магний"
void TForm1::CheckBox2Click() {
    CheckBox1->setEnabled(false);
    CheckBox2->setEnabled(false);
    CheckBox3->setEnabled(true);
    CheckBox4->setEnabled(true);
}

// "Гравировка"
void TForm1::CheckBox3Click() {
    CheckBox3->setEnabled(false);
    CheckBox4->setEnabled(false);
    CheckBox5->setEnabled(true);
    CheckBox6->setEnabled(true);
    CheckBox7->setEnabled(true);
    CheckBox8->setState(CheckState::Checked);
    CheckBox8->setEnabled(false);
    CheckBox9->setEnabled(false);
    CheckBox10->setEnabled(false);
    CheckBox11->setEnabled(false);
    CheckBox12->setState(CheckState::Checked);
    CheckBox12->setEnabled(false);
    CheckBox13->setEnabled(false);
    CheckBox14->setEnabled(false);
    CheckBox15->setEnabled(false);
    CheckBox16->setEnabled(false);
    CheckBox17->setEnabled(true);
    CheckBox18->setEnabled(false);
    CheckBox19->setEnabled(false);
}

// "Травление"
void TForm1::CheckBox4Click() {
    CheckBox3->setEnabled(false);
    CheckBox4->setEnabled(false);
    CheckBox5->setEnabled(true);
    CheckBox6->setEnabled(true);
    CheckBox7->setEnabled(true);
}

// "Конгрев": asks for the number of counter-matrices.
void TForm1::CheckBox5Click() {
    if (Draging) return;
    CheckBox5->setEnabled(false);
    CheckBox6->setEnabled(false);
    CheckBox7->setEnabled(false);
    CheckBox17->setEnabled(false);
    openCounterMatrixDialog(session);
    if (CheckBox3->checked()) offerSizeFields();
}

// "Тиснение"
void TForm1::CheckBox6Click() {
    CheckBox5->setEnabled(false);
    CheckBox6->setEnabled(false);
    CheckBox7->setEnabled(false);
    if (CheckBox3->checked()) {
        offerSizeFields();
        return;
    }
    setThicknessBoxesEnabled(true);
}

// "Блинт" works like "Тиснение".
void TForm1::CheckBox7Click() {
    CheckBox6Click();
}

void TForm1::ThicknessChosen() {
    setThicknessBoxesEnabled(false);
    CheckBox12->setEnabled(true);
    CheckBox13->setEnabled(true);
}

void TForm1::CheckBox8Click() {
    ThicknessChosen();
}
void TForm1::CheckBox9Click() {
    ThicknessChosen();
}
void TForm1::CheckBox10Click() {
    ThicknessChosen();
}
void TForm1::CheckBox11Click() {
    ThicknessChosen();
}
void TForm1::CheckBox20Click() {
    ThicknessChosen();
}
void TForm1::CheckBox21Click() {
    ThicknessChosen();
}
void TForm1::CheckBox22Click() {
    ThicknessChosen();
}
void TForm1::CheckBox23Click() {
    ThicknessChosen();
}

// "Файл"
void TForm1::CheckBox12Click() {
    CheckBox12->setEnabled(false);
    CheckBox13->setEnabled(false);
    if (CheckBox3->checked()) return;
    offerSizeFields();
}

// "Пленка" works like "Файл".
void TForm1::CheckBox13Click() {
    CheckBox12Click();
}

// "Резка фасок". A second click on a chosen box unchecks it; setting it checked
// again runs this handler once more, nested, and it ends checked as before.
void TForm1::CheckBox14Click() {
    if (!CheckBox4->checked()) return;
    CheckBox14->setState(CheckState::Checked);
    CheckBox14->setEnabled(false);
    CheckBox15->setEnabled(true);
}

// "Фрезерование полок по периметру"
void TForm1::CheckBox15Click() {
    if (!CheckBox4->checked()) return;
    CheckBox15->setState(CheckState::Checked);
    CheckBox15->setEnabled(false);
}

// "Сверление отверстий": asks for the number of holes.
void TForm1::CheckBox16Click() {
    if (!CheckBox4->checked()) return;
    CheckBox16->setState(CheckState::Checked);
    CheckBox16->setEnabled(false);
    openHoleDialog(session);
}

// "Глубина травления (гравировки) 1,5 - 4 мм"
void TForm1::CheckBox17Click() {
    if (CheckBox17->checked()) CheckBox17->setEnabled(false);
}

// The two urgency options exclude each other.
void TForm1::CheckBox18Click() {
    CheckBox18->setEnabled(false);
    CheckBox19->setEnabled(false);
}

void TForm1::CheckBox19Click() {
    CheckBox18Click();
}

// "Сброс". The order of the steps matters: etching is reset before the related
// works, so that "Сверление отверстий" cannot tick itself again and open its dialog;
// "Конгрев" comes last and only under Draging, so that its dialog stays shut; and
// every control is disabled after the steps whose nested handlers could enable it.
void TForm1::Button2Click() {
    CheckBox1->setState(CheckState::Unchecked);
    CheckBox2->setState(CheckState::Unchecked);
    CheckBox2->setEnabled(true);
    CheckBox3->setState(CheckState::Grayed);
    CheckBox3->setEnabled(false);
    CheckBox4->setEnabled(false);
    CheckBox4->setState(CheckState::Grayed);
    for (ui::CheckBox* b : {CheckBox6, CheckBox7}) {
        b->setState(CheckState::Grayed);
        b->setEnabled(false);
    }
    for (ui::CheckBox* b : {CheckBox8, CheckBox9, CheckBox10, CheckBox11}) {
        b->setState(CheckState::Grayed);
        b->setEnabled(false);
    }
    for (ui::CheckBox* b : {CheckBox20, CheckBox21, CheckBox22, CheckBox23}) {
        b->setEnabled(false);
        b->setState(CheckState::Grayed);
    }
    for (ui::CheckBox* b : {CheckBox12, CheckBox13, CheckBox14, CheckBox15, CheckBox16, CheckBox17,
                            CheckBox18, CheckBox19}) {
        b->setState(CheckState::Grayed);
        b->setEnabled(false);
    }
    Button1->setEnabled(false);
    // The texts go back to "00,0" before the fields are disabled: a field that was
    // locked holding a pasted text that no longer converts (" 1 " with a digit typed
    // after it) would otherwise throw the focus back into itself from its exit
    // handler and stay enabled after the reset.
    Edit1->setText(kUntypedSize);
    Edit2->setText(kUntypedSize);
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    Label7->setVisible(false);
    Label8->setVisible(false);
    clearQuote(); // nothing left to show or copy
    CheckBox1->setEnabled(true);
    Draging = true;
    CheckBox5->setEnabled(false);
    CheckBox5->setState(CheckState::Grayed);
    Draging = false;
}

} // namespace kliche
