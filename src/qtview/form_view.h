#pragma once
// The on-screen face of one window of the widget layer. A FormView builds real Qt
// widgets from a ui::Form's design, redraws them whenever the form reports a change,
// and hands every mouse press, key and paste back to the form. Qt itself never
// moves the focus, toggles a box or inserts a character here: the layer decides all
// of that, the view only shows the outcome.

#include "qtview/dialog_frame.h"
#include "widgets/application.h"
#include "widgets/form.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMouseEvent;
class QPaintEvent;

namespace kliche::qtview {

class QtHost;
class StatusLabel;

class FormView : public QWidget, private ui::FormListener {
public:
    // `host` finds the main window's view for forms centred over it; may be null.
    explicit FormView(ui::Form& form, QtHost* host = nullptr);
    ~FormView() override;

    // Null once the form has been destroyed (the view then shows nothing new).
    ui::Form* form() const { return form_; }

    // The Qt widget that shows a control of this form, or nullptr.
    QWidget* widgetFor(const ui::Control& control) const;
    QWidget* widgetFor(const std::string& controlName) const;
    // The widget that holds the form's controls (the client area).
    QWidget* clientArea() const { return client_; }

    // Puts the window where the form says and shows it.
    void showForm();

    // Runs after every change the form reports; the host uses it to end modal loops.
    std::function<void()> afterFormChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A drag on a painted title bar moves the window, as a title bar would.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void controlChanged(ui::Control& control) override;
    void formChanged() override;
    void formDestroyed() override;

    void build();
    void applyControl(const ui::Control& control);
    void applyForm();
    // The form's font and colour on the window; true when the colour changed.
    bool applyFormLook();
    void placeWindow();
    void keepOnScreen();
    void syncFocus();
    void releaseQtFocusWithin(QWidget* widget);
    DialogFrame dialogFrame() const;
    QRect clientRect() const;
    bool isDialogFrame() const;

    // Input routing (form_view_input.cpp): everything goes to the layer.
    bool routeEvent(QObject* watched, QEvent* event);
    bool routeMouse(ui::Control* control, QWidget* widget, QEvent* event);
    void routeKey(const QKeyEvent& event);
    void routeText(const QString& text);
    void showEditMenu(ui::Edit& edit, QWidget* widget, const QPoint& globalPos);
    void showPopupMenu(ui::Control* control, QWidget* widget, const QPoint& globalPos);

    ui::Form* form_;
    QtHost* host_;
    ui::FrameMetrics metrics_;
    QWidget* client_ = nullptr;
    QHash<const ui::Control*, QWidget*> widgets_;
    QHash<const QObject*, ui::Control*> controls_;
    // The status texts, announced once the input that changed them has been handled.
    std::vector<StatusLabel*> statusLabels_;
    bool shown_ = false;
    bool building_ = false; // while build() applies every control
    // Where the window was last put; the user may move it, so it is placed again
    // only when the form's own position, size or frame changes.
    struct Placement {
        int left, top, width, height, innerBorder;
        ui::BorderStyle style;
        bool centred;
        bool operator==(const Placement&) const = default;
    };
    std::optional<Placement> placed_;
    std::optional<Qt::WindowFlags> requestedFlags_;
    // The frame's size when the window was last kept on the screen.
    QSize placedFrameSize_;
    // Where a drag on the painted title bar grabbed the window, from its corner.
    std::optional<QPoint> dragOffset_;
};

} // namespace kliche::qtview
