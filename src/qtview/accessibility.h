#pragma once
// How the windows present themselves to a screen reader: the main window as a
// window, every other window as a dialog, modal while it runs its modal loop; a status
// text as a status bar whose every change is announced once, by a notification inside
// it that appears with each new text. The other controls are announced by Qt's own
// interfaces (a field by its accessible name), except that a check box reports each
// change of its state as one event.

#include <QAccessible>
#include <QLabel>

class QCheckBox;

namespace kliche::qtview {

// Installs the interface factory once per process, and puts the view's own filter of
// accessibility events in front of whatever update handler is installed then: a
// handler installed before this call hears what the windows report, as a screen
// reader would. Safe to call again.
void installAccessibility();

// Shows `state` on the box and reports the change, if any, as one state change: Qt
// itself reports a box going from grayed to clear as two.
void setBoxState(QCheckBox& box, Qt::CheckState state);

// Where the view's filter hands the events on when no handler was installed before
// it: the platform's bridge to the screen readers (AT-SPI on Linux), or `bridge` in
// its place (a test's listener); nullptr puts the platform's bridge back.
void setPlatformBridge(QAccessible::UpdateHandler bridge);

// A label that shows a status text of the layer (ui::Label::statusText()): a screen
// reader sees it as a status bar, named by its text, and hears each new text once.
// Screen readers such as Orca 43 read out neither a new name nor new text of an object
// that does not hold the focus, but they do read a notification that appears: the
// status bar holds one, named by the same text, that appears with each announcement.
class StatusLabel : public QLabel {
public:
    explicit StatusLabel(QWidget* parent = nullptr);
    // Shows `text`; a screen reader hears it when it changes while shown, and whenever
    // the label is shown (the same price again after "Сброс" is news too). A handler
    // that shows the label and then changes its text is heard once, with the last text:
    // the announcement waits until the input that caused it has been handled.
    void setStatus(const QString& text);
    // Announces a text that changed or appeared since the last announcement.
    void announcePending();

    // How many times the text was announced, and the text last announced.
    int announcements() const { return announcements_; }
    const QString& lastAnnounced() const { return lastAnnounced_; }
    // The notification that appears with each announcement.
    QWidget* notice() const { return notice_; }

protected:
    bool event(QEvent* e) override;

private:
    void markPending();

    QWidget* notice_;
    bool pending_ = false;
    int announcements_ = 0;
    QString lastAnnounced_;
};

} // namespace kliche::qtview
