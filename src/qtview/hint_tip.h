#pragma once
// The hint of a control (the price built up line by line, on the result label) in a tip
// window of the view's own rather than the style's: its text reads at least 4.5 : 1 on
// its background whatever colours the desktop's style gives tips (some draw grey on
// white), and it stays inside the available area of the screen under the pointer, above
// the pointer when the screen ends below it.

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace kliche::qtview {

class HintTip : public QLabel {
public:
    // Shows `text` for the pointer at `pointer` (global) over `over`; an empty text hides
    // the tip. One tip at a time: showing another replaces it.
    static void showHint(QWidget* over, const QPoint& pointer, const QString& text);
    static void hideHint();
    // The tip on screen, or nullptr.
    static HintTip* shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HintTip();

    QPointer<QWidget> over_;
    QTimer expiry_;
};

} // namespace kliche::qtview
