#include "qtview/control_apply.h"

#include "qtview/accessibility.h"

#include "qtview/classic_style.h"
#include "qtview/qt_convert.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace kliche::qtview {

namespace {

using ui::Control;

// A carriage return never shows as a glyph: "\n" alone starts the next line, as the
// layer's captions are written for a toolkit that treats "\r\n" and "\n\r" as breaks.
QString captionText(const std::u16string& caption) {
    QString text = toQString(caption);
    text.remove(QChar(u'\r'));
    return text;
}

Qt::Alignment toQt(ui::Alignment a) {
    return a == ui::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
}

// Sets a colour for the active and inactive looks; the disabled look is set apart.
void setLiveColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

QPalette::ColorRole textRole(Control::Kind kind) {
    switch (kind) {
    case Control::Kind::Edit:
        return QPalette::Text;
    case Control::Kind::Button:
        return QPalette::ButtonText;
    default:
        return QPalette::WindowText;
    }
}

// What the text of a disabled control stands on: a field's own face, a button's
// face, or for a check box its parent's colour.
QColor disabledBackground(const QWidget& widget, Control::Kind kind, const QPalette& palette) {
    switch (kind) {
    case Control::Kind::Edit:
        return palette.color(QPalette::Disabled, QPalette::Base);
    case Control::Kind::Button:
        return palette.color(QPalette::Disabled, QPalette::Button);
    default: {
        const QWidget* parent = widget.parentWidget();
        return parent ? parent->palette().color(QPalette::Window) : palette.color(QPalette::Window);
    }
    }
}

Qt::CheckState toQt(ui::CheckState state) {
    switch (state) {
    case ui::CheckState::Checked:
        return Qt::Checked;
    case ui::CheckState::Grayed:
        return Qt::PartiallyChecked;
    case ui::CheckState::Unchecked:
        break;
    }
    return Qt::Unchecked;
}

} // namespace

QWidget* createControlWidget(const ui::Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.kind()) {
    case Control::Kind::Label: {
        auto* label = static_cast<const ui::Label&>(c).statusText() ? new StatusLabel(parent)
                                                                    : new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        w = label;
        break;
    }
    case Control::Kind::CheckBox: {
        auto* box = new QCheckBox(parent);
        box->setTristate(true);
        w = box;
        break;
    }
    case Control::Kind::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setAcceptDrops(false); // a drop would insert text behind the layer's back
        edit->setFrame(true);
        w = edit;
        break;
    }
    case Control::Kind::Button: {
        auto* button = new QPushButton(parent);
        button->setDefault(false);
        button->setAutoDefault(false);
        w = button;
        break;
    }
    case Control::Kind::GroupBox:
        w = new QGroupBox(parent);
        break;
    }
    w->setObjectName(QString::fromStdString(c.name()));
    w->setFocusPolicy(Qt::NoFocus);
    w->setStyle(classicStyle());
    return w;
}

QSize applyLabel(QLabel& q, const ui::Label& label, QPalette& pal) {
    const QString text = captionText(label.caption());
    if (auto* status = dynamic_cast<StatusLabel*>(&q))
        status->setStatus(text);
    else
        q.setText(text);
    q.setAlignment(toQt(label.alignment()) | Qt::AlignTop);
    // A transparent label's text stands on its parent's colour; an opaque one
    // fills its own rectangle.
    q.setAutoFillBackground(!label.transparent());
    pal.setColor(QPalette::Window, toQColor(label.color()));
    if (label.autoSize()) return QFontMetrics(q.font()).size(0, text);
    return QSize(label.width(), label.height());
}

void applyCheckBox(QCheckBox& q, const ui::CheckBox& box) {
    // Qt reports a state change synchronously; the layer already ran its handler.
    const QSignalBlocker block(&q);
    q.setText(toQString(box.caption()));
    // A screen reader hears every change, the user's click or the window's own choice.
    setBoxState(q, toQt(box.state()));
}

void applyEdit(QLineEdit& q, const ui::Edit& edit, QPalette& pal) {
    const QSignalBlocker block(&q);
    const QString text = toQString(edit.text());
    // Qt's limit would cut a longer text set from code; the layer keeps it whole.
    const int limit = edit.maxLength() > 0 ? edit.maxLength() : 32767;
    // Qt sets its text anew on every setMaxLength(), and tells a screen reader that the
    // whole text was deleted and inserted again.
    const int maxLength = std::max(limit, static_cast<int>(text.size()));
    if (q.maxLength() != maxLength) q.setMaxLength(maxLength);
    if (q.text() != text) q.setText(text);
    q.setAlignment(toQt(edit.alignment()) | Qt::AlignVCenter);
    const int start = edit.selStart();
    const int length = edit.selLength();
    if (length == 0) {
        q.deselect();
        q.setCursorPosition(edit.caret());
    } else {
        // The caret sits at one end of the selection, at its start after Shift+Left.
        const int anchor = edit.caret() == start ? start + length : start;
        q.setSelection(anchor, edit.caret() - anchor);
    }
    // An edit whose colour was left at the control default shows the desktop's
    // field colour, as a field does by design.
    if (edit.color() != ui::colors::clBtnFace)
        setLiveColor(pal, QPalette::Base, toQColor(edit.color()));
}

void applyButton(QPushButton& q, const ui::Button& button) {
    q.setText(toQString(button.caption()));
}

void applyGroupBox(QGroupBox& q, const ui::GroupBox& group) {
    q.setTitle(toQString(group.caption()));
}

void applyControlLook(QWidget& w, const ui::Control& c) {
    const QFont font = toQFont(c.font());
    // Setting an equal font again still resolves it and notifies the widget's children.
    if (!w.testAttribute(Qt::WA_SetFont) || w.font() != font) w.setFont(font);
    QPalette pal = w.palette();
    const QPalette::ColorRole role = textRole(c.kind());
    setLiveColor(pal, role, toQColor(c.font().color));
    w.setToolTip(toQString(c.hint())); // the price build-up on the result label

    QSize size(c.width(), c.height());
    switch (c.kind()) {
    case Control::Kind::Label:
        size = applyLabel(static_cast<QLabel&>(w), static_cast<const ui::Label&>(c), pal);
        break;
    case Control::Kind::CheckBox:
        applyCheckBox(static_cast<QCheckBox&>(w), static_cast<const ui::CheckBox&>(c));
        break;
    case Control::Kind::Edit:
        applyEdit(static_cast<QLineEdit&>(w), static_cast<const ui::Edit&>(c), pal);
        break;
    case Control::Kind::Button:
        applyButton(static_cast<QPushButton&>(w), static_cast<const ui::Button&>(c));
        break;
    case Control::Kind::GroupBox:
        applyGroupBox(static_cast<QGroupBox&>(w), static_cast<const ui::GroupBox&>(c));
        break;
    }
    // A disabled control's text stays readable: a dark grey, as the classic desktop
    // drew it, not the faint grey of a modern style.
    pal.setColor(QPalette::Disabled, role, disabledTextOn(disabledBackground(w, c.kind(), pal)));
    if (!w.testAttribute(Qt::WA_SetPalette) || w.palette() != pal ||
        w.palette().resolveMask() != pal.resolveMask())
        w.setPalette(pal);

    const QString name = toQString(c.accessibleName());
    if (w.accessibleName() != name) w.setAccessibleName(name);
    w.setGeometry(c.left(), c.top(), size.width(), size.height());
}

} // namespace kliche::qtview
