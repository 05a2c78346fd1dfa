#include "windows/count_dialog.h"

#include "convert/chars.h"
#include "convert/convert.h"

namespace kliche {

using namespace ui;
using namespace ui::colors;

CountDialog::CountDialog(Application& app, Session& s, std::string name, const Design& d)
    : Form(app, std::move(name)), session(s) {
    setCaption(d.caption);
    setBorderStyle(BorderStyle::None);
    setCloseButton(false);
    setClientSize(286, 127);
    setCentredOnMainForm(true);
    setColor(clGradientInactiveCaption);
    Font windowFont;
    windowFont.name = u"Tahoma";
    windowFont.height = -11;
    windowFont.charset = 1;
    windowFont.color = clWindowText;
    setFont(windowFont);

    Font labelFont;
    labelFont.bold = labelFont.italic = true;
    labelFont.color = clNavy;
    Font fieldFont;
    fieldFont.italic = true;
    fieldFont.color = clBlack;

    Label1 = &add<Label>(nullptr, "Label1");
    Label1->setCaption(d.prompt);
    Label1->setBounds(d.promptLeft, d.promptTop, d.promptWidth, 19);
    Label1->setFont(labelFont);
    Label1->setColor(clInactiveCaption);

    Edit1 = &add<Edit>(nullptr, "Edit1");
    Edit1->setText(u"00");
    Edit1->setBounds(d.editLeft, d.editTop, 57, 27);
    Edit1->setFont(fieldFont);
    Edit1->setColor(clWindow);
    Edit1->setAccessibleName(d.prompt); // the field is announced by the dialog's question
    Edit1->setMaxLength(2);
    Edit1->setAlignment(Alignment::Center);
    Edit1->setTabStop(true, 0);

    Button1 = &add<Button>(nullptr, "Button1");
    Button1->setCaption(u"ОК"); // Cyrillic О and К
    Button1->setBounds(d.buttonLeft, d.buttonTop, 75, 25);
    Button1->setFont(fieldFont);
    Button1->setTabStop(true, 1);

    Edit1->onKeyPress = [this](char16_t& key) { Edit1KeyPress(key); };
    Edit1->onExit = [this] { Edit1Exit(); };
    Button1->onClick = [this] { Button1Click(); };
}

void CountDialog::Edit1KeyPress(char16_t& key) {
    // The caret position is held in 8 bits; with two characters it is 0, 1 or 2.
    const auto p = static_cast<std::uint8_t>(Edit1->selStart());
    if (key != 8 && !chars::isDigit(key)) key = 0;
    if (p == 1) {
        // This keystroke ends the entry once it has taken effect on the field: apply
        // it here, then lock the field, which converts the text as it now stands.
        if (key == 8)
            Edit1->deleteBackward();
        else if (key != 0)
            Edit1->insertText(std::u16string(1, key));
        key = 0;
        Edit1->setEnabled(false);
    }
}

void CountDialog::Edit1Exit() {
    Edit1->setEnabled(false);
    const auto value = textToInt(Edit1->text());
    // A negative count would wrap round to a huge number of counter-matrices or
    // holes, so it is refused like a text that is no number.
    if (value && *value >= 0) {
        storeCount(*value);
        return;
    }
    application().showMessage(u"Введите число");
    Edit1->setEnabled(true);
    Edit1->setText(u"00");
    Edit1->setSelStart(0);
    Edit1->setSelLength(1);
    Edit1->setFocus();
}

} // namespace kliche
