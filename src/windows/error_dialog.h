// Unit Oshibka, class TForm5: the error dialog.
#pragma once
// The error dialog: one message and an "OK" button. It also writes a small "Text"
// into its own title bar whenever its frame turns active or inactive.

#include "widgets/application.h"
#include "windows/session.h"

namespace kliche {

class TForm5 : public ui::Form {
public:
    TForm5(ui::Application& app, Session& session);

    ui::Label* Label1 = nullptr;
    ui::Button* BitBtn1 = nullptr;

    void BitBtn1Click();
    void FormNCActivate();

private:
    Session& session;
};

// Where the title-bar text goes, from the window's outer top-left corner, and how
// high its 5-point font is on this screen.
struct TitleTextPlacement {
    int x;
    int y;
    int fontHeight;
};
TitleTextPlacement titleTextPlacement(const ui::FrameMetrics& metrics);

// Opens a new error dialog with the message modally; returns when it has closed.
void openErrorDialog(Session& session, const std::u16string& message);

} // namespace kliche
