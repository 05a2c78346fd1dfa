#pragma once
// Helpers for tests that drive real Qt windows: real (simulated) mouse and key
// input, a watchdog that fails a test instead of letting a modal window hang it,
// and a main() that runs GoogleTest inside a QApplication on the offscreen platform.

// Mouse clicks go through the window system path, so that window modality applies.
#ifndef QTEST_QPA_MOUSE_HANDLING
#define QTEST_QPA_MOUSE_HANDLING
#endif

#include <QAccessible>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QImage;
class QRect;
class QWidget;

namespace kliche::ui {
class Form;
}

namespace kliche::qtview {

// Fails the running test when a modal window stays open for seconds, and closes
// it the way its own code would, so the test goes on instead of hanging.
class ModalWatchdog {
public:
    ModalWatchdog();

private:
    void check();

    QTimer timer_;
    QWidget* seen_ = nullptr;
    int ticks_ = 0;
};

// What a screen reader would hear while one of these lives: Qt's accessibility is on,
// as when a screen reader appears, and every event the windows report (behind the
// view's own filter) is kept; or, `AtBridge`, every event the view's filter hands the
// platform's bridge to the screen readers, which listens in its place. One at a time.
class HeardEvents {
public:
    struct Event {
        const QObject* object;
        QAccessible::Event type;
        QAccessible::State changed; // of a state change
        QString inserted;           // of a text change
        QString removed;            // of a text change
    };
    enum class Listen { BehindFilter, AtBridge };
    explicit HeardEvents(Listen where = Listen::BehindFilter);
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    std::vector<Event> events;
    // The events of `type` about `object` heard so far.
    std::vector<Event> about(const QObject* object, QAccessible::Event type) const;
};

// Runs `step` as soon as the event loop (usually a modal window's) gets to it.
void later(std::function<void()> step);

// A left click at `pos` (default: 4 px from the left, half-way down).
void clickWidget(QWidget* widget, QPoint pos = QPoint(-1, -1));

// Each character as a real key press carrying text, Cyrillic included, sent to
// whichever widget holds the Qt focus (QTest::keyClicks cannot send non-ASCII).
void typeText(const QString& text);

// Draws the form's window (its self-painted frame included) into a PNG file; builds
// a temporary view when the form has none. For checking a design by eye.
bool renderFormToPng(ui::Form& form, const QString& path);

// The contrast at which text drawn in `area` of `image` reads: the background is the
// colour most of the area shows, the text the pixel that stands out from it the most.
double drawnTextContrast(const QImage& image, const QRect& area);

// main() of a GUI test program: a 1920 × 1080 offscreen screen unless another
// platform is chosen, and no platform chatter about what offscreen windows lack.
int runGuiTests(int argc, char** argv);

} // namespace kliche::qtview
