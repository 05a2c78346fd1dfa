#pragma once
// For the start-up benchmark only: ends the event loop as soon as the first window of
// the process is exposed (on screen, or on the offscreen platform, about to be drawn for
// the first time). kliche-startup (bench/startup), kliche-floor (bench/floor) and
// bare_window all include it, so all stop at the same point. It installs itself when the
// application object has been constructed, so including this header is all a program
// needs.
//
// With KLICHE_BENCH_QUIT_AT=paint in the environment the loop ends instead once the
// first frame has been painted: the first paint after the exposure and everything painted
// with it, so that the text of every control has been laid out and drawn once.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWindow>

namespace kliche::bench {

class QuitWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (fired_) return false;
        if (!exposed_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            exposed_ = true;
            if (!afterPaint_) {
                fired_ = true;
                QCoreApplication::quit();
            }
        } else if (exposed_ && event->type() == QEvent::Paint) {
            // The frame's widgets are painted one after another without returning to the
            // loop; the queued quit runs once they all are.
            fired_ = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    const bool afterPaint_ = qEnvironmentVariable("KLICHE_BENCH_QUIT_AT") == QLatin1String("paint");
    bool exposed_ = false;
    bool fired_ = false;
};

} // namespace kliche::bench

// Runs from the application object's constructor (the macro needs an unqualified name).
static void klicheBenchInstallQuitWhenShown() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new kliche::bench::QuitWhenShown(app));
}
Q_COREAPP_STARTUP_FUNCTION(klicheBenchInstallQuitWhenShown)
