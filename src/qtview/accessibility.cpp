#include "qtview/accessibility.h"

#include "qtview/form_view.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QTimer>

namespace kliche::qtview {

namespace {

class FormViewAccessible : public QAccessibleWidget {
public:
    explicit FormViewAccessible(FormView* view)
        : QAccessibleWidget(view, roleOf(*view), view->windowTitle()) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* view = static_cast<const FormView*>(widget());
        s.modal = view->form() && view->form()->isModal();
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }

private:
    static QAccessible::Role roleOf(const FormView& view) {
        const ui::Form* form = view.form();
        const bool main = form && form->application().mainForm() == form;
        return main ? QAccessible::Window : QAccessible::Dialog;
    }
};

// Qt 6.4 has no live regions; a status bar whose name and text change is what screen
// readers read out without the focus moving there. The text is readable as text, so
// that a text-changed report can be followed.
class StatusLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StatusLabelAccessible(StatusLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // The text interface: read-only text with no selection and no caret.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = shown();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size()) return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString shown() const { return static_cast<const QLabel*>(widget())->text(); }
};

// The notification inside a status bar: it draws nothing and takes no input (the
// label under it keeps its tip); it exists to appear to a screen reader.
class StatusNotice : public QWidget {
public:
    explicit StatusNotice(StatusLabel* label) : QWidget(label) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
};

class StatusNoticeAccessible : public QAccessibleWidget {
public:
    explicit StatusNoticeAccessible(StatusNotice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const QLabel*>(widget()->parentWidget())->text();
        return {};
    }
};

QAccessibleInterface* formViewInterface(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<FormView*>(object)) return new FormViewAccessible(view);
    if (auto* label = dynamic_cast<StatusLabel*>(object)) return new StatusLabelAccessible(label);
    if (auto* notice = dynamic_cast<StatusNotice*>(object))
        return new StatusNoticeAccessible(notice);
    return nullptr;
}

// The handler that was installed before ours; null: the platform's bridge.
QAccessible::UpdateHandler nextHandler = nullptr;
// The widget whose own reports are muted while the view changes it and reports the
// change itself.
const QObject* muted = nullptr;
// The notification whose appearance the view is reporting: Qt's own reports of a
// notification (shown and hidden with its label) are never passed on.
const QObject* appearing = nullptr;

void filterUpdates(QAccessibleEvent* event);

void toPlatform(QAccessibleEvent* event) {
    // With no handler installed, Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterUpdates);
}

QAccessible::UpdateHandler bridge = toPlatform;

void filterUpdates(QAccessibleEvent* event) {
    const QObject* object = event->object();
    if (muted && object == muted) return;
    if (object && object != appearing && dynamic_cast<const StatusNotice*>(object)) return;
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // Qt's AT-SPI bridge reports a box's state change as "checked", with the state the
    // box then has, and only when the change says the checked state changed. Qt exposes a
    // grayed box as checked (and mixed), so a box going between grayed and checked would
    // reach no screen reader: the bridge is told that the checked state changed.
    if (event->type() == QAccessible::StateChanged && object) {
        QAccessible::State changed =
            static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (changed.checkStateMixed && !changed.checked) {
            changed.checked = true;
            QAccessibleStateChangeEvent told(const_cast<QObject*>(object), changed);
            bridge(&told);
            return;
        }
    }
    bridge(event);
}

class Mute {
public:
    explicit Mute(const QObject* object) : before_(muted) { muted = object; }
    ~Mute() { muted = before_; }
    Mute(const Mute&) = delete;
    Mute& operator=(const Mute&) = delete;

private:
    const QObject* before_;
};

} // namespace

void setBoxState(QCheckBox& box, Qt::CheckState state) {
    const Qt::CheckState before = box.checkState();
    if (state == before) return;
    {
        const Mute mute(&box);
        box.setCheckState(state);
    }
    // Qt exposes a grayed box as checked and mixed.
    QAccessible::State changed;
    changed.checked = (before == Qt::Unchecked) != (state == Qt::Unchecked);
    changed.checkStateMixed = (before == Qt::PartiallyChecked) != (state == Qt::PartiallyChecked);
    QAccessibleStateChangeEvent event(&box, changed);
    QAccessible::updateAccessibility(&event);
}

void setPlatformBridge(QAccessible::UpdateHandler handler) {
    bridge = handler ? handler : toPlatform;
}

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent), notice_(new StatusNotice(this)) {}

void StatusLabel::setStatus(const QString& text) {
    if (text == this->text()) return;
    {
        const Mute mute(this); // the new name is reported once, by announcePending()
        setText(text);
    }
    if (isVisible()) markPending();
}

bool StatusLabel::event(QEvent* e) {
    const bool handled = QLabel::event(e);
    if (e->type() == QEvent::Show) markPending();
    // The notification covers the label, so that a screen reader finds it on the screen.
    if (e->type() == QEvent::Resize) notice_->setGeometry(rect());
    return handled;
}

void StatusLabel::markPending() {
    if (pending_) return;
    pending_ = true;
    // The view announces at the end of the input it routes; a change made outside any
    // input (a timer, a modal loop) is announced once the event loop gets here.
    QTimer::singleShot(0, this, [this] { announcePending(); });
}

void StatusLabel::announcePending() {
    if (!pending_) return;
    pending_ = false;
    if (!isVisible() || text().isEmpty()) return;
    ++announcements_;
    const QString before = lastAnnounced_;
    lastAnnounced_ = text();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleTextUpdateEvent changed(this, 0, before, lastAnnounced_);
    QAccessible::updateAccessibility(&changed);
    appearing = notice_;
    QAccessibleEvent appeared(notice_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&appeared);
    appearing = nullptr;
}

void installAccessibility() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(formViewInterface);
    }
    const QAccessible::UpdateHandler front = QAccessible::installUpdateHandler(filterUpdates);
    if (front != filterUpdates) nextHandler = front;
}

} // namespace kliche::qtview
