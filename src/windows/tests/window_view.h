#pragma once
// What the user sees of the order window, as one comparable value, and a log of the
// handlers that ran, for the option flow and size field scenarios.

#include "convert/convert.h"
#include "windows/tests/window_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace kliche {

// The visible state of the order window. Box lists are box numbers in ascending
// order; a box in none of checked/unchecked is grayed.
struct View {
    std::string checked = "";
    std::string unchecked = "";
    std::string enabled = ""; // boxes that accept clicks, whatever their state
    bool edit1On = false;
    std::string edit1 = "00,0";
    bool edit2On = false;
    std::string edit2 = "00,0";
    bool button1On = false;
    std::string focus = "-";
    std::string selected = ""; // the selected text of the focused size field
    bool resultShown = false;  // Label7 and Label8

    bool operator==(const View&) const = default;
};

inline void PrintTo(const View& v, std::ostream* os) {
    *os << "{checked [" << v.checked << "] unchecked [" << v.unchecked << "] enabled [" << v.enabled
        << "] Edit1 " << (v.edit1On ? "on" : "off") << " \"" << v.edit1 << "\" Edit2 "
        << (v.edit2On ? "on" : "off") << " \"" << v.edit2 << "\" Button1 "
        << (v.button1On ? "on" : "off") << " focus " << v.focus << " selected \"" << v.selected
        << "\" result " << (v.resultShown ? "shown" : "hidden") << "}";
}

// The state right after start-up and after every Reset.
inline View startView() {
    return View{.unchecked = "1 2", .enabled = "1 2"};
}

inline std::string selectedText(const ui::Edit& e) {
    return toUtf8(e.text().substr(static_cast<std::size_t>(e.selStart()),
                                  static_cast<std::size_t>(e.selLength())));
}

// Records, in order, every run of the wrapped handlers: "CheckBox3{" when one starts,
// "}" when it returns, "Edit1Exit(<text>)" when a size field is left. The original
// handlers still run.
class HandlerLog {
public:
    std::vector<std::string> entries;

    void wrapBoxes(TForm1& f) {
        for (int n = 1; n <= kOptionBoxCount; ++n)
            wrapClick(f.optionBox(n));
    }

    void wrapClick(ui::Control& c) {
        auto original = c.onClick;
        c.onClick = [this, original, name = c.name()] {
            entries.push_back(name + "{");
            original();
            entries.push_back("}");
        };
    }

    void wrapExit(ui::Edit& e) {
        auto original = e.onExit;
        e.onExit = [this, original, &e] {
            entries.push_back(e.name() + "Exit(" + toUtf8(e.text()) + ")");
            original();
        };
    }

    std::string joined() const {
        std::string out;
        for (const auto& e : entries)
            out += (out.empty() || e == "}" ? "" : " ") + e;
        return out;
    }
};

// A window test that compares whole views.
class ViewTest : public WindowTest {
protected:
    View view() const {
        View v;
        v.checked = checkedBoxes();
        v.unchecked = uncheckedBoxes();
        v.enabled = enabledBoxes();
        v.edit1On = f->Edit1->enabled();
        v.edit1 = toUtf8(f->Edit1->text());
        v.edit2On = f->Edit2->enabled();
        v.edit2 = toUtf8(f->Edit2->text());
        v.button1On = f->Button1->enabled();
        v.focus = focusName();
        if (f->focused() == f->Edit1) v.selected = selectedText(*f->Edit1);
        if (f->focused() == f->Edit2) v.selected = selectedText(*f->Edit2);
        v.resultShown = f->Label8->visible();
        // The caption and the result box are shown and hidden together.
        if (f->Label7->visible() != f->Label8->visible())
            ADD_FAILURE() << "Label7 " << (f->Label7->visible() ? "shown" : "hidden")
                          << " but Label8 " << (f->Label8->visible() ? "shown" : "hidden");
        return v;
    }

    HandlerLog log;
};

} // namespace kliche
