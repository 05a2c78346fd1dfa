#include "qt_convert.h"

#include <QApplication>
#include <QPalette>

namespace kliche::qtview {

namespace {

// The scheme's index numbers as the colours were designed against.
enum SchemeIndex : unsigned {
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    Highlight = 13,
    HighlightText = 14,
    BtnFace = 15,
    BtnShadow = 16,
    GrayText = 17,
    BtnText = 18,
    InactiveCaptionText = 19,
    BtnHighlight = 20,
    InfoText = 23,
    InfoBk = 24,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
};

QColor inactiveCaption(const QPalette& p) {
    const QColor inactive = p.color(QPalette::Inactive, QPalette::Highlight);
    // Many styles use one highlight for both states; a paler shade keeps an
    // inactive title bar distinguishable.
    return inactive == p.color(QPalette::Active, QPalette::Highlight) ? inactive.lighter(150) : inactive;
}

QColor schemeColor(unsigned index) {
    const QPalette p = QApplication::palette();
    switch (index) {
    // Linux desktops have no single desktop-background colour; the scheme's default
    // one was black, like the window text, so the text colour stands in for it.
    case Desktop:
    case WindowText:
    case MenuText:
        return p.color(QPalette::Active, QPalette::WindowText);
    case ActiveCaption:
    case Highlight:
        return p.color(QPalette::Active, QPalette::Highlight);
    case InactiveCaption:
        return inactiveCaption(p);
    case GradientActiveCaption:
        return p.color(QPalette::Active, QPalette::Highlight).lighter(130);
    case GradientInactiveCaption:
        return inactiveCaption(p).lighter(115);
    case Window:
        return p.color(QPalette::Active, QPalette::Base);
    case CaptionText:
    case HighlightText:
    case InactiveCaptionText:
        return p.color(QPalette::Active, QPalette::HighlightedText);
    case BtnFace:
    case Menu:
        return p.color(QPalette::Active, QPalette::Button);
    case BtnShadow:
    case WindowFrame:
        return p.color(QPalette::Active, QPalette::Dark);
    case GrayText:
        return p.color(QPalette::Disabled, QPalette::Text);
    case BtnText:
        return p.color(QPalette::Active, QPalette::ButtonText);
    case BtnHighlight:
        return p.color(QPalette::Active, QPalette::Light);
    case InfoText:
        return p.color(QPalette::Active, QPalette::ToolTipText);
    case InfoBk:
        return p.color(QPalette::Active, QPalette::ToolTipBase);
    default:
        return p.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace

QColor toQColor(ui::Color color) {
    if (ui::isSystemColor(color)) return schemeColor(color & 0xFFu);
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

QFont toQFont(const ui::Font& font) {
    QFont f(toQString(font.name));
    // A positive height counts the cell with its internal leading; the pixel size
    // is the nearest Qt has for either sign.
    const int pixels = font.height < 0 ? -font.height : font.height;
    if (pixels > 0) f.setPixelSize(pixels);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

QString toQString(const std::u16string& text) { return QString::fromStdU16String(text); }

} // namespace kliche::qtview
