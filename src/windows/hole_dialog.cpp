// Unit Otv, class TForm3: the hole dialog.
#include "hole_dialog.h"

namespace kliche {

TForm3::TForm3(ui::Application& app, Session& s)
    : CountDialog(app, s, "Form3",
                  {u"Отверстия", u"Введите количество отверстий", 24, 8, 229, 104, 40, 96, 80}) {
    Edit1->onClick = [this] { Edit1Click(); };
}

void TForm3::storeCount(std::int32_t value) {
    session.Kol_Otv = static_cast<std::uint8_t>(value);
}

void TForm3::Edit1Click() {
    Edit1->setText(u"");
}

void TForm3::Button1Click() {
    close();
}

void openHoleDialog(Session& session) {
    openDialog(session, session.Form3);
}

} // namespace kliche
