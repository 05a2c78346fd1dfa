#pragma once
// The controls of the headless widget layer. They hold what a window shows and
// carry the event rules of the desktop toolkit the calculator's windows were
// designed against; nothing here knows about Qt. The Qt view mirrors these
// objects on screen and feeds real input back through the Form.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kliche::ui {

class Form;

// A colour as one number: low byte red, then green, then blue. Values with the
// high byte 0xFF name a colour of the desktop scheme instead (index in the low byte).
using Color = std::uint32_t;

namespace colors {
inline constexpr Color clBlack = 0;
inline constexpr Color clNavy = 8388608;
inline constexpr Color clPurple = 8388736;
inline constexpr Color clOlive = 32896;
inline constexpr Color clBlue = 16711680;
inline constexpr Color clRed = 255;
inline constexpr Color clWhite = 16777215;
inline constexpr Color clBackground = 0xFF000001;
inline constexpr Color clActiveCaption = 0xFF000002;
inline constexpr Color clInactiveCaption = 0xFF000003;
inline constexpr Color clWindow = 0xFF000005;
inline constexpr Color clWindowText = 0xFF000008;
inline constexpr Color clBtnFace = 0xFF00000F;
inline constexpr Color clGradientInactiveCaption = 0xFF00001C;
} // namespace colors

inline constexpr bool isSystemColor(Color c) {
    return (c & 0xFF000000u) == 0xFF000000u;
}

struct Font {
    // The family as a design names it, written in the program's text: a window makes many
    // fonts of the same few families, and none of them needs a copy of the name.
    std::u16string_view name = u"Times New Roman";
    int height = -16; // negative: character height in pixels at 96 dpi
    bool bold = false;
    bool italic = false;
    Color color = colors::clWindowText;
    int charset = 204; // Russian
};

enum class CheckState { Unchecked, Checked, Grayed };
enum class Alignment { Left, Center };

// How a control came to receive the focus; an edit field selects its whole text
// unless the focus came with a mouse click.
enum class FocusCause { Code, Mouse, Keyboard };

class Control {
public:
    enum class Kind { Label, CheckBox, Edit, Button, GroupBox };

    Control(Form& form, Control* parent, Kind kind, std::string name);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    Form& form() const { return form_; }
    Control* parent() const { return parent_; }

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setBounds(int left, int top, int width, int height);

    const std::u16string& caption() const { return caption_; }
    void setCaption(std::u16string caption);

    const Font& font() const { return font_; }
    void setFont(Font font);
    Color color() const { return color_; }
    void setColor(Color color);

    bool enabled() const { return enabled_; }
    // Disabling the control that holds the focus (or contains it) takes the focus to
    // the form itself and runs the exit handler before this returns.
    void setEnabled(bool enabled);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    // What a screen reader announces for a control whose caption does not name it
    // (an edit field named by the label beside it); empty: the caption or text.
    const std::u16string& accessibleName() const { return accessibleName_; }
    void setAccessibleName(std::u16string name);

    bool tabStop() const { return tabStop_; }
    int tabOrder() const { return tabOrder_; }
    void setTabStop(bool stop, int order);

    // Whether the control can hold the focus at all (labels and group boxes cannot),
    // and whether it can right now (it and its parents enabled and visible).
    virtual bool focusable() const { return false; }
    bool canFocus() const;
    bool focused() const;
    // Gives the control the focus, running the exit handler of the control that
    // loses it. Fails like the platform does for a disabled or hidden control.
    void setFocus();

    // True when `other` is this control or lies inside it.
    bool contains(const Control* other) const;

    // The text shown while the mouse rests on the control; empty shows none.
    const std::u16string& hint() const { return hint_; }
    void setHint(std::u16string hint);

    std::function<void()> onClick;
    std::function<void()> onExit;

    // The control's context menu (a right click), in display order; empty: none.
    struct MenuItem {
        std::u16string caption;
        std::function<void()> onClick;
    };
    std::vector<MenuItem> popupMenu;

    // Takes over what `shown` (a control of the same kind) shows, its context menu
    // included, without running a handler: Form::restoreDesign() puts a window's controls
    // back to their design this way.
    virtual void copyState(const Control& shown);

protected:
    void changed();

private:
    friend class Form;
    virtual void focusReceived(FocusCause) {}

    Form& form_;
    Control* parent_;
    Kind kind_;
    std::string name_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::u16string caption_;
    std::u16string accessibleName_;
    std::u16string hint_;
    Font font_;
    Color color_ = colors::clBtnFace;
    bool enabled_ = true;
    bool visible_ = true;
    bool tabStop_ = false;
    int tabOrder_ = 0;
};

class Label : public Control {
public:
    Label(Form& form, Control* parent, std::string name);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    bool transparent() const { return transparent_; }
    void setTransparent(bool on);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    // A status text: a screen reader announces its caption whenever it changes, without
    // the focus going to it (the price, which appears while the focus rests elsewhere).
    bool statusText() const { return statusText_; }
    void setStatusText(bool on);

    void copyState(const Control& shown) override;

private:
    bool autoSize_ = true;
    bool transparent_ = true;
    Alignment alignment_ = Alignment::Left;
    bool statusText_ = false;
};

class GroupBox : public Control {
public:
    GroupBox(Form& form, Control* parent, std::string name);
};

class CheckBox : public Control {
public:
    CheckBox(Form& form, Control* parent, std::string name);

    CheckState state() const { return state_; }
    bool checked() const { return state_ == CheckState::Checked; }
    // Runs the click handler before returning if and only if the state really
    // changes, whether the box is enabled or not.
    void setState(CheckState state);
    // What a click does: grayed and unchecked become checked, checked unchecked.
    void toggle();

    bool focusable() const override { return true; }
    void copyState(const Control& shown) override;

private:
    CheckState state_ = CheckState::Unchecked;
};

class Button : public Control {
public:
    Button(Form& form, Control* parent, std::string name);
    bool focusable() const override { return true; }
};

class Edit : public Control {
public:
    Edit(Form& form, Control* parent, std::string name);

    const std::u16string& text() const { return text_; }
    // Setting the text puts the caret at its start with nothing selected.
    void setText(std::u16string text);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int n);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }

    int selStart() const;
    int selLength() const;
    int caret() const { return caret_; }
    // Moves the caret, dropping any selection.
    void setSelStart(int pos);
    // Selects `len` characters from the selection start.
    void setSelLength(int len);
    void selectAll();

    bool focusable() const override { return true; }

    // The handler may replace the character or set it to 0, which drops it.
    std::function<void(char16_t&)> onKeyPress;

    // Default editing actions, used by the form's input routing.
    void typeCharacter(char16_t ch);             // through the key handler, then into this field
    void insertText(const std::u16string& text); // replaces the selection, within the limit
    // A paste into this one-line field: the text up to its first line break, so that a
    // copied spreadsheet cell ("12\r\n") arrives as its value; no key handler runs.
    void pasteText(const std::u16string& text);
    void deleteBackward();
    void deleteForward();
    void moveCaret(int pos, bool extend);

    void copyState(const Control& shown) override;

private:
    void focusReceived(FocusCause cause) override;
    void setSelectionRaw(int anchor, int caret);

    std::u16string text_;
    int maxLength_ = 0; // 0: no limit
    Alignment alignment_ = Alignment::Left;
    bool autoSelect_ = true;
    int anchor_ = 0;
    int caret_ = 0;
};

} // namespace kliche::ui
