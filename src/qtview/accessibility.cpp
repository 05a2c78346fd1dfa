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

QAccessibleInterface* formViewInterface(const QString&, QObject* object) {
    auto* view = dynamic_cast<FormView*>(object);
    return view ? new FormViewAccessible(view) : nullptr;
}

} // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(formViewInterface);
}

} // namespace kliche::qtview
