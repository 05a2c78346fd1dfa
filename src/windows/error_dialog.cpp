// Unit Oshibka, class TForm5: the error dialog.
#include "windows/error_dialog.h"

#include "windows/open_dialog.h"

#include <cmath>

namespace kliche {

using namespace ui;
using namespace ui::colors;

TForm5::TForm5(Application& app, Session& s) : Form(app, "Form5"), session(s) {
    setCaption(u"Ошибка!!!");
    setBorderStyle(BorderStyle::Dialog);
    setCloseButton(false);
    setInnerBorder(20);
    setClientSize(240, 84);
    setPosition(720, 459);
    setColor(clActiveCaption);
    Font windowFont;
    windowFont.bold = windowFont.italic = true;
    windowFont.color = clBlack;
    setFont(windowFont);

    Label1 = &add<Label>(nullptr, "Label1");
    Label1->setBounds(24, 8, 4, 19);
    Font labelFont = windowFont;
    labelFont.color = clPurple;
    Label1->setFont(labelFont);
    Label1->setColor(color());
    // The focus goes to "OK": the reason for the dialog reaches a screen reader by itself.
    Label1->setStatusText(true);

    BitBtn1 = &add<Button>(nullptr, "BitBtn1");
    BitBtn1->setCaption(u"OK"); // Latin letters
    BitBtn1->setBounds(80, 56, 75, 25);
    BitBtn1->setFont(windowFont);
    BitBtn1->setTabStop(true, 0);

    BitBtn1->onClick = [this] { BitBtn1Click(); };
    onActivationChange = [this] { FormNCActivate(); };
}

void TForm5::BitBtn1Click() {
    close();
}

TitleTextPlacement titleTextPlacement(const FrameMetrics& m) {
    TitleTextPlacement p{};
    // 5 points in pixels, a half rounded upwards.
    p.fontHeight = static_cast<int>(std::floor(5.0 * m.dpi / 72.0 + 0.5));
    p.x = m.menuHeight + m.borderWidth;
    // Centred in the title bar, an exact half going to the even neighbour.
    p.y = static_cast<int>(std::nearbyint((m.captionHeight - p.fontHeight) / 2.0)) + 1;
    return p;
}

// The text is drawn into the window of the dialog opened last.
void TForm5::FormNCActivate() {
    TForm5* target = session.Form5 ? session.Form5 : this;
    const TitleTextPlacement p = titleTextPlacement(application().host().frameMetrics());
    FrameText text;
    text.x = p.x;
    text.y = p.y;
    text.text = u"Text";
    text.font.height = -p.fontHeight;
    text.font.bold = text.font.italic = true;
    text.font.color = clBlue;
    text.font.charset = 1;
    text.background = clActiveCaption;
    target->paintFrameText(text);
}

void openErrorDialog(Session& session, const std::u16string& message) {
    openDialog<TForm5>(session, session.Form5, [&message](TForm5& dialog) {
        // The message has no colour of its own: it stands on the window's, also where
        // labels are drawn opaque.
        dialog.Label1->setColor(dialog.color());
        dialog.Label1->setCaption(message);
    });
}

} // namespace kliche
