#pragma once
// How the windows present themselves to a screen reader: the main window as a
// window, every other window as a dialog, modal while it runs its modal loop; a status
// text as a status bar whose every change is announced. The other controls are
// announced by Qt's own interfaces (a field by its accessible name).

#include <QLabel>

namespace kliche::qtview {

// Installs the interface factory once per process; safe to call again.
void installAccessibility();

// A label that shows a status text of the layer (ui::Label::statusText()): a screen
// reader sees it as a status bar, named by its text, and hears each new text.
class StatusLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Shows `text`; a screen reader hears it when it changes while shown, and whenever
    // the label is shown (the same price again after "Сброс" is news too).
    void setStatus(const QString& text);

    // How many times the text was announced, and the text last announced. Qt delivers the
    // events only while a screen reader listens, so this is what can be checked without one.
    int announcements() const { return announcements_; }
    const QString& lastAnnounced() const { return lastAnnounced_; }

protected:
    bool event(QEvent* e) override;

private:
    void announce();

    int announcements_ = 0;
    QString lastAnnounced_;
};

} // namespace kliche::qtview
