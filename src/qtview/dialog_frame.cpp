/*
 * Works out where the parts of a self-painted dialog lie and paints them. The geometry is derived
 * on each call from the frame metrics, inner border and client size, with the window's outer
 * corner as origin. FormView sizes the window from it, and its paint event draws the frame first
 * and the form's own title-bar text over it.
 */
#include "qtview/dialog_frame.h"

#include "qtview/qt_convert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace kliche::qtview {

QRect DialogFrame::client() const {
    const int b = metrics.borderWidth;
    return QRect(QPoint(b + innerBorder, b + metrics.captionHeight + innerBorder), clientSize);
}

// The same rectangle is painted as the bar and tested for the start of a drag, so both follow a
// change here.
QRect DialogFrame::titleBar(const QSize& outer) const {
    const int b = metrics.borderWidth;
    return QRect(b, b, outer.width() - 2 * b, metrics.captionHeight);
}

QSize DialogFrame::outerSize() const {
    const QRect c = client();
    const int edge = metrics.borderWidth + innerBorder;
    // QRect's right() and bottom() are inclusive, hence the + 1. With border 1, caption 20, inner
    // border 2 and client 100x50, the client starts at (3, 23), right() is 102, and the result is
    // 106x76.
    return QSize(c.right() + 1 + edge, c.bottom() + 1 + edge);
}

void paintDialogFrame(QPainter& p, const DialogFrame& frame, const QSize& outer,
                      const ui::Form& form, bool active) {
    const QPalette palette = QApplication::palette();
    const int b = frame.metrics.borderWidth;
    const QColor edge = palette.color(QPalette::Active, QPalette::Dark);
    p.fillRect(0, 0, outer.width(), b, edge);
    p.fillRect(0, outer.height() - b, outer.width(), b, edge);
    p.fillRect(0, 0, b, outer.height(), edge);
    p.fillRect(outer.width() - b, 0, b, outer.height(), edge);
    const QRect bar = frame.titleBar(outer);
    p.fillRect(bar, toQColor(active ? ui::colors::clActiveCaption : ui::colors::clInactiveCaption));
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(
        palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               toQString(form.caption()));
}

void paintFrameText(QPainter& p, const ui::FrameText& ft) {
    const QFont font = toQFont(ft.font);
    const QFontMetrics fm(font);
    const QString text = toQString(ft.text);
    // Sized to the text, so the background covers only what lies directly beneath it.
    const QRect box(ft.x, ft.y, fm.horizontalAdvance(text), fm.height());
    p.fillRect(box, toQColor(ft.background));
    p.setFont(font);
    p.setPen(toQColor(ft.font.color));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace kliche::qtview
