#pragma once
// For the start-up benchmark only: ends the event loop as soon as the first window of
// the process is exposed (on screen, or on the offscreen platform drawn for the first
// time). kliche-startup (bench/startup) and bare_window both include it, so both stop
// at the same point. It installs itself when the application object has been
// constructed, so including this header is all a program needs.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWindow>

namespace kliche::bench {

class QuitWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!fired_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            fired_ = true;
            QCoreApplication::quit();
        }
        return false;
    }

private:
    bool fired_ = false;
};

} // namespace kliche::bench

// Runs from the application object's constructor (the macro needs an unqualified name).
static void klicheBenchInstallQuitWhenShown() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new kliche::bench::QuitWhenShown(app));
}
Q_COREAPP_STARTUP_FUNCTION(klicheBenchInstallQuitWhenShown)
