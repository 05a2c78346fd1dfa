#include "widgets/form.h"

#include "widgets/application.h"

#include <algorithm>
#include <stdexcept>

namespace kliche::ui {

Form::Form(Application& app, std::string name) : app_(app), name_(std::move(name)) {}

Form::~Form() {
    if (listener_) listener_->formDestroyed();
}

Control* Form::findComponent(const std::string& name) const {
    for (const auto& c : components_)
        if (c->name() == name) return c.get();
    return nullptr;
}

int Form::componentIndex(const Control& control) const {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (components_[i].get() == &control) return static_cast<int>(i);
    return -1;
}

void Form::setCaption(std::u16string caption) {
    caption_ = std::move(caption);
    notifyForm();
}

void Form::setColor(Color color) {
    color_ = color;
    notifyForm();
}

void Form::setFont(Font font) {
    font_ = std::move(font);
    notifyForm();
}

void Form::setPosition(int left, int top) {
    left_ = left;
    top_ = top;
    notifyForm();
}

void Form::setClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    notifyForm();
}

void Form::setBorderStyle(BorderStyle style) {
    borderStyle_ = style;
    notifyForm();
}

void Form::setCloseButton(bool on) {
    closeButton_ = on;
    notifyForm();
}

void Form::setInnerBorder(int width) {
    innerBorder_ = width;
    notifyForm();
}

void Form::setCentredOnMainForm(bool on) {
    centredOnMainForm_ = on;
    notifyForm();
}

void Form::paintFrameText(FrameText text) {
    frameText_ = std::move(text);
    notifyForm();
}

void Form::notifyControl(Control& control) {
    if (listener_) listener_->controlChanged(control);
}

void Form::notifyForm() {
    if (listener_) listener_->formChanged();
}

bool Form::moveFocus(Control* target, FocusCause cause) {
    if (focused_ == target) return true;
    Control* leaving = entered_;
    focused_ = target;
    entered_ = nullptr;
    if (leaving) notifyControl(*leaving);
    notifyForm();
    if (leaving && leaving->onExit) leaving->onExit();
    if (focused_ != target) return false; // the exit handler sent the focus elsewhere
    if (target && !target->canFocus()) {
        // The exit handler disabled or hid the control the focus was going to.
        focused_ = nullptr;
        notifyForm();
        return false;
    }
    entered_ = target;
    if (target) {
        target->focusReceived(cause);
        notifyControl(*target);
    }
    return true;
}

std::vector<Control*> Form::byTabOrder() const {
    // An insertion sort, which keeps creation order among equal tab orders: a window holds
    // a few dozen controls, and it needs no buffer besides the list.
    std::vector<Control*> list;
    list.reserve(components_.size());
    for (const auto& c : components_) {
        auto at = list.end();
        while (at != list.begin() && (*(at - 1))->tabOrder() > c->tabOrder())
            --at;
        list.insert(at, c.get());
    }
    return list;
}

template <class Visit> Control* Form::findInTabOrder(Visit&& visit) const {
    // Every parent's children come in the order of the whole list. Only the few controls
    // that hold others (the group boxes) are looked into.
    const std::vector<Control*> list = byTabOrder();
    std::vector<const Control*> parents;
    for (const Control* c : list)
        if (c->parent() && std::find(parents.begin(), parents.end(), c->parent()) == parents.end())
            parents.push_back(c->parent());
    const auto walk = [&](const auto& self, const Control* parent) -> Control* {
        for (Control* c : list) {
            if (c->parent() != parent) continue;
            if (visit(c)) return c;
            if (std::find(parents.begin(), parents.end(), c) == parents.end()) continue;
            if (Control* found = self(self, c)) return found;
        }
        return nullptr;
    };
    return walk(walk, nullptr);
}

std::vector<Control*> Form::tabOrderList() const {
    std::vector<Control*> out;
    out.reserve(components_.size());
    findInTabOrder([&out](Control* c) {
        out.push_back(c);
        return false;
    });
    return out;
}

void Form::selectNext(bool backward) {
    auto list = tabOrderList();
    if (backward) std::reverse(list.begin(), list.end());
    const auto n = list.size();
    std::size_t start = 0;
    if (focused_) {
        const auto it = std::find(list.begin(), list.end(), focused_);
        if (it != list.end()) start = static_cast<std::size_t>(it - list.begin()) + 1;
    }
    for (std::size_t k = 0; k < n; ++k) {
        Control* c = list[(start + k) % n];
        if (c != focused_ && c->tabStop() && c->canFocus()) {
            moveFocus(c, FocusCause::Keyboard);
            return;
        }
    }
}

Control* Form::firstTabStop() const {
    return findInTabOrder([](const Control* c) { return c->tabStop() && c->canFocus(); });
}

void Form::show() {
    visible_ = true;
    notifyForm();
    if (!focused_) {
        if (Control* first = firstTabStop()) moveFocus(first, FocusCause::Keyboard);
    }
    app_.host().formShown(*this);
}

void Form::showModal() {
    visible_ = true;
    modal_ = true;
    notifyForm();
    if (!focused_) {
        if (Control* first = firstTabStop()) moveFocus(first, FocusCause::Keyboard);
    }
    app_.host().runModal(*this);
    modal_ = false;
    visible_ = false;
    notifyForm();
}

void Form::close() {
    modal_ = false;
    if (!visible_) return;
    visible_ = false;
    notifyForm();
}

void Form::activate(Control& control) {
    switch (control.kind()) {
    case Control::Kind::CheckBox:
        static_cast<CheckBox&>(control).toggle();
        break;
    case Control::Kind::Button:
        if (control.onClick) control.onClick();
        break;
    default:
        break;
    }
}

void Form::mouseDown(Control& control, int caretPos) {
    pressed_ = nullptr;
    if (!control.canFocus()) return;                     // a disabled control ignores the mouse
    if (!moveFocus(&control, FocusCause::Mouse)) return; // focus refused: no click
    if (control.kind() == Control::Kind::Edit) {
        auto& edit = static_cast<Edit&>(control);
        if (caretPos >= 0) edit.setSelStart(caretPos);
    }
    pressed_ = &control;
}

void Form::mouseUp(Control& control, bool inside) {
    const bool wasPressed = pressed_ == &control;
    pressed_ = nullptr;
    if (!wasPressed || !inside || !control.canFocus() || focused_ != &control) return;
    if (control.kind() == Control::Kind::Edit) {
        if (control.onClick) control.onClick();
    } else {
        activate(control);
    }
}

void Form::userMouseDown(Control& control, int caretPos) {
    app_.dispatch([&] { mouseDown(control, caretPos); });
}

void Form::userMouseUp(Control& control, bool inside) {
    app_.dispatch([&] { mouseUp(control, inside); });
}

void Form::userClick(Control& control, int caretPos) {
    userMouseDown(control, caretPos);
    userMouseUp(control, true);
}

void Form::userChar(char16_t ch) {
    app_.dispatch([&] {
        Control* target = focused_;
        if (!target || target->kind() != Control::Kind::Edit) {
            if (onKeyPress) onKeyPress(ch);
            if (ch == 0 || focused_ != target) return;
        }
        if (!target) return;
        switch (target->kind()) {
        case Control::Kind::Edit:
            static_cast<Edit*>(target)->typeCharacter(ch);
            break;
        case Control::Kind::Button:
        case Control::Kind::CheckBox:
            if (ch == u' ') activate(*target);
            break;
        default:
            break;
        }
    });
}

void Form::userKey(Key key, bool shift) {
    app_.dispatch([&] {
        Control* target = focused_;
        if (key == Key::Tab || key == Key::BackTab) {
            selectNext(key == Key::BackTab);
            return;
        }
        if (!target) return;
        if (target->kind() == Control::Kind::Button) {
            // Enter presses the focused button; no button is a default or cancel button.
            if (key == Key::Enter) activate(*target);
            return;
        }
        if (target->kind() != Control::Kind::Edit) return;
        auto& edit = *static_cast<Edit*>(target);
        const int len = static_cast<int>(edit.text().size());
        switch (key) {
        case Key::Enter:
            edit.typeCharacter(u'\r');
            break;
        case Key::Escape:
            edit.typeCharacter(0x1B);
            break;
        case Key::Delete:
            edit.deleteForward();
            break;
        case Key::Left:
            if (!shift && edit.selLength() > 0)
                edit.moveCaret(edit.selStart(), false);
            else
                edit.moveCaret(std::max(edit.caret() - 1, 0), shift);
            break;
        case Key::Right:
            if (!shift && edit.selLength() > 0)
                edit.moveCaret(edit.selStart() + edit.selLength(), false);
            else
                edit.moveCaret(std::min(edit.caret() + 1, len), shift);
            break;
        case Key::Home:
            edit.moveCaret(0, shift);
            break;
        case Key::End:
            edit.moveCaret(len, shift);
            break;
        case Key::Insert:
            if (shift) edit.pasteText(app_.host().clipboardText());
            break;
        default:
            break;
        }
    });
}

void Form::userPopupMenu(Control& control, std::size_t index) {
    app_.dispatch([&] {
        if (!control.visible() || index >= control.popupMenu.size()) return;
        // A copy: the item's handler may change the menu it was chosen from.
        const std::function<void()> handler = control.popupMenu[index].onClick;
        if (handler) handler();
    });
}

const std::vector<Control::MenuItem>& Form::contextMenuAt(const Control* control) const {
    if (control && control->visible() && !control->popupMenu.empty()) return control->popupMenu;
    return popupMenu;
}

void Form::userContextMenu(Control* control, std::size_t index) {
    app_.dispatch([&] {
        const auto& menu = contextMenuAt(control);
        if (index >= menu.size()) return;
        // A copy: the item's handler may change the menu it was chosen from.
        const std::function<void()> handler = menu[index].onClick;
        if (handler) handler();
    });
}

void Form::restoreDesign(const Form& designed) {
    const auto& design = designed.components_;
    bool same = design.size() == components_.size();
    for (std::size_t i = 0; same && i < design.size(); ++i)
        same = design[i]->kind() == components_[i]->kind();
    if (!same)
        throw std::invalid_argument("Form " + name_ + " cannot take the design of form " +
                                    designed.name_);
    focused_ = entered_ = pressed_ = nullptr;
    for (std::size_t i = 0; i < design.size(); ++i)
        components_[i]->copyState(*design[i]);
    caption_ = designed.caption_;
    color_ = designed.color_;
    font_ = designed.font_;
    notifyForm();
    if (visible_)
        if (Control* first = firstTabStop()) moveFocus(first, FocusCause::Keyboard);
}

void Form::userPaste(const std::u16string& text) {
    app_.dispatch([&] {
        if (focused_ && focused_->kind() == Control::Kind::Edit)
            static_cast<Edit*>(focused_)->pasteText(text);
    });
}

} // namespace kliche::ui
