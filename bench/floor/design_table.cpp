// Writes the order window's design as a C++ table for the floor window (floor_window.cpp):
// it builds TForm1 on the headless layer, as the program does before it shows the
// window, and prints the form and every control in creation order with its kind,
// parent, caption (an edit field's text), bounds, font, enabled and check state. Run at
// build time, so the floor follows every change to the design without the floor itself
// paying for the headless layer.
//
//   floor-design-table OUT_FILE

#include "widgets/application.h"
#include "windows/order_window.h"
#include "windows/session.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>

namespace {

// The floor needs no dialogs: nothing is clicked before the window is shown.
class NoHost : public kliche::ui::Host {
public:
    void runModal(kliche::ui::Form&) override {}
    void messageBox(const std::u16string&, const std::u16string&,
                    kliche::ui::MessageIcon) override {}
};

// Writes a C++ UTF-16 string literal of `text`, every unit outside printable ASCII as an
// escape. Written straight to the stream: GCC 12 at -O3 warns falsely (-Wrestrict) on the
// same built up by std::string concatenation.
void writeLiteral(std::ostream& out, std::u16string_view text) {
    out << "u\"";
    for (const char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\' && unit != u'?') {
            out << static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            out << escape;
        }
    }
    out << '"';
}

void writeFont(std::ostream& out, const kliche::ui::Font& f) {
    out << '{';
    writeLiteral(out, f.name);
    out << ", " << f.height << ", " << (f.bold ? "true" : "false") << ", "
        << (f.italic ? "true" : "false") << '}';
}

const char* kindName(kliche::ui::Control::Kind kind) {
    using Kind = kliche::ui::Control::Kind;
    switch (kind) {
    case Kind::Label:
        return "Kind::Label";
    case Kind::CheckBox:
        return "Kind::CheckBox";
    case Kind::Edit:
        return "Kind::Edit";
    case Kind::Button:
        return "Kind::Button";
    case Kind::GroupBox:
        return "Kind::GroupBox";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: floor-design-table OUT_FILE\n";
        return 64;
    }
    using namespace kliche;
    NoHost host;
    ui::Application app(u"kliche", host);
    Session session(app); // no price loader: the design alone, no workbook read
    TForm1& form = app.createForm<TForm1>(session);

    std::ofstream out(argv[1]);
    out << "// Written by floor-design-table from the order window's design; do not edit.\n";
    out << "constexpr FormRow kForm{";
    writeLiteral(out, form.caption());
    out << ", " << form.clientWidth() << ", " << form.clientHeight() << ", ";
    writeFont(out, form.font());
    out << "};\n";
    out << "constexpr ControlRow kControls[] = {\n";
    for (int i = 0; i < form.componentCount(); ++i) {
        const ui::Control& c = form.component(i);
        const auto* edit = dynamic_cast<const ui::Edit*>(&c);
        const auto* box = dynamic_cast<const ui::CheckBox*>(&c);
        out << "    {" << kindName(c.kind()) << ", "
            << (c.parent() ? form.componentIndex(*c.parent()) : -1) << ", ";
        writeLiteral(out, edit ? edit->text() : c.caption());
        out << ", " << c.left() << ", " << c.top() << ", " << c.width() << ", " << c.height()
            << ", ";
        writeFont(out, c.font());
        out << ", " << (c.enabled() ? "true" : "false") << ", "
            << (box ? static_cast<int>(box->state()) : 0) << "},\n";
    }
    out << "};\n";
    out.close();
    if (!out) {
        std::cerr << "floor-design-table: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
