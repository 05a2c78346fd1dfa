#pragma once
// The desktop style with the few metrics and marks the windows were designed with:
// a check box's indicator and gap take 17 pixels before its caption (so every
// caption fits its designed width), a focused control shows a dotted rectangle
// around its caption, and a focused push button wears a heavier frame.

#include <QProxyStyle>

namespace kliche::qtview {

class ClassicStyle : public QProxyStyle {
public:
    // Pixels from a check box's left edge to its caption, at 96 dpi.
    static constexpr int kIndicatorSize = 13;
    static constexpr int kIndicatorGap = 4;

    ClassicStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// One instance for every view, owned by the application object.
ClassicStyle* classicStyle();

} // namespace kliche::qtview
