// Unit KM, class TForm2: the counter-matrix dialog.
#include "windows/counter_matrix_dialog.h"

#include "windows/order_window.h"

namespace kliche {

TForm2::TForm2(ui::Application& app, Session& s)
    : CountDialog(app, s, "Form2",
                  {.caption = u"Расчет контрматриц",
                   .prompt = u"Введите количество контрматриц",
                   .promptLeft = 16,
                   .promptTop = 16,
                   .promptWidth = 250,
                   .editLeft = 112,
                   .editTop = 41,
                   .buttonLeft = 104,
                   .buttonTop = 81}) {}

void TForm2::storeCount(std::int32_t value) {
    // Edit1Exit has already refused negative numbers; the cast keeps the low 16 bits, so 65536
    // would be stored as 0.
    session.Kol_KM = static_cast<std::uint16_t>(value);
}

void TForm2::Button1Click() {
    TForm1& f = *session.Form1;
    // Without etching the thickness boxes stay as they are. Enabling them before close() means the
    // code that opened this modal dialog resumes with them ready.
    if (f.CheckBox5->checked() && f.CheckBox4->checked()) f.setThicknessBoxesEnabled(true);
    close();
}

void openCounterMatrixDialog(Session& session) {
    openDialog(session, session.Form2);
}

} // namespace kliche
