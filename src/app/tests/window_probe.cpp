// Loaded into a real `kliche` process with LD_PRELOAD (the tests here, and
// scripts/check-package.sh on the packaged program): as soon as the first window of
// the process is exposed, it prints what that window shows and ends the run, so a
// check can tell from outside, without a display, which prices the program read. It
// hooks in the same way as the start-up benchmark's quit-when-shown build, but needs
// no build of its own of the program.
//
// Output, on standard output:
//   window <object name> "<title>" icon <available sizes of the window icon>
//   label <name>: <text>            for each label of that window, or for a message box
//   message: <text>                 after which the process ends at once with status 3.
// With KLICHE_PROBE_ANSWER_MESSAGES=1 in the environment a message box is answered with
// OK instead, and the probe reports the next window that comes up (if any), so a check
// sees what comes after the message and how the process ends. With
// KLICHE_PROBE_CHOOSE=<caption> as well, the box's button with that caption is chosen
// instead of OK, and the process ends at once with status 5 once the next window it
// opened has been reported.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

void print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

class WindowProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (fired_ || event->type() != QEvent::Expose || !watched->isWindowType() ||
            !static_cast<QWindow*>(watched)->isExposed())
            return false;
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == watched) window = w;
        if (!window || answered_.contains(window)) return false;
        fired_ = true;

        QString sizes;
        for (const QSize& s : window->windowIcon().availableSizes())
            sizes += QStringLiteral(" %1").arg(s.width());
        print(QStringLiteral("window %1 \"%2\" icon%3")
                  .arg(window->objectName(), window->windowTitle(), sizes));
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            print(QStringLiteral("message: ") + box->text());
            std::fflush(stdout);
            if (!answerMessages_) std::_Exit(3);
            fired_ = false; // the next window is reported too
            answered_.insert(window);
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (!choose_.isEmpty() && b->text() == choose_) chosen = b;
            chose_ = chosen != nullptr;
            QMetaObject::invokeMethod(
                box,
                [box, chosen] {
                    if (chosen)
                        chosen->click();
                    else
                        box->done(QMessageBox::Ok);
                },
                Qt::QueuedConnection);
            return false;
        }
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (!label->objectName().isEmpty())
                print(QStringLiteral("label %1: %2").arg(label->objectName(), label->text()));
        std::fflush(stdout);
        if (chose_) std::_Exit(5);
        QCoreApplication::quit();
        return false;
    }

private:
    bool fired_ = false;
    QSet<QWidget*> answered_; // message boxes already reported and answered
    const bool answerMessages_ = qEnvironmentVariableIntValue("KLICHE_PROBE_ANSWER_MESSAGES") == 1;
    const QString choose_ = qEnvironmentVariable("KLICHE_PROBE_CHOOSE");
    bool chose_ = false; // a button other than OK was chosen in the last message box
};

} // namespace

// Runs from the application object's constructor (the macro needs an unqualified name).
static void klicheInstallWindowProbe() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new WindowProbe(app));
}
Q_COREAPP_STARTUP_FUNCTION(klicheInstallWindowProbe)
