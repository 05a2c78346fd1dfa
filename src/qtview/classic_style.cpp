/*
 * Adjusts the application's current style by overriding a few metrics and two drawing steps, and
 * passes the rest to a base style. Widgets share one instance, built on the first request and kept
 * as long as the application object.
 */
#include "qtview/classic_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace kliche::qtview {

// The proxy takes ownership of its base, so it gets a new style created by name, not the
// application's own instance.
ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int ClassicStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                              const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kIndicatorSize;
    case PM_CheckBoxLabelSpacing:
        return kIndicatorGap;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A dotted rectangle, shown whenever the control has the focus, however it got it.
    painter->save();
    QPen pen(option->palette.color(QPalette::Active, QPalette::WindowText), 0, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The outline spans one pixel more than the rectangle's size: a 20 by 10 rect becomes 19 by 9
    // and paints exactly 20 by 10.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void ClassicStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // The base draws first, or its button face would cover the frame.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton) return;
    // Null if the option is of another type; focus alone then decides.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool focused = option->state & State_HasFocus;
    const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
    if (!focused && !isDefault) return;
    // The heavier frame of the button that Enter presses.
    painter->save();
    QPen pen(option->palette.color(QPalette::Active, QPalette::WindowText), 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

ClassicStyle* classicStyle() {
    // Becomes null when the application deletes the style, so a later call builds a new one
    // instead of returning a dangling pointer.
    static QPointer<ClassicStyle> style;
    if (!style) {
        style = new ClassicStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace kliche::qtview
