#pragma once
// The Qt host of the widget layer: it puts the layer's windows on screen as FormViews,
// runs a modal window's nested event loop until the form closes, shows message
// boxes, reports our frame metrics and reaches the system clipboard.
//
// Lifetime: create it after the QApplication and before the ui::Application that
// uses it (so it is destroyed after the application's forms and before Qt).

#include "qtview/form_view.h"
#include "widgets/application.h"

#include <map>
#include <memory>

namespace kliche::qtview {

class QtHost : public ui::Host {
public:
    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    // Shows the form application-modal and returns once form.close() has run; the
    // view is destroyed before this returns.
    void runModal(ui::Form& form) override;
    // Over the window that has the keyboard, else over the main window; with neither (a
    // failure reported at start-up, before the main window is shown) it is the only
    // window and stays above the others.
    void messageBox(const std::u16string& text, const std::u16string& caption,
                    ui::MessageIcon icon) override;
    bool messageBoxOffering(const std::u16string& text, const std::u16string& caption,
                            ui::MessageIcon icon, const std::u16string& action) override;
    // Shows a form that runs without a modal loop (the main window).
    void formShown(ui::Form& form) override;
    // The title bar we draw ourselves, scaled to the screen's logical density.
    ui::FrameMetrics frameMetrics() override;
    std::u16string clipboardText() override;
    void setClipboardText(const std::u16string& text) override;
    std::optional<std::u16string> chooseFileToOpen(const ui::FileChoice& choice) override;

    // The view currently showing the form, or nullptr.
    FormView* viewOf(const ui::Form& form) const;

private:
    // A window of ours on screen that runs no modal loop (the main window), or nullptr.
    QWidget* shownWindow() const;

    std::map<const ui::Form*, FormView*> views_;
    std::map<const ui::Form*, std::unique_ptr<FormView>> ownedViews_; // non-modal forms
};

} // namespace kliche::qtview
