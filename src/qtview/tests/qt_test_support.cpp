#include "qtview/tests/qt_test_support.h"

#include "qtview/accessibility.h"
#include "qtview/form_view.h"
#include "qtview/qt_convert.h"
#include "qtview/qt_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdio>

// Qt hands accessibility events on only while the platform's accessibility is active,
// and on the offscreen platform nothing ever turns it on. That platform keeps the one
// accessibility object of the platform integration's base class;
// QPlatformAccessibility::setActive() is what a platform calls when a screen reader
// appears. Both are exported by Qt GUI; their headers are Qt's private ones.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};

namespace kliche::qtview {

namespace {

HeardEvents* listening = nullptr;

void hear(QAccessibleEvent* event) {
    if (!listening) return;
    HeardEvents::Event heard{event->object(), event->type(), {}, {}, {}};
    if (event->type() == QAccessible::StateChanged)
        heard.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    if (event->type() == QAccessible::TextUpdated) {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard.inserted = update->textInserted();
        heard.removed = update->textRemoved();
    }
    listening->events.push_back(heard);
}

void setPlatformAccessibility(bool active) {
    // The base class's accessibility() reads nothing of the object it is called on.
    alignas(void*) const char integration[sizeof(void*)] = {};
    reinterpret_cast<const QPlatformIntegration*>(integration)->accessibility()->setActive(active);
}

} // namespace

HeardEvents::HeardEvents(Listen where) {
    listening = this;
    setPlatformAccessibility(true);
    if (where == Listen::AtBridge) {
        setPlatformBridge(hear);
        QAccessible::installUpdateHandler(nullptr);
    } else {
        QAccessible::installUpdateHandler(hear);
    }
    installAccessibility(); // the view's filter goes in front of `hear`
}

HeardEvents::~HeardEvents() {
    QAccessible::installUpdateHandler(nullptr);
    installAccessibility();
    setPlatformBridge(nullptr);
    setPlatformAccessibility(false);
    listening = nullptr;
}

std::vector<HeardEvents::Event> HeardEvents::about(const QObject* object,
                                                   QAccessible::Event type) const {
    std::vector<Event> found;
    for (const Event& e : events)
        if (e.object == object && e.type == type) found.push_back(e);
    return found;
}

ModalWatchdog::ModalWatchdog() {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
    timer_.start(250);
}

void ModalWatchdog::check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != seen_) {
        seen_ = modal;
        ticks_ = 0;
        return;
    }
    if (!modal || ++ticks_ < 12) return;
    ADD_FAILURE() << "modal window left open: " << modal->objectName().toStdString();
    ticks_ = 0;
    if (auto* view = dynamic_cast<FormView*>(modal); view && view->form())
        view->form()->close();
    else
        modal->close();
}

void later(std::function<void()> step) {
    QTimer::singleShot(0, qApp, std::move(step));
}

void clickWidget(QWidget* widget, QPoint pos) {
    ASSERT_NE(widget, nullptr);
    if (pos == QPoint(-1, -1)) pos = QPoint(4, widget->height() / 2);
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
}

void typeText(const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
}

bool renderFormToPng(ui::Form& form, const QString& path) {
    if (auto* host = dynamic_cast<QtHost*>(&form.application().host()))
        if (FormView* view = host->viewOf(form)) return view->grab().save(path, "PNG");
    FormView view(form);
    return view.grab().save(path, "PNG");
}

double drawnTextContrast(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.isEmpty()) return 1.0;
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(background)) background = it.key();
    double best = 1.0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), QColor(background)));
    return best;
}

namespace {

QtMessageHandler platformHandler = nullptr;

// The offscreen platform cannot raise a window, grab the keyboard for a menu or pass
// on size hints, and says so every time; such lines read like failures in a
// passing run.
void dropPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1StringView("This plugin does not support "))) return;
    if (platformHandler)
        platformHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

int runGuiTests(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KLICHE_OFFSCREEN_CONFIG);
    platformHandler = qInstallMessageHandler(dropPlatformChatter);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace kliche::qtview
