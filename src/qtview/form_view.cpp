#include "form_view.h"

#include "qt_convert.h"
#include "qt_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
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

// Sets a colour for the active and inactive looks only: a disabled control keeps
// the desktop's greyed look, as it does on the system the windows were designed on.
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

bool isPressable(const Control& c) {
    return c.kind() == Control::Kind::CheckBox || c.kind() == Control::Kind::Button;
}

} // namespace

FormView::FormView(ui::Form& form, QtHost* host)
    : QWidget(nullptr), form_(&form), host_(host),
      metrics_(form.application().host().frameMetrics()) {
    setObjectName(QString::fromStdString(form.name()));
    // No widget of ours takes the focus on its own; the view hands it out as the
    // layer decides.
    setFocusPolicy(Qt::NoFocus);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    client_->setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
    client_->installEventFilter(this);
    build();
    form.setListener(this);
    applyForm();
}

FormView::~FormView() {
    if (form_) form_->setListener(nullptr);
}

QWidget* FormView::widgetFor(const ui::Control& control) const {
    return widgets_.value(&control);
}

QWidget* FormView::widgetFor(const std::string& controlName) const {
    if (!form_) return nullptr;
    const Control* c = form_->findComponent(controlName);
    return c ? widgetFor(*c) : nullptr;
}

void FormView::build() {
    for (int i = 0; i < form_->componentCount(); ++i) {
        Control& c = form_->component(i);
        // A parent comes before its children in creation order.
        QWidget* parent = c.parent() ? widgets_.value(c.parent(), client_) : client_;
        QWidget* w = nullptr;
        switch (c.kind()) {
        case Control::Kind::Label: {
            auto* label = new QLabel(parent);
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
        w->installEventFilter(this);
        widgets_.insert(&c, w);
        controls_.insert(w, &c);
    }
    // The focus goes where the form says once every control shows its state, not
    // once per control.
    building_ = true;
    for (int i = 0; i < form_->componentCount(); ++i)
        applyControl(form_->component(i));
    building_ = false;
    syncFocus();
}

void FormView::releaseQtFocusWithin(QWidget* widget) {
    // Qt would pass the focus on to the next widget when the focused one is disabled
    // or hidden; the layer, not Qt, decides where it goes next.
    QWidget* fw = focusWidget();
    if (fw && (fw == widget || widget->isAncestorOf(fw))) fw->clearFocus();
}

void FormView::applyControl(const ui::Control& c) {
    QWidget* w = widgets_.value(&c);
    if (!w) return;
    const QFont font = toQFont(c.font());
    // Setting an equal font again still resolves it and notifies the widget's children.
    if (!w->testAttribute(Qt::WA_SetFont) || w->font() != font) w->setFont(font);
    QPalette pal = w->palette();
    setLiveColor(pal, textRole(c.kind()), toQColor(c.font().color));

    w->setToolTip(toQString(c.hint())); // the control's hint (the price build-up)

    QSize size(c.width(), c.height());
    switch (c.kind()) {
    case Control::Kind::Label: {
        const auto& label = static_cast<const ui::Label&>(c);
        auto* q = static_cast<QLabel*>(w);
        const QString text = captionText(c.caption());
        q->setText(text);
        q->setAlignment(toQt(label.alignment()) | Qt::AlignTop);
        // A transparent label's text stands on its parent's colour; an opaque one
        // fills its own rectangle.
        q->setAutoFillBackground(!label.transparent());
        pal.setColor(QPalette::Window, toQColor(c.color()));
        if (label.autoSize()) size = QFontMetrics(font).size(0, text);
        break;
    }
    case Control::Kind::CheckBox: {
        const auto& box = static_cast<const ui::CheckBox&>(c);
        auto* q = static_cast<QCheckBox*>(w);
        // Qt reports a state change synchronously; the layer already ran its handler.
        const QSignalBlocker block(q);
        q->setText(toQString(c.caption()));
        switch (box.state()) {
        case ui::CheckState::Unchecked:
            q->setCheckState(Qt::Unchecked);
            break;
        case ui::CheckState::Checked:
            q->setCheckState(Qt::Checked);
            break;
        case ui::CheckState::Grayed:
            q->setCheckState(Qt::PartiallyChecked);
            break;
        }
        break;
    }
    case Control::Kind::Edit: {
        const auto& edit = static_cast<const ui::Edit&>(c);
        auto* q = static_cast<QLineEdit*>(w);
        const QSignalBlocker block(q);
        const QString text = toQString(edit.text());
        // Qt's limit would cut a longer text set from code; the layer keeps it whole.
        const int limit = edit.maxLength() > 0 ? edit.maxLength() : 32767;
        q->setMaxLength(std::max(limit, static_cast<int>(text.size())));
        if (q->text() != text) q->setText(text);
        q->setAlignment(toQt(edit.alignment()) | Qt::AlignVCenter);
        const int start = edit.selStart();
        const int length = edit.selLength();
        if (length == 0) {
            q->deselect();
            q->setCursorPosition(edit.caret());
        } else {
            // The caret sits at one end of the selection, at its start after Shift+Left.
            const int anchor = edit.caret() == start ? start + length : start;
            q->setSelection(anchor, edit.caret() - anchor);
        }
        // An edit whose colour was left at the control default shows the desktop's
        // field colour, as a field does by design.
        if (c.color() != ui::colors::clBtnFace)
            setLiveColor(pal, QPalette::Base, toQColor(c.color()));
        break;
    }
    case Control::Kind::Button:
        static_cast<QPushButton*>(w)->setText(toQString(c.caption()));
        break;
    case Control::Kind::GroupBox:
        static_cast<QGroupBox*>(w)->setTitle(toQString(c.caption()));
        break;
    }
    if (!w->testAttribute(Qt::WA_SetPalette) || w->palette() != pal ||
        w->palette().resolveMask() != pal.resolveMask())
        w->setPalette(pal);
    w->setGeometry(c.left(), c.top(), size.width(), size.height());

    if (!c.enabled() || !c.visible()) releaseQtFocusWithin(w);
    w->setEnabled(c.enabled());
    w->setHidden(!c.visible());
    if (!building_) syncFocus();
}

bool FormView::isDialogFrame() const {
    return form_ && form_->borderStyle() == ui::BorderStyle::Dialog;
}

QRect FormView::clientRect() const {
    if (!form_) return rect();
    if (!isDialogFrame()) return QRect(0, 0, form_->clientWidth(), form_->clientHeight());
    const int edge = metrics_.borderWidth + form_->innerBorder();
    return QRect(edge, metrics_.borderWidth + metrics_.captionHeight + form_->innerBorder(),
                 form_->clientWidth(), form_->clientHeight());
}

void FormView::applyForm() {
    if (!form_) return;
    setWindowTitle(toQString(form_->caption()));
    setFont(toQFont(form_->font()));

    Qt::WindowFlags flags = Qt::Window;
    switch (form_->borderStyle()) {
    case ui::BorderStyle::Sizeable:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (form_->closeButton()) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case ui::BorderStyle::None:
    case ui::BorderStyle::Dialog: // the frame is painted by the view itself
        flags |= Qt::FramelessWindowHint;
        break;
    }
    // Qt adds hints of its own to what it is given, so compare with what we asked for.
    if (!requestedFlags_ || *requestedFlags_ != flags) {
        requestedFlags_ = flags;
        const bool wasVisible = isVisible();
        setWindowFlags(flags); // hides the window
        if (wasVisible) show();
    }

    const QColor colour = toQColor(form_->color());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    QPalette clientPal = client_->palette();
    clientPal.setColor(QPalette::Window, colour);
    client_->setPalette(clientPal);

    const Placement placement{form_->left(),
                              form_->top(),
                              form_->clientWidth(),
                              form_->clientHeight(),
                              form_->innerBorder(),
                              form_->borderStyle(),
                              form_->centredOnMainForm()};
    if (placed_ != placement) {
        placed_ = placement;
        const QRect client = clientRect();
        if (form_->borderStyle() == ui::BorderStyle::Sizeable) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            resize(client.size());
            client_->setGeometry(rect());
        } else {
            const int edge = isDialogFrame() ? metrics_.borderWidth + form_->innerBorder() : 0;
            setFixedSize(client.right() + 1 + edge, client.bottom() + 1 + edge);
            client_->setGeometry(client);
        }
        placeWindow();
    }

    if (shown_ && !form_->visible() && isVisible()) hide();
    syncFocus();
    update();
}

void FormView::placeWindow() {
    if (!form_) return;
    QPoint at(form_->left(), form_->top());
    if (form_->centredOnMainForm()) {
        const ui::Form* main = form_->application().mainForm();
        const QWidget* mainView = host_ && main && main != form_ ? host_->viewOf(*main) : nullptr;
        QRect over;
        if (mainView)
            over = mainView->frameGeometry();
        else if (const QScreen* s = QGuiApplication::primaryScreen())
            over = s->availableGeometry();
        if (over.isValid())
            at = QPoint(over.x() + (over.width() - width()) / 2,
                        over.y() + (over.height() - height()) / 2);
    }
    // On a top-level window this places the frame's outer corner.
    move(at);
}

void FormView::showForm() {
    placeWindow();
    show();
    raise();
    activateWindow();
    shown_ = true;
    syncFocus();
}

void FormView::syncFocus() {
    if (!form_) return;
    const Control* focused = form_->focused();
    QWidget* target = focused ? widgets_.value(focused, this) : this;
    if (!target->isEnabled() || target->isHidden()) target = this;
    if (focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

void FormView::controlChanged(ui::Control& control) {
    applyControl(control);
}

void FormView::formChanged() {
    applyForm();
    if (afterFormChange) afterFormChange();
}

void FormView::formDestroyed() {
    form_ = nullptr;
    controls_.clear();
    hide();
}

void FormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Controls stay anchored to the top-left corner; the area grows with the window.
    if (form_ && !isDialogFrame()) client_->setGeometry(rect());
}

bool FormView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) &&
        form_) {
        if (form_->onActivationChange) {
            auto handler = form_->onActivationChange;
            form_->application().dispatch([&] { handler(); });
        }
        update();
    }
    return handled;
}

void FormView::paintEvent(QPaintEvent*) {
    if (!form_) return;
    QPainter p(this);
    p.fillRect(rect(), toQColor(form_->color()));
    if (isDialogFrame()) {
        const int b = metrics_.borderWidth;
        const QColor edge = palette().color(QPalette::Active, QPalette::Dark);
        p.fillRect(0, 0, width(), b, edge);
        p.fillRect(0, height() - b, width(), b, edge);
        p.fillRect(0, 0, b, height(), edge);
        p.fillRect(width() - b, 0, b, height(), edge);
        const QRect bar(b, b, width() - 2 * b, metrics_.captionHeight);
        const bool active = isActiveWindow();
        p.fillRect(bar,
                   toQColor(active ? ui::colors::clActiveCaption : ui::colors::clInactiveCaption));
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        p.setFont(titleFont);
        p.setPen(palette().color(active ? QPalette::Active : QPalette::Inactive,
                                 QPalette::HighlightedText));
        p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   toQString(form_->caption()));
    }
    // Text the form paints into its own frame; on a frame the window manager draws
    // there is nowhere for it to go.
    if (const auto& ft = form_->frameText();
        ft && form_->borderStyle() != ui::BorderStyle::Sizeable) {
        const QFont font = toQFont(ft->font);
        const QFontMetrics fm(font);
        const QString text = toQString(ft->text);
        const QRect box(ft->x, ft->y, fm.horizontalAdvance(text), fm.height());
        p.fillRect(box, toQColor(ft->background));
        p.setFont(font);
        p.setPen(toQColor(ft->font.color));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

void FormView::closeEvent(QCloseEvent* event) {
    if (!form_) {
        event->accept();
        return;
    }
    if (form_->borderStyle() != ui::BorderStyle::Sizeable) {
        // A dialog closes only through its own buttons (its form's close, after which
        // the host hides the view); Alt+F4 and the window manager's close are not
        // among them.
        if (form_->visible())
            event->ignore();
        else
            event->accept();
        return;
    }
    // Closing the main window ends the program once its window is gone.
    event->accept();
    if (form_->visible()) {
        ui::Form* form = form_;
        form->application().dispatch([form] { form->close(); });
    }
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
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
        if (form_) routeKey(static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::InputMethod:
        if (form_) routeText(static_cast<QInputMethodEvent*>(event)->commitString());
        event->accept();
        return true;
    case QEvent::ContextMenu: {
        Control* c = controls_.value(watched);
        if (form_ && c && c->kind() == Control::Kind::Edit)
            showEditMenu(static_cast<ui::Edit&>(*c), static_cast<QWidget*>(watched),
                         static_cast<QContextMenuEvent*>(event)->globalPos());
        else if (form_ && c && !c->popupMenu.empty()) // a control's own menu ("Копировать расчет")
            showPopupMenu(*c, static_cast<QWidget*>(watched),
                          static_cast<QContextMenuEvent*>(event)->globalPos());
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
    if (!control) return false; // the window's background: nothing to route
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

bool FormView::routeKey(QKeyEvent* ke) {
    ui::Form& form = *form_;
    const Qt::KeyboardModifiers mods = ke->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    switch (ke->key()) {
    case Qt::Key_Tab:
        form.userKey(shift ? ui::Key::BackTab : ui::Key::Tab);
        return true;
    case Qt::Key_Backtab:
        form.userKey(ui::Key::BackTab);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        form.userKey(ui::Key::Enter);
        return true;
    case Qt::Key_Escape:
        form.userKey(ui::Key::Escape);
        return true;
    case Qt::Key_Delete:
        form.userKey(ui::Key::Delete, shift);
        return true;
    case Qt::Key_Left:
        form.userKey(ui::Key::Left, shift);
        return true;
    case Qt::Key_Right:
        form.userKey(ui::Key::Right, shift);
        return true;
    case Qt::Key_Home:
        form.userKey(ui::Key::Home, shift);
        return true;
    case Qt::Key_End:
        form.userKey(ui::Key::End, shift);
        return true;
    case Qt::Key_Backspace:
        form.userChar(8);
        return true;
    default:
        break;
    }
    if (ctrl && !alt) {
        // Ctrl with a letter types its control character (Ctrl+V 0x16, Ctrl+C 0x03,
        // Ctrl+X 0x18, Ctrl+A 0x01); the field's key handler sees it first.
        if (ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z)
            form.userChar(static_cast<char16_t>(ke->key() - Qt::Key_A + 1));
        return true;
    }
    if (alt) return true; // Alt with a key is a menu key and types nothing
    routeText(ke->text());
    return true;
}

void FormView::routeText(const QString& text) {
    for (const QChar ch : text) {
        if (!form_) return;
        const char16_t unit = ch.unicode();
        if (unit >= 0x20 && unit != 0x7F) form_->userChar(unit);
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

// The control's context menu as the layer holds it; the chosen item runs in the layer.
void FormView::showPopupMenu(ui::Control& control, QWidget* widget, const QPoint& globalPos) {
    QMenu menu(widget);
    for (const ui::Control::MenuItem& item : control.popupMenu)
        menu.addAction(toQString(item.caption));
    QAction* chosen = menu.exec(globalPos);
    if (!form_ || !chosen) return;
    form_->userPopupMenu(control, static_cast<std::size_t>(menu.actions().indexOf(chosen)));
}

bool renderFormToPng(ui::Form& form, const QString& path) {
    if (auto* host = dynamic_cast<QtHost*>(&form.application().host()))
        if (FormView* view = host->viewOf(form)) return view->grab().save(path, "PNG");
    FormView view(form);
    return view.grab().save(path, "PNG");
}

} // namespace kliche::qtview
