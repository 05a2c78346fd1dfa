#pragma once
// How each kind of control of the widget layer shows on its Qt widget. A FormView
// creates one widget per control and calls applyControlLook after every change the
// control reports; each kind has its own apply function, so a new property of one
// kind (a tooltip, a menu) is one more line in one place.

#include "widgets/controls.h"

#include <QPalette>
#include <QSize>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kliche::qtview {

// The widget for a control, with no state yet; the layer, not Qt, gives the focus.
QWidget* createControlWidget(const ui::Control& control, QWidget* parent);

// Shows the control's font, colours, its kind's own state, accessible name and
// bounds. Focus and enabled state are the view's (they move the Qt focus).
void applyControlLook(QWidget& widget, const ui::Control& control);

// One per kind: `palette` collects the colours, set once by applyControlLook. A
// label returns the size it takes (auto-sized labels fit their caption).
QSize applyLabel(QLabel& widget, const ui::Label& label, QPalette& palette);
void applyCheckBox(QCheckBox& widget, const ui::CheckBox& box);
void applyEdit(QLineEdit& widget, const ui::Edit& edit, QPalette& palette);
void applyButton(QPushButton& widget, const ui::Button& button);
void applyGroupBox(QGroupBox& widget, const ui::GroupBox& group);

} // namespace kliche::qtview
