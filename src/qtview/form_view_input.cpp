// Input routing of a FormView: every mouse press, key, typed text and paste that
// reaches one of its widgets is handed to the layer's form, which decides focus,
// toggling and insertion; Qt's own handling of the input never runs.

#include "qtview/form_view.h"

#include "qtview/accessibility.h"
#include "qtview/hint_tip.h"
#include "qtview/layer_key.h"
#include "qtview/qt_convert.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace kliche::qtview {

namespace {

using ui::Control;

bool isPressable(const Control& c) {
    return c.kind() == Control::Kind::CheckBox || c.kind() == Control::Kind::Button;
}

} // namespace

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = routeEvent(watched, event);
    // The layer's handlers have run to the end: a status text they changed, perhaps
    // more than once, is announced once, with what it shows now.
    if (handled && !statusLabels_.empty())
        for (StatusLabel* label : statusLabels_)
            label->announcePending();
    return handled;
}

bool FormView::routeEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (!form_) return true;
        return routeMouse(controls_.value(watched), static_cast<QWidget*>(watched), event);
    case QEvent::ShortcutOverride:
        // Every key belongs to the layer: no Qt shortcut (a line edit's undo, paste or
        // select-all) may act on it first.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (form_) routeKey(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::InputMethod:
        if (form_) routeText(printableText(static_cast<QInputMethodEvent*>(event)->commitString()));
        event->accept();
        return true;
    case QEvent::ContextMenu: {
        Control* c = controls_.value(watched);
        if (form_ && c && c->kind() == Control::Kind::Edit)
            showEditMenu(static_cast<ui::Edit&>(*c), static_cast<QWidget*>(watched),
                         static_cast<QContextMenuEvent*>(event)->globalPos());
        else if (form_) // a control's own menu ("Копировать расчет"), else the window's
            showPopupMenu(c, static_cast<QWidget*>(watched),
                          static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::ToolTip: {
        // A control's hint in the view's own tip; the style's tip is never shown.
        const auto* help = static_cast<QHelpEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        const QString hint = controls_.contains(watched) ? widget->toolTip() : QString();
        HintTip::showHint(widget, help->globalPos(), hint);
        if (hint.isEmpty()) event->ignore();
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A line edit selects or drops its selection on focus changes of its own
        // accord; let it start or stop its caret, then show the layer's selection again.
        Control* c = controls_.value(watched);
        if (!form_ || !c || c->kind() != Control::Kind::Edit) return false;
        watched->event(event);
        applyControl(*c);
        return true;
    }
    default:
        return false;
    }
}

bool FormView::routeMouse(ui::Control* control, QWidget* widget, QEvent* event) {
    if (!control) return false; // the window's background or frame: the view's own
    auto* me = static_cast<QMouseEvent*>(event);
    auto* button = isPressable(*control) ? static_cast<QAbstractButton*>(widget) : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A second click arrives as a double click and counts as one more press.
        if (me->button() != Qt::LeftButton) return true;
        int caret = -1;
        if (control->kind() == Control::Kind::Edit)
            caret = static_cast<QLineEdit*>(widget)->cursorPositionAt(me->position().toPoint());
        ui::Form* form = form_;
        form->userMouseDown(*control, caret);
        if (button && form_ && form_->focused() == control) button->setDown(true);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (me->button() != Qt::LeftButton) return true;
        if (button) button->setDown(false);
        form_->userMouseUp(*control, widget->rect().contains(me->position().toPoint()));
        return true;
    default:
        return true; // no dragging a selection behind the layer's back
    }
}

void FormView::routeKey(const QKeyEvent& event) {
    const LayerKey k = layerKey(event);
    switch (k.kind) {
    case LayerKey::Kind::None:
        return;
    case LayerKey::Kind::Key:
        form_->userKey(k.key, k.shift);
        return;
    case LayerKey::Kind::Char:
        form_->userChar(k.ch);
        return;
    case LayerKey::Kind::Text:
        routeText(k.text);
        return;
    }
}

void FormView::routeText(const QString& text) {
    for (const QChar ch : text) {
        if (!form_) return; // a handler may have closed and destroyed the form
        form_->userChar(ch.unicode());
    }
}

void FormView::showEditMenu(ui::Edit& edit, QWidget* widget, const QPoint& globalPos) {
    ui::Form* form = form_;
    ui::Application& app = form->application();
    if (!edit.focused()) {
        // The field takes the focus first; an exit handler may refuse it.
        if (!edit.canFocus()) return;
        app.dispatch([&] { form->moveFocus(&edit, ui::FocusCause::Mouse); });
        if (!edit.focused()) return;
    }
    QMenu menu(widget);
    QAction* paste = menu.addAction(QStringLiteral(u"Вставить"));
    QAction* copy = menu.addAction(QStringLiteral(u"Копировать"));
    paste->setEnabled(!app.host().clipboardText().empty());
    copy->setEnabled(edit.selLength() > 0);
    QAction* chosen = menu.exec(globalPos);
    if (!form_ || !chosen) return;
    if (chosen == paste) {
        form_->userPaste(app.host().clipboardText());
    } else if (chosen == copy && edit.selLength() > 0) {
        app.host().setClipboardText(edit.text().substr(static_cast<std::size_t>(edit.selStart()),
                                                       static_cast<std::size_t>(edit.selLength())));
    }
}

// The menu the layer offers for a right click on `control` (nullptr: the window itself);
// the chosen item runs in the layer.
void FormView::showPopupMenu(ui::Control* control, QWidget* widget, const QPoint& globalPos) {
    const auto& items = form_->contextMenuAt(control);
    if (items.empty()) return;
    QMenu menu(widget);
    menu.setObjectName(QStringLiteral("contextMenu"));
    for (const ui::Control::MenuItem& item : items)
        menu.addAction(toQString(item.caption));
    QAction* chosen = menu.exec(globalPos);
    if (!form_ || !chosen) return;
    form_->userContextMenu(control, static_cast<std::size_t>(menu.actions().indexOf(chosen)));
}

} // namespace kliche::qtview
