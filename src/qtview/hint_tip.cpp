#include "qtview/hint_tip.h"

#include "qtview/placement.h"
#include "qtview/qt_convert.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace kliche::qtview {

namespace {

QPointer<HintTip> theTip;

// As long as a tip of the toolkit stays: ten seconds, more for a long text.
int expiryMilliseconds(const QString& text) {
    return 10000 + 40 * std::max(0, static_cast<int>(text.size()) - 100);
}

} // namespace

HintTip::HintTip() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
    // Without a parent, so that showing it raises no window (as the toolkit's own tips).
    setObjectName(QStringLiteral("hintTip"));
    setTextFormat(Qt::PlainText);
    setFont(QToolTip::font());
    // The desktop's tip colours where their text reads well, a readable text otherwise:
    // those set for tips in the program, else those of the desktop's theme.
    const QPalette desktop = QToolTip::palette().resolve(QApplication::palette("QTipLabel"));
    const QColor background = desktop.color(QPalette::Inactive, QPalette::ToolTipBase);
    const QColor text =
        readableTextOn(background, desktop.color(QPalette::Inactive, QPalette::ToolTipText));
    QPalette pal = palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::WindowText, text);
    }
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
    // A plain line of the text's colour frames it, as the classic desktop's tips.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(2);
    setIndent(1);
    expiry_.setSingleShot(true);
    QObject::connect(&expiry_, &QTimer::timeout, this, [] { hideHint(); });
    qApp->installEventFilter(this);
}

HintTip* HintTip::shown() {
    return theTip && theTip->isVisible() ? theTip.data() : nullptr;
}

void HintTip::showHint(QWidget* over, const QPoint& pointer, const QString& text) {
    if (text.isEmpty() || !over) {
        hideHint();
        return;
    }
    if (!theTip) theTip = new HintTip;
    HintTip* tip = theTip;
    // The pointer resting again over the same control leaves the tip where it is.
    if (tip->isVisible() && tip->over_ == over && tip->text() == text) return;
    tip->over_ = over;
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = over->screen();
    if (screen) tip->setScreen(screen);
    tip->setText(text);
    tip->adjustSize();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Placed by its frame, where the window system gives even a tip one; the frame is
    // known once the native window exists, and again once shown.
    tip->winId();
    tip->move(placeTip(tip->frameGeometry().size(), pointer, available));
    tip->expiry_.start(expiryMilliseconds(text));
    tip->show();
    if (const QPoint at = placeTip(tip->frameGeometry().size(), pointer, available);
        at != tip->frameGeometry().topLeft())
        tip->move(at);
}

void HintTip::hideHint() {
    // Let go at once, so that a tip asked for before this one is deleted is a new one.
    HintTip* tip = theTip;
    theTip = nullptr;
    if (!tip) return;
    qApp->removeEventFilter(tip);
    tip->expiry_.stop();
    tip->hide();
    tip->deleteLater();
}

bool HintTip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        if (watched == over_) hideHint();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::WindowDeactivate:
        hideHint();
        break;
    default:
        break;
    }
    return false;
}

} // namespace kliche::qtview
