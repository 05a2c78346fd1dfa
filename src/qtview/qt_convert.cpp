#include "qtview/qt_convert.h"

#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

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
    return inactive == p.color(QPalette::Active, QPalette::Highlight) ? inactive.lighter(150)
                                                                      : inactive;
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

QFont makeFont(const QString& family, const ui::Font& font) {
    QFont f(family);
    // A positive height counts the cell with its internal leading; the pixel size
    // is the nearest Qt has for either sign.
    const int pixels = font.height < 0 ? -font.height : font.height;
    if (pixels > 0) f.setPixelSize(pixels);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

// The fonts the designs ask for, kept for the application's lifetime: the windows
// use a handful of distinct fonts over dozens of controls and dialogs.
using FontKey = std::tuple<std::u16string, int, bool, bool>;

struct FontCache {
    // A family the font database lacks is matched again, through fontconfig's
    // substitution and Qt's whole fallback search, for every distinct size and
    // style; asking for the family it resolves to gives the same face directly.
    QHash<QString, QString> families;
    std::map<FontKey, QFont> fonts;

    QString family(const QFont& requested) {
        const QString name = requested.family();
        if (const auto it = families.constFind(name); it != families.constEnd()) return *it;
        // Asked of the font about to be used: an installed family answers with its
        // own name, a missing one with its substitute, whose face the resolved font
        // then finds loaded in Qt's font cache.
        QString resolved = name;
        if (!name.isEmpty()) {
            const QString substitute = QFontInfo(requested).family();
            if (!substitute.isEmpty()) resolved = substitute;
        }
        families.insert(name, resolved);
        return resolved;
    }
};

FontCache* theFontCache = nullptr;

// Dropped with the application object: its fonts hold engines of the application's
// font database, and another application object may see other fonts installed.
void dropFontCache() {
    delete theFontCache;
    theFontCache = nullptr;
}

FontCache& fontCache() {
    if (!theFontCache) {
        theFontCache = new FontCache;
        qAddPostRoutine(dropFontCache);
    }
    return *theFontCache;
}

} // namespace

QColor toQColor(ui::Color color) {
    if (ui::isSystemColor(color)) return schemeColor(color & 0xFFu);
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

QFont toQFont(const ui::Font& font) {
    FontCache& cache = fontCache();
    const FontKey key{std::u16string(font.name), font.height, font.bold, font.italic};
    if (const auto it = cache.fonts.find(key); it != cache.fonts.end()) return it->second;
    QFont f = makeFont(toQString(std::get<std::u16string>(key)), font);
    const QString family = cache.family(f);
    if (family != f.family()) f = makeFont(family, font);
    cache.fonts.emplace(key, f);
    return f;
}

QString toQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

namespace {

double relativeLuminance(const QColor& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) +
           0.0722 * channel(rgb.blue());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor disabledTextOn(const QColor& background) {
    constexpr double kReadable = 3.0;
    // Grey 80 reads at about 3.8 : 1 on the order window's colour; on darker
    // backgrounds the grey darkens, and on a dark scheme it turns light.
    for (int grey = 80; grey >= 0; grey -= 16)
        if (const QColor c(grey, grey, grey); contrastRatio(c, background) >= kReadable) return c;
    for (int grey = 176; grey <= 255; grey += 16)
        if (const QColor c(grey, grey, grey); contrastRatio(c, background) >= kReadable) return c;
    return relativeLuminance(background) > 0.18 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QColor readableTextOn(const QColor& background, const QColor& preferred) {
    constexpr double kReadable = 4.5;
    if (contrastRatio(preferred, background) >= kReadable) return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace kliche::qtview
