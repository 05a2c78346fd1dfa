#pragma once
// The frame that a dialog window paints for itself: a one-pixel border, a title bar
// in the caption colours with the window's title, the inner border in the window's
// colour, and the text the form paints into its own title bar. The window manager
// draws no frame around such a window.

#include "widgets/application.h"
#include "widgets/form.h"

#include <QRect>

class QPainter;

namespace kliche::qtview {

// Where the parts lie, from the window's outer top-left corner.
struct DialogFrame {
    ui::FrameMetrics metrics;
    int innerBorder = 0;
    QSize clientSize;

    QRect client() const;
    QRect titleBar(const QSize& outer) const;
    QSize outerSize() const;
};

void paintDialogFrame(QPainter& painter, const DialogFrame& frame, const QSize& outer,
                      const ui::Form& form, bool active);

// Text a form paints over its frame; on a frame that the window manager draws
// there is nowhere for it to go.
void paintFrameText(QPainter& painter, const ui::FrameText& text);

} // namespace kliche::qtview
