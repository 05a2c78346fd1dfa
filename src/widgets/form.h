#pragma once
// A window of the headless widget layer: its controls in creation order, the focus
// with its exit rules, tab order, modal showing, and the entry points for user input.
//
// Focus rules the windows rely on:
//  * moving the focus runs the exit handler of the control that loses it before the
//    move returns; if that handler moves the focus again (typically back to its own
//    control), the original move is abandoned and reports failure, so a click that
//    caused it is discarded;
//  * disabling the control that holds the focus leaves the focus on the form itself
//    and runs the exit handler before the disabling returns;
//  * a typed character first runs the key handler of the focused edit field and then
//    goes into that same field, even if the handler disabled it or moved the focus.

#include "widgets/controls.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kliche::ui {

class Application;

// Keys that type no character. Insert with Shift pastes, as the edit menu's paste does.
enum class Key { Tab, BackTab, Enter, Escape, Delete, Left, Right, Home, End, Insert };

// The window's frame: sizeable with a title bar, none at all, or a fixed dialog frame.
enum class BorderStyle { Sizeable, None, Dialog };

// Text a window paints into its own title bar, at offsets from its outer top-left corner.
struct FrameText {
    int x = 0;
    int y = 0;
    std::u16string text;
    Font font;
    Color background = colors::clActiveCaption;
};

// Told about every visible change so that a view can redraw what changed.
class FormListener {
public:
    virtual ~FormListener() = default;
    virtual void controlChanged(Control& control) = 0;
    virtual void formChanged() = 0; // caption, colour, focus, visibility
    // The form is being destroyed; a view that outlives it must forget it.
    virtual void formDestroyed() {}
};

class Form {
public:
    Form(Application& app, std::string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Application& application() const { return app_; }
    const std::string& name() const { return name_; }

    // Components in creation order (group boxes and labels included).
    int componentCount() const { return static_cast<int>(components_.size()); }
    Control& component(int index) const { return *components_.at(static_cast<std::size_t>(index)); }
    Control* findComponent(const std::string& name) const;
    // The control's position in creation order; -1 for a control of another form.
    int componentIndex(const Control& control) const;

    template <class T> T& add(Control* parent, std::string name) {
        auto control = std::make_unique<T>(*this, parent, std::move(name));
        T& ref = *control;
        components_.push_back(std::move(control));
        return ref;
    }

    const std::u16string& caption() const { return caption_; }
    void setCaption(std::u16string caption);
    Color color() const { return color_; }
    void setColor(Color color);
    const Font& font() const { return font_; }
    void setFont(Font font);
    int left() const { return left_; }
    int top() const { return top_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setPosition(int left, int top);
    void setClientSize(int width, int height);

    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle style);
    bool closeButton() const { return closeButton_; } // the system menu with its close box
    void setCloseButton(bool on);
    int innerBorder() const { return innerBorder_; } // pixels between frame and client area
    void setInnerBorder(int width);
    bool centredOnMainForm() const { return centredOnMainForm_; }
    void setCentredOnMainForm(bool on);

    // Runs whenever the window's frame changes between active and inactive.
    std::function<void()> onActivationChange;
    // Runs for a character typed while no edit field has the focus (a box, a button or
    // the window itself holds it), before that control sees it; 0 drops the character.
    // An edit field keeps every character to itself, its clipboard keys included.
    std::function<void(char16_t&)> onKeyPress;
    const std::optional<FrameText>& frameText() const { return frameText_; }
    void paintFrameText(FrameText text);

    // The control holding the focus; nullptr when the form itself has it.
    Control* focused() const { return focused_; }
    // Moves the focus (nullptr: to the form). False when an exit handler redirected it.
    bool moveFocus(Control* target, FocusCause cause);
    // Moves the focus to the next (or previous) enabled tab stop, if there is one.
    void selectNext(bool backward);
    // The controls in tab order: each parent's children by tab order, depth first.
    std::vector<Control*> tabOrderList() const;

    bool visible() const { return visible_; }
    // Shows the form with the focus on its first enabled tab stop, if any.
    void show();
    // Shows the form modally through the application's host; returns once closed.
    void showModal();
    void close();
    bool isModal() const { return modal_; }

    // User input. Each runs inside the application's error report, as the
    // platform's message loop does, so an escaping failure is shown, not thrown.
    void userMouseDown(Control& control, int caretPos = -1);
    void userMouseUp(Control& control, bool inside = true);
    void userClick(Control& control, int caretPos = -1);
    void userChar(char16_t ch);
    void userKey(Key key, bool shift = false);
    void userPaste(const std::u16string& text);
    // Chooses item `index` of the control's context menu; nothing when the control is
    // hidden or has no such item.
    void userPopupMenu(Control& control, std::size_t index);

    // The window's own context menu, for a right click outside any control that has one.
    std::vector<Control::MenuItem> popupMenu;
    // The menu a right click on `control` brings up (nullptr: on the window itself): the
    // control's own when it has one, else the window's. An edit field's editing menu is
    // the view's own and is not asked for here.
    const std::vector<Control::MenuItem>& contextMenuAt(const Control* control) const;
    // Chooses item `index` of contextMenuAt(control); nothing when there is no such item.
    void userContextMenu(Control* control, std::size_t index);

    // Puts the window back to its design as `designed` shows it: a window that the same
    // design built, control for control, and nothing more. Every control, the caption,
    // colour and font are taken over from it without running any handler; no control is
    // left pressed, and a shown window gives the focus to its first enabled tab stop, as a
    // window that has just opened has it. A window of another design (other kinds of
    // control, or another number of them) is refused with std::invalid_argument, and
    // nothing changes. The design is built only when it is needed, so that a window that
    // is never put back costs nothing for it.
    void restoreDesign(const Form& designed);

    void setListener(FormListener* listener) { listener_ = listener; }
    void notifyControl(Control& control);
    void notifyForm();

private:
    void mouseDown(Control& control, int caretPos);
    void mouseUp(Control& control, bool inside);
    void activate(Control& control);
    Control* firstTabStop() const;
    // Every control by tab order, equal tab orders in creation order.
    std::vector<Control*> byTabOrder() const;
    // The first control in tab order for which `visit` is true; nullptr when there is none.
    template <class Visit> Control* findInTabOrder(Visit&& visit) const;

    Application& app_;
    std::string name_;
    std::vector<std::unique_ptr<Control>> components_;
    std::u16string caption_;
    Color color_ = colors::clBtnFace;
    Font font_;
    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    Control* focused_ = nullptr; // where the focus is, also while an exit handler runs
    Control* entered_ = nullptr; // the control whose exit handler is owed when it leaves
    Control* pressed_ = nullptr; // a button or box pressed with the mouse and not released
    bool visible_ = false;
    bool modal_ = false;
    BorderStyle borderStyle_ = BorderStyle::Sizeable;
    bool closeButton_ = true;
    int innerBorder_ = 0;
    bool centredOnMainForm_ = false;
    std::optional<FrameText> frameText_;
    FormListener* listener_ = nullptr;
};

} // namespace kliche::ui
