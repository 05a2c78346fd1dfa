#pragma once
// The two small dialogs that ask for a count while options are chosen: a prompt, a
// two-character field with a key filter, and "ОК". The field stores its number in
// the count when it is left; a text that is no number is offered again.

#include "widgets/application.h"
#include "windows/open_dialog.h"
#include "windows/session.h"

#include <cstdint>
#include <string>

namespace kliche {

class CountDialog : public ui::Form {
public:
    ui::Label* Label1 = nullptr;
    ui::Edit* Edit1 = nullptr;
    ui::Button* Button1 = nullptr;

    void Edit1KeyPress(char16_t& key);
    void Edit1Exit();
    virtual void Button1Click() = 0;

protected:
    struct Design {
        std::u16string caption;
        std::u16string prompt;
        int promptLeft = 0, promptTop = 0, promptWidth = 0;
        int editLeft = 0, editTop = 0;
        int buttonLeft = 0, buttonTop = 0;
    };
    CountDialog(ui::Application& app, Session& session, std::string name, const Design& design);
    // Stores a converted count, keeping the low bits that the count holds.
    virtual void storeCount(std::int32_t value) = 0;

    Session& session;
};

} // namespace kliche
