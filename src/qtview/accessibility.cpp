#include "qtview/accessibility.h"

#include "qtview/form_view.h"

#include <QAccessibleWidget>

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

// Qt 6.4 has no live regions; a status bar whose name changes is what screen readers
// read out without the focus moving there.
class StatusLabelAccessible : public QAccessibleWidget {
public:
    explicit StatusLabelAccessible(StatusLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value)
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface* formViewInterface(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<FormView*>(object)) return new FormViewAccessible(view);
    if (auto* label = dynamic_cast<StatusLabel*>(object)) return new StatusLabelAccessible(label);
    return nullptr;
}

} // namespace

void StatusLabel::setStatus(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    if (isVisible()) announce();
}

bool StatusLabel::event(QEvent* e) {
    const bool handled = QLabel::event(e);
    if (e->type() == QEvent::Show) announce();
    return handled;
}

void StatusLabel::announce() {
    ++announcements_;
    lastAnnounced_ = text();
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleValueChangeEvent value(this, text());
    QAccessible::updateAccessibility(&value);
}

void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(formViewInterface);
}

} // namespace kliche::qtview
