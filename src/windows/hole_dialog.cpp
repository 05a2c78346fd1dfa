// Unit Otv, class TForm3: the hole dialog.
#include "windows/hole_dialog.h"

namespace kliche {

TForm3::TForm3(ui::Application& app, Session& s)
    : CountDialog(app, s, "Form3",
                  {.caption = u"Отверстия",
                   .prompt = u"Введите количество отверстий",
                   .promptLeft = 24,
                   .promptTop = 8,
                   .promptWidth = 229,
                   .editLeft = 104,
                   .editTop = 40,
                   .buttonLeft = 96,
                   .buttonTop = 80}) {
    Edit1->onClick = [this] { Edit1Click(); };
}

void TForm3::storeCount(std::int32_t value) {
    // Keeps the low 8 bits: 300 would be stored as 44.
    session.Kol_Otv = static_cast<std::uint8_t>(value);
}

void TForm3::Edit1Click() {
    // With the field empty, the first digit goes in at caret 0 and the second at caret 1, where
    // Edit1KeyPress locks the field.
    Edit1->setText(u"");
}

void TForm3::Button1Click() {
    // The count is stored by Edit1Exit, not here.
    close();
}

void openHoleDialog(Session& session) {
    openDialog(session, session.Form3);
}

} // namespace kliche
