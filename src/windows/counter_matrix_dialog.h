// Unit KM, class TForm2: the counter-matrix dialog.
#pragma once
// The counter-matrix dialog: asks how many counter-matrices a Congreve plate needs.

#include "windows/count_dialog.h"

namespace kliche {

class TForm2 : public CountDialog {
public:
    TForm2(ui::Application& app, Session& session);
    // Under etching, "ОК" goes on with the thickness boxes of the main window.
    void Button1Click() override;

private:
    void storeCount(std::int32_t value) override;
};

// Opens a new counter-matrix dialog modally and returns when it has closed.
void openCounterMatrixDialog(Session& session);

} // namespace kliche
