// Unit Otv, class TForm3: the hole dialog.
#pragma once
// The hole dialog: asks how many holes to drill.

#include "windows/count_dialog.h"

namespace kliche {

class TForm3 : public CountDialog {
public:
    TForm3(ui::Application& app, Session& session);
    // A click into the field clears it.
    void Edit1Click();
    void Button1Click() override;

private:
    void storeCount(std::int32_t value) override;
};

// Opens a new hole dialog modally and returns when it has closed.
void openHoleDialog(Session& session);

} // namespace kliche
