#include "qtview/form_view.h"

#include "qtview/accessibility.h"
#include "qtview/control_apply.h"
#include "qtview/placement.h"
#include "qtview/qt_convert.h"
#include "qtview/qt_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace kliche::qtview {

using ui::Control;

FormView::FormView(ui::Form& form, QtHost* host)
    : QWidget(nullptr), form_(&form), host_(host),
      metrics_(form.application().host().frameMetrics()) {
    installAccessibility();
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
    // The controls are made under the form's font and colour: each then starts from
    // them, rather than from the application's, which would be loaded only to be
    // replaced, and no control is set up again for the colour it stands on.
    applyFormLook();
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
        QWidget* w = createControlWidget(c, parent);
        w->installEventFilter(this);
        widgets_.insert(&c, w);
        controls_.insert(w, &c);
        if (auto* label = dynamic_cast<StatusLabel*>(w)) statusLabels_.push_back(label);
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
    applyControlLook(*w, c);
    if (!c.enabled() || !c.visible()) releaseQtFocusWithin(w);
    w->setEnabled(c.enabled());
    w->setHidden(!c.visible());
    if (!building_) syncFocus();
}

bool FormView::isDialogFrame() const {
    return form_ && form_->borderStyle() == ui::BorderStyle::Dialog;
}

DialogFrame FormView::dialogFrame() const {
    DialogFrame frame;
    frame.metrics = metrics_;
    if (form_) {
        frame.innerBorder = form_->innerBorder();
        frame.clientSize = QSize(form_->clientWidth(), form_->clientHeight());
    }
    return frame;
}

QRect FormView::clientRect() const {
    if (!form_) return rect();
    if (!isDialogFrame()) return QRect(0, 0, form_->clientWidth(), form_->clientHeight());
    return dialogFrame().client();
}

void FormView::applyForm() {
    if (!form_) return;
    setWindowTitle(toQString(form_->caption()));
    const bool recoloured = applyFormLook();

    // A dialog is a dialog to the window system too: only then does the transient
    // parent reach it (X11 sets WM_TRANSIENT_FOR for dialog windows alone).
    Qt::WindowFlags flags =
        form_->borderStyle() == ui::BorderStyle::Sizeable ? Qt::Window : Qt::Dialog;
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

    // A disabled caption's grey is chosen for the colour it stands on.
    if (recoloured)
        for (int i = 0; i < form_->componentCount(); ++i)
            if (QWidget* w = widgets_.value(&form_->component(i)))
                applyControlLook(*w, form_->component(i));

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
        if (isDialogFrame()) {
            setFixedSize(dialogFrame().outerSize());
            client_->setGeometry(client);
        } else {
            // Fixed, so that no window manager offers to resize or maximize a window
            // whose controls keep their designed places.
            setFixedSize(client.size());
            client_->setGeometry(client);
        }
        placeWindow();
    }

    if (shown_ && !form_->visible() && isVisible()) hide();
    syncFocus();
    update();
}

bool FormView::applyFormLook() {
    const QFont font = toQFont(form_->font());
    if (!testAttribute(Qt::WA_SetFont) || this->font() != font) setFont(font);
    const QColor colour = toQColor(form_->color());
    const bool recoloured = client_->palette().color(QPalette::Window) != colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    QPalette clientPal = client_->palette();
    clientPal.setColor(QPalette::Window, colour);
    client_->setPalette(clientPal);
    return recoloured;
}

void FormView::placeWindow() {
    if (!form_) return;
    QPoint at(form_->left(), form_->top());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (form_->centredOnMainForm()) {
        const ui::Form* main = form_->application().mainForm();
        const QWidget* mainView = host_ && main && main != form_ ? host_->viewOf(*main) : nullptr;
        QRect over;
        if (mainView) {
            over = mainView->frameGeometry();
            screen = mainView->screen();
        } else if (screen) {
            over = screen->availableGeometry();
        }
        if (over.isValid())
            at = QPoint(over.x() + (over.width() - width()) / 2,
                        over.y() + (over.height() - height()) / 2);
    } else if (const QScreen* s = QGuiApplication::screenAt(at)) {
        screen = s;
    }
    // The frame a window manager adds is known once the window is on screen.
    QRect frame(at, size());
    if (isVisible()) frame.setSize(frameGeometry().size());
    if (screen) at = placeInside(frame, screen->availableGeometry());
    // On a top-level window this places the frame's outer corner.
    move(at);
}

void FormView::keepOnScreen() {
    if (!isVisible()) return;
    const QScreen* s = screen();
    if (!s) return;
    const QRect frame = frameGeometry();
    const QPoint at = placeInside(frame, s->availableGeometry());
    if (at != frame.topLeft()) move(at);
}

void FormView::showForm() {
    placeWindow();
    show();
    raise();
    activateWindow();
    shown_ = true;
    // The frame the platform knows once the window is shown; a window manager may
    // still add its own later (see event()).
    placedFrameSize_ = frameGeometry().size();
    keepOnScreen();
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
    // A window manager adds its frame after the window is shown, and tells of it with
    // a move; a window pushed over the screen's edge by it is moved back in once.
    if ((event->type() == QEvent::Move || event->type() == QEvent::WindowActivate) && shown_ &&
        frameGeometry().size() != placedFrameSize_) {
        placedFrameSize_ = frameGeometry().size();
        keepOnScreen();
    }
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
    if (isDialogFrame()) paintDialogFrame(p, dialogFrame(), size(), *form_, isActiveWindow());
    if (const auto& ft = form_->frameText();
        ft && form_->borderStyle() != ui::BorderStyle::Sizeable)
        paintFrameText(p, *ft);
}

void FormView::mousePressEvent(QMouseEvent* event) {
    if (!isDialogFrame() || event->button() != Qt::LeftButton ||
        !dialogFrame().titleBar(size()).contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The window manager moves the window where it can; without one we follow the mouse.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FormView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOffset_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    move(event->globalPosition().toPoint() - *dragOffset_);
}

void FormView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragOffset_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    dragOffset_.reset();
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

} // namespace kliche::qtview
