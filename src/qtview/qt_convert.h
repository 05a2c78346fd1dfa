#pragma once
// How the layer's colours and fonts look on this desktop.

#include "controls.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace kliche::qtview {

// A layer colour as a QColor; the named colours of the desktop scheme come from
// the application's palette.
QColor toQColor(ui::Color color);
// The font family resolves through fontconfig ("Times New Roman" gives Liberation
// Serif); a negative height is the character height in pixels.
QFont toQFont(const ui::Font& font);
QString toQString(const std::u16string& text);

} // namespace kliche::qtview
