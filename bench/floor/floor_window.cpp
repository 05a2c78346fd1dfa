// The floor that kliche's start-up is measured against: a plain Qt Widgets window with
// the order window's controls, captions, geometry and fonts, each control a stock Qt
// widget set up once, and nothing else (no headless layer, no workbook read, no icon,
// no colours). It ends as soon as it is exposed, as kliche-startup does. The design
// comes from the table that floor-design-table writes from the window's own design at
// build time, so the floor follows every change to it.

#include "quit_when_shown.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <string_view>
#include <vector>

namespace {

enum class Kind { Label, CheckBox, Edit, Button, GroupBox };

struct FontRow {
    std::u16string_view family;
    int height; // negative: character height in pixels
    bool bold;
    bool italic;
};

struct FormRow {
    std::u16string_view caption;
    int width, height;
    FontRow font;
};

struct ControlRow {
    Kind kind;
    int parent; // index of the parent in the table; -1: the window
    std::u16string_view caption;
    int left, top, width, height;
    FontRow font;
    bool enabled;
    int checkState; // 0 unchecked, 1 checked, 2 grayed
};

#include "floor_design_table.inc"

QString text(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QFont font(const FontRow& row) {
    QFont f(text(row.family));
    f.setPixelSize(row.height < 0 ? -row.height : row.height);
    f.setBold(row.bold);
    f.setItalic(row.italic);
    return f;
}

QWidget* make(const ControlRow& row, QWidget* parent) {
    switch (row.kind) {
    case Kind::Label:
        return new QLabel(text(row.caption), parent);
    case Kind::Edit:
        return new QLineEdit(text(row.caption), parent);
    case Kind::Button:
        return new QPushButton(text(row.caption), parent);
    case Kind::GroupBox:
        return new QGroupBox(text(row.caption), parent);
    case Kind::CheckBox: {
        auto* box = new QCheckBox(text(row.caption), parent);
        box->setTristate(row.checkState == 2);
        box->setCheckState(row.checkState == 2   ? Qt::PartiallyChecked
                           : row.checkState == 1 ? Qt::Checked
                                                 : Qt::Unchecked);
        return box;
    }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(text(kForm.caption));
    window.setFont(font(kForm.font));
    window.resize(kForm.width, kForm.height);
    std::vector<QWidget*> widgets;
    widgets.reserve(std::size(kControls));
    for (const ControlRow& row : kControls) {
        QWidget* parent =
            row.parent < 0 ? &window : widgets.at(static_cast<std::size_t>(row.parent));
        QWidget* w = make(row, parent);
        w->setGeometry(row.left, row.top, row.width, row.height);
        w->setFont(font(row.font));
        w->setEnabled(row.enabled);
        widgets.push_back(w);
    }
    window.show();
    return QApplication::exec();
}
