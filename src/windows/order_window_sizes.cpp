// Unit Kalk_2, class TForm1: the size fields' key filters and exit checks.
// The two size fields. The key filters admit a number of at most one decimal and
// move the user on as soon as it is complete; the exit handlers lock a field when
// the focus leaves it and throw back a text that is no number.
//
// Sizes are typed with a comma, and the filter turns a period into one, so they are
// read with the comma as decimal separator whatever the system's separator is.

#include "convert/chars.h"
#include "windows/order_window.h"
#include "windows/size_text.h"

namespace kliche {

namespace {

// L, P, S and A of a field's text before the keystroke.
struct FieldShape {
    int L; // characters
    int P; // position of the first comma from 1, 0 when there is none
    int S; // caret (selection start) from 0
    int A; // characters behind the comma (all of them without a comma)
};

FieldShape shapeOf(const ui::Edit& field) {
    const auto& text = field.text();
    FieldShape s{};
    s.L = static_cast<int>(text.size());
    const auto comma = text.find(u',');
    s.P = comma == std::u16string::npos ? 0 : static_cast<int>(comma) + 1;
    s.S = field.selStart();
    s.A = s.L - s.P;
    return s;
}

using chars::isDigit;

// The part of both key filters that only judges the character: backspace passes,
// a separator becomes a comma or is dropped, anything else but a digit is dropped.
// Returns true when the key is a digit that the caller still has to judge.
bool filterNonDigit(char16_t& key, const FieldShape& s) {
    if (key == 8) return false;
    if (key == u',' || key == u'.') {
        key = (s.P > 0 || s.S == 0) ? char16_t{0} : u',';
        return false;
    }
    if (!isDigit(key)) {
        key = 0;
        return false;
    }
    return true;
}

// A digit behind a comma that already has something behind it is dropped.
bool digitIsRefused(const FieldShape& s) {
    return s.P > 0 && s.A > 0 && s.S >= s.P;
}

} // namespace

void TForm1::Edit1Click() {
    Edit1->setSelStart(0);
    Edit1->setSelLength(4);
    Edit1->setFocus();
}

void TForm1::Edit2Click() {
    Edit2->setSelStart(0);
    Edit2->setSelLength(4);
    Edit2->setFocus();
    if (!CheckBox3->checked()) {
        // Offered whatever their state, so chosen boxes can be clicked a second time.
        CheckBox14->setEnabled(true);
        CheckBox16->setEnabled(true);
        CheckBox17->setEnabled(true);
        CheckBox18->setEnabled(true);
        CheckBox19->setEnabled(true);
    }
    Button1->setEnabled(true);
}

void TForm1::Edit1KeyPress(char16_t& key) {
    if (II != 1) Edit2->setEnabled(true);
    const FieldShape s = shapeOf(*Edit1);
    if (!filterNonDigit(key, s)) return;
    if (digitIsRefused(s)) {
        key = 0;
        return;
    }
    if (s.A == 0) {
        Edit2->setEnabled(true);
        Edit2->setFocus();
    }
    if (s.P == 0 && s.L > 1) {
        Edit2->setEnabled(true);
        Edit2->setFocus();
    }
}

void TForm1::Edit2KeyPress(char16_t& key) {
    const FieldShape s = shapeOf(*Edit2);
    if (filterNonDigit(key, s)) {
        if (digitIsRefused(s)) {
            key = 0;
        } else {
            if (s.A == 0) Edit2->setEnabled(false);
            if (s.P == 0 && s.L > 1) {
                Edit2->setEnabled(false);
                Button1->setEnabled(true);
                Button1->setFocus();
            }
        }
    }
    Button1->setEnabled(true);
}

void TForm1::clearSizeField(ui::Edit& field) {
    field.setText(kUntypedSize);
    field.setSelStart(0);
    field.setSelLength(static_cast<int>(kUntypedSize.size()));
}

void TForm1::offerSizeAgain(ui::Edit& field) {
    field.setEnabled(true);
    clearSizeField(field);
    field.setFocus();
}

void TForm1::sizeFieldExit(ui::Edit& field) {
    field.setEnabled(false);
    if (readSize(field.text())) return;
    offerSizeAgain(field);
}

void TForm1::Edit1Exit() {
    sizeFieldExit(*Edit1);
}
void TForm1::Edit2Exit() {
    sizeFieldExit(*Edit2);
}

} // namespace kliche
