#pragma once
// How the layer's colours and fonts look on this desktop.

#include "widgets/controls.h"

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

// The contrast of two colours as screen readability is measured: from 1 (equal
// luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// A disabled control's text: a dark grey, plainly greyer than enabled text yet
// readable (at least 3 : 1) on the given background; a light grey on a dark one.
QColor disabledTextOn(const QColor& background);
// Text that reads at least 4.5 : 1 on the background: the preferred colour when it
// does, otherwise black or white, whichever reads better (one of them always does).
QColor readableTextOn(const QColor& background, const QColor& preferred);

} // namespace kliche::qtview
