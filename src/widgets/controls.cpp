#include "widgets/controls.h"

#include "widgets/application.h"
#include "widgets/form.h"

#include <algorithm>
#include <stdexcept>

namespace kliche::ui {

Control::Control(Form& form, Control* parent, Kind kind, std::string name)
    : form_(form), parent_(parent), kind_(kind), name_(std::move(name)) {}

void Control::changed() {
    form_.notifyControl(*this);
}

void Control::setBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    changed();
}

void Control::setCaption(std::u16string caption) {
    caption_ = std::move(caption);
    changed();
}

void Control::setAccessibleName(std::u16string name) {
    accessibleName_ = std::move(name);
    changed();
}

void Control::setHint(std::u16string hint) {
    hint_ = std::move(hint);
    changed();
}

void Control::setFont(Font font) {
    font_ = std::move(font);
    changed();
}

void Control::setColor(Color color) {
    color_ = color;
    changed();
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    changed();
    if (!enabled && contains(form_.focused())) form_.moveFocus(nullptr, FocusCause::Code);
}

void Control::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    changed();
    if (!visible && contains(form_.focused())) form_.moveFocus(nullptr, FocusCause::Code);
}

void Control::copyState(const Control& shown) {
    left_ = shown.left_, top_ = shown.top_, width_ = shown.width_, height_ = shown.height_;
    caption_ = shown.caption_;
    accessibleName_ = shown.accessibleName_;
    hint_ = shown.hint_;
    font_ = shown.font_;
    color_ = shown.color_;
    enabled_ = shown.enabled_;
    visible_ = shown.visible_;
    tabStop_ = shown.tabStop_;
    tabOrder_ = shown.tabOrder_;
    popupMenu = shown.popupMenu;
    changed();
}

void Control::setTabStop(bool stop, int order) {
    tabStop_ = stop;
    tabOrder_ = order;
}

bool Control::canFocus() const {
    if (!focusable()) return false;
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled_ || !c->visible_) return false;
    return true;
}

bool Control::focused() const {
    return form_.focused() == this;
}

void Control::setFocus() {
    if (!canFocus()) throw std::runtime_error("Cannot focus a disabled or invisible window");
    form_.moveFocus(this, FocusCause::Code);
}

bool Control::contains(const Control* other) const {
    for (const Control* c = other; c; c = c->parent_)
        if (c == this) return true;
    return false;
}

Label::Label(Form& form, Control* parent, std::string name)
    : Control(form, parent, Kind::Label, std::move(name)) {}

void Label::setAutoSize(bool on) {
    autoSize_ = on;
    changed();
}

void Label::setTransparent(bool on) {
    transparent_ = on;
    changed();
}

void Label::setAlignment(Alignment a) {
    alignment_ = a;
    changed();
}

void Label::setStatusText(bool on) {
    statusText_ = on;
    changed();
}

void Label::copyState(const Control& shown) {
    const auto& label = static_cast<const Label&>(shown);
    autoSize_ = label.autoSize_;
    transparent_ = label.transparent_;
    alignment_ = label.alignment_;
    statusText_ = label.statusText_;
    Control::copyState(shown);
}

GroupBox::GroupBox(Form& form, Control* parent, std::string name)
    : Control(form, parent, Kind::GroupBox, std::move(name)) {}

CheckBox::CheckBox(Form& form, Control* parent, std::string name)
    : Control(form, parent, Kind::CheckBox, std::move(name)) {}

void CheckBox::setState(CheckState state) {
    if (state_ == state) return;
    state_ = state;
    changed();
    if (onClick) onClick();
}

void CheckBox::toggle() {
    setState(state_ == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked);
}

void CheckBox::copyState(const Control& shown) {
    state_ = static_cast<const CheckBox&>(shown).state_;
    Control::copyState(shown);
}

Button::Button(Form& form, Control* parent, std::string name)
    : Control(form, parent, Kind::Button, std::move(name)) {}

Edit::Edit(Form& form, Control* parent, std::string name)
    : Control(form, parent, Kind::Edit, std::move(name)) {}

void Edit::setText(std::u16string text) {
    text_ = std::move(text);
    anchor_ = caret_ = 0;
    changed();
}

void Edit::setMaxLength(int n) {
    maxLength_ = n;
    changed();
}

void Edit::setAlignment(Alignment a) {
    alignment_ = a;
    changed();
}

void Edit::copyState(const Control& shown) {
    const auto& edit = static_cast<const Edit&>(shown);
    text_ = edit.text_;
    maxLength_ = edit.maxLength_;
    alignment_ = edit.alignment_;
    autoSelect_ = edit.autoSelect_;
    anchor_ = edit.anchor_;
    caret_ = edit.caret_;
    Control::copyState(shown);
}

int Edit::selStart() const {
    return std::min(anchor_, caret_);
}
int Edit::selLength() const {
    return std::abs(caret_ - anchor_);
}

void Edit::setSelectionRaw(int anchor, int caret) {
    const int len = static_cast<int>(text_.size());
    anchor_ = std::clamp(anchor, 0, len);
    caret_ = std::clamp(caret, 0, len);
    changed();
}

void Edit::setSelStart(int pos) {
    setSelectionRaw(pos, pos);
}

void Edit::setSelLength(int len) {
    const int start = selStart();
    setSelectionRaw(start, start + std::max(len, 0));
}

void Edit::selectAll() {
    setSelectionRaw(0, static_cast<int>(text_.size()));
}

void Edit::focusReceived(FocusCause cause) {
    if (autoSelect_ && cause != FocusCause::Mouse) selectAll();
}

void Edit::typeCharacter(char16_t ch) {
    char16_t key = ch;
    if (onKeyPress) onKeyPress(key);
    // The character goes into this field whatever the handler did to the focus or
    // to the field's enabled state meanwhile.
    switch (key) {
    case 0:
        return;
    case 8:
        deleteBackward();
        return;
    case 0x16:
        pasteText(form().application().host().clipboardText());
        return;
    case 0x03:
    case 0x18:
        if (selLength() > 0) {
            form().application().host().setClipboardText(text_.substr(
                static_cast<std::size_t>(selStart()), static_cast<std::size_t>(selLength())));
            if (key == 0x18) insertText(u"");
        }
        return;
    case 0x01:
        selectAll();
        return;
    default:
        if (key < 0x20) return; // other control characters change nothing in a one-line field
        const int room =
            maxLength_ > 0 ? maxLength_ - (static_cast<int>(text_.size()) - selLength()) : 1;
        if (room < 1) return; // the length limit refuses the character whole
        insertText(std::u16string(1, key));
    }
}

void Edit::insertText(const std::u16string& text) {
    const auto start = static_cast<std::size_t>(selStart());
    const auto removed = static_cast<std::size_t>(selLength());
    std::u16string piece = text;
    if (maxLength_ > 0) {
        const auto keep = text_.size() - removed;
        const auto room = static_cast<std::size_t>(maxLength_) > keep ? maxLength_ - keep : 0;
        if (piece.size() > room) piece.resize(room);
    }
    text_.replace(start, removed, piece);
    const int pos = static_cast<int>(start + piece.size());
    anchor_ = caret_ = pos;
    changed();
}

void Edit::pasteText(const std::u16string& text) {
    insertText(text.substr(0, text.find_first_of(u"\r\n")));
}

void Edit::deleteBackward() {
    if (selLength() > 0) {
        insertText(u"");
    } else if (caret_ > 0) {
        text_.erase(static_cast<std::size_t>(caret_ - 1), 1);
        anchor_ = caret_ = caret_ - 1;
        changed();
    }
}

void Edit::deleteForward() {
    if (selLength() > 0) {
        insertText(u"");
    } else if (caret_ < static_cast<int>(text_.size())) {
        text_.erase(static_cast<std::size_t>(caret_), 1);
        changed();
    }
}

void Edit::moveCaret(int pos, bool extend) {
    setSelectionRaw(extend ? anchor_ : pos, pos);
}

} // namespace kliche::ui
