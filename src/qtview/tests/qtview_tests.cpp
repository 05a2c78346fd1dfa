// Real Qt widgets driven by real (simulated) input: the view must route every click,
// key and paste to the widget layer, let the layer alone decide, and show its state.

#include "qtview/tests/qt_test_support.h"

#include "qtview/form_view.h"
#include "qtview/hint_tip.h"
#include "qtview/layer_key.h"
#include "qtview/placement.h"
#include "qtview/qt_convert.h"
#include "qtview/qt_host.h"
#include "testing/build_tree.h"
#include "testing/wine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <string>
#include <vector>

namespace kliche::qtview {
namespace {

using ui::CheckState;
using ui::colors::clBlue;
using ui::colors::clRed;
using ui::colors::clWhite;

// Qt's offscreen platform under Wine, which draws with no font of the design's.
bool offscreenUnderWine() {
    // Both conditions are needed: under Wine with Qt's windows platform the tests that measure
    // fonts still run.
    return kliche::testfiles::underWine() && QGuiApplication::platformName() == u"offscreen";
}

// Gives a test its own host, application and modal watchdog. The usual course is to build a form
// with newForm and add, show it with showMain, send input to the widgets the view returns for the
// controls, and then compare the layer's state with Qt's. Members are destroyed in reverse order,
// so the watchdog's timer stops before the forms and the host go.
class QtViewTest : public ::testing::Test {
protected:
    // The host outlives the application: its forms go first and tell their views.
    QtHost host;
    // The message box test expects this name as the title of the box.
    ui::Application app{u"Kliche", host};
    ModalWatchdog watchdog;

    // Returns a form that is not shown yet, so a test can still change its style, position and
    // controls before the view is built. Width and height are those of the client area; a dialog's
    // painted frame comes on top of them.
    ui::Form& newForm(const char* name, int width = 300, int height = 200) {
        auto& form = app.createForm<ui::Form>(name);
        form.setCaption(u"Окно");
        // The colour holds red in its lowest byte: 11383481 is 0xADB2B9, which is red 185, green
        // 178, blue 173.
        form.setColor(11383481);
        form.setPosition(40, 30);
        form.setClientSize(width, height);
        return form;
    }

    // Creates a control and places it in one step. Left and top count from the parent, so a label
    // at (10, 200) in a group box keeps that position inside the group; without a parent they
    // count from the form's client area.
    template <class T>
    T& add(ui::Form& form, const char* name, int left, int top, int width, int height,
           ui::Control* parent = nullptr) {
        T& c = form.add<T>(parent, name);
        c.setBounds(left, top, width, height);
        return c;
    }

    // Shows the form as the main window and waits until it can take input.
    FormView& showMain(ui::Form& form) {
        // Showing comes first, because the host knows a view for a form only after it has put that
        // form on screen.
        form.show();
        FormView* view = host.viewOf(form);
        EXPECT_NE(view, nullptr);
        // Focus checks and keys sent without a target depend on the active window, so the test
        // must not go on before activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view));
        return *view;
    }

    // With no position given, clickWidget aims at (4, height / 2), which is (4, 8) on a box 17
    // pixels high.
    static void click(QWidget* w) { clickWidget(w); }
};

Qt::CheckState shown(QWidget* w) {
    // The cast is unchecked, so the caller must pass the widget of a check box.
    return static_cast<QCheckBox*>(w)->checkState();
}

// Runs layerKey over a table of presses, without a window. The rows cover the three ways out of
// the function: a key with a fixed meaning, a modifier that decides the outcome, and plain text.
TEST(LayerKeyTest, each_key_means_one_layer_input) {
    using K = LayerKey::Kind;
    // These helpers build the expected values here, since the ones in layer_key.cpp have internal
    // linkage. Members they leave alone keep their defaults, which the comparison relies on.
    const auto key = [](ui::Key k, bool shift = false) {
        LayerKey out;
        out.kind = K::Key;
        out.key = k;
        out.shift = shift;
        return out;
    };
    const auto character = [](char16_t ch) {
        LayerKey out;
        out.kind = K::Char;
        out.ch = ch;
        return out;
    };
    const auto text = [](const QString& t) {
        LayerKey out;
        out.kind = K::Text;
        out.text = t;
        return out;
    };
    // One press and its meaning. An expected value of {} is a default LayerKey, kind None: the
    // press gives the layer nothing.
    struct Row {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers mods;
        // The text Qt attaches to the event. Several rows fill it in although the result must
        // ignore it, such as "\t" for Tab and "f" for Alt+F.
        QString typed;
        LayerKey expected;
    };
    // Ctrl+V shows the arithmetic for control characters: V is the 22nd letter, so the result is
    // character 22, or 0x16. The row for ">" shows that Shift used to type a character does not
    // set the shift flag; the text already carries its effect.
    const Row rows[] = {
        {"tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), key(ui::Key::Tab)},
        {"shift_tab", Qt::Key_Tab, Qt::ShiftModifier, {}, key(ui::Key::BackTab)},
        {"backtab", Qt::Key_Backtab, Qt::ShiftModifier, {}, key(ui::Key::BackTab)},
        {"return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), key(ui::Key::Enter)},
        {"keypad_enter", Qt::Key_Enter, Qt::KeypadModifier, {}, key(ui::Key::Enter)},
        {"escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), key(ui::Key::Escape)},
        {"shift_delete", Qt::Key_Delete, Qt::ShiftModifier, {}, key(ui::Key::Delete, true)},
        {"shift_insert", Qt::Key_Insert, Qt::ShiftModifier, {}, key(ui::Key::Insert, true)},
        {"shift_left", Qt::Key_Left, Qt::ShiftModifier, {}, key(ui::Key::Left, true)},
        {"right", Qt::Key_Right, Qt::NoModifier, {}, key(ui::Key::Right)},
        {"home", Qt::Key_Home, Qt::NoModifier, {}, key(ui::Key::Home)},
        {"shift_end", Qt::Key_End, Qt::ShiftModifier, {}, key(ui::Key::End, true)},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), character(8)},
        {"ctrl_v", Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), character(0x16)},
        {"ctrl_a", Qt::Key_A, Qt::ControlModifier, {}, character(0x01)},
        {"ctrl_digit", Qt::Key_5, Qt::ControlModifier, QStringLiteral("5"), {}},
        {"alt_letter", Qt::Key_F, Qt::AltModifier, QStringLiteral("f"), {}},
        {"digit", Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), text(QStringLiteral("5"))},
        {"cyrillic", Qt::Key_unknown, Qt::NoModifier, QStringLiteral(u"Ж"),
         text(QStringLiteral(u"Ж"))},
        {"shift_period", Qt::Key_Greater, Qt::ShiftModifier, QStringLiteral(">"),
         text(QStringLiteral(">"))},
        {"control_text_dropped", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\x7f"), {}},
        {"no_text", Qt::Key_Shift, Qt::ShiftModifier, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built by hand and passed straight to the function, so neither focus nor an event loop
        // plays a part.
        const QKeyEvent event(QEvent::KeyPress, row.qtKey, row.mods, row.typed);
        const LayerKey got = layerKey(event);
        // The defaulted operator== compares every member, so a stray shift flag or leftover text
        // fails the row even when the kind is right. The members are printed by hand to show which
        // one differs.
        EXPECT_TRUE(got == row.expected)
            << "kind " << static_cast<int>(got.kind) << " key " << static_cast<int>(got.key)
            << " shift " << got.shift << " ch " << static_cast<int>(got.ch) << " text "
            << got.text.toStdString();
    }
}

// Checks both axes of placeInside, including a frame that cannot fit at all.
TEST(PlacementTest, a_window_keeps_its_place_when_it_fits_and_moves_the_least_otherwise) {
    const QRect screen(0, 0, 1536, 864); // 1920 × 1080 at a scale factor of 1.25
    struct Row {
        const char* name;
        QRect frame;
        QPoint at;
    };
    // The moved rows follow from area start + area length - frame length. Below the bottom: 864 -
    // 725 = 139. Past the right edge: 1536 - 300 = 1236. For the frame 900 high the sum is -36,
    // and the area's start at 0 takes over, leaving the lower part off screen.
    const Row rows[] = {
        {"fits", QRect(540, 197, 632, 650), QPoint(540, 197)},
        {"below_the_bottom", QRect(540, 197, 632, 725), QPoint(540, 139)},
        {"past_the_right_edge", QRect(1400, 100, 300, 200), QPoint(1236, 100)},
        {"above_and_left", QRect(-20, -5, 300, 200), QPoint(0, 0)},
        {"taller_than_the_screen", QRect(540, 197, 632, 900), QPoint(540, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(placeInside(row.frame, screen), row.at);
    }
    // A panel at the top: the available area starts below it.
    EXPECT_EQ(placeInside(QRect(10, 0, 100, 100), QRect(0, 30, 800, 570)), QPoint(10, 30));
}

// Follows placeTip through its choice of side and the final clamp, with one tip size and varying
// areas and pointers.
TEST(PlacementTest, a_tip_goes_below_the_pointer_or_above_it_and_stays_inside_the_screen) {
    const QRect screen(0, 0, 1600, 1000);
    // The price's build-up: about 330 × 190 pixels.
    const QSize tip(330, 190);
    struct Row {
        const char* name;
        QRect available;
        QPoint pointer;
        QPoint at;
    };
    // With the pointer at y = 880 a tip below would start at 896 and run past 1000, so its bottom
    // goes to 876. QRect counts the bottom row as part of the rectangle, hence a top of 876 - 190
    // + 1 = 687. In the area 300 high, going above gives a top of -43, which the clamp turns into
    // 0.
    const Row rows[] = {
        {"room_below", screen, QPoint(700, 400), QPoint(702, 416)},
        // The result label of a window placed at y = 220.
        {"screen_ends_below", screen, QPoint(700, 880), QPoint(702, 687)},
        {"right_edge", screen, QPoint(1500, 400), QPoint(1270, 416)},
        {"panel_below", QRect(0, 0, 1600, 960), QPoint(700, 760), QPoint(702, 567)},
        {"room_neither_above_nor_below", QRect(0, 0, 1600, 300), QPoint(700, 150), QPoint(702, 0)},
        {"larger_than_the_screen", QRect(0, 0, 300, 150), QPoint(100, 100), QPoint(0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = placeTip(tip, row.pointer, row.available);
        EXPECT_EQ(at, row.at);
        // The last row's tip is 330 wide in an area of 300 and cannot be contained, so there the
        // exact position alone is checked.
        if (tip.width() <= row.available.width() && tip.height() <= row.available.height()) {
            EXPECT_TRUE(row.available.contains(QRect(at, tip)));
        }
    }
}

// Covers both outcomes of readableTextOn: the preferred colour is kept when it reaches 4.5 to 1,
// otherwise the better of black and white replaces it.
TEST(ColourTest, text_that_reads_poorly_gives_way_to_black_or_white) {
    struct Row {
        const char* name;
        QColor background, preferred, expected;
    };
    // Grey 0xA6 on white reads at about 2.4 to 1 and is replaced; 0x59 reads at about 7 to 1 and
    // stays. Background 0x77 is close to the turning point: black reaches about 4.7 while white
    // stops just short of 4.5.
    const Row rows[] = {
        {"grey_on_white", Qt::white, QColor(0xA6, 0xA6, 0xA6), Qt::black},
        {"black_on_tip_yellow", QColor(0xFF, 0xFF, 0xE1), Qt::black, Qt::black},
        {"dark_grey_on_white_reads", Qt::white, QColor(0x59, 0x59, 0x59), QColor(0x59, 0x59, 0x59)},
        {"grey_on_dark_grey", QColor(0x30, 0x30, 0x30), QColor(0x60, 0x60, 0x60), Qt::white},
        {"mid_grey_background", QColor(0x77, 0x77, 0x77), QColor(0x80, 0x80, 0x80), Qt::black},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QColor text = readableTextOn(row.background, row.preferred);
        EXPECT_EQ(text, row.expected);
        // This can be asked of the fallback too: the contrasts of black and of white with one
        // background multiply to 21, so the larger is at least the square root of 21, about 4.58.
        EXPECT_GE(contrastRatio(text, row.background), 4.5);
    }
}

// Clicks one box per row and compares the layer's state, Qt's state and the number of handler
// runs. A grayed box becomes checked on a click, and a disabled one keeps its state, grayed
// included.
TEST_F(QtViewTest, mouse_click_on_a_box_toggles_it_through_the_layer_unless_it_is_disabled) {
    // The state before and after in the layer's terms, with the matching Qt state beside it, so a
    // widget that toggled by itself would be caught.
    struct Row {
        CheckState start;
        bool enabled;
        CheckState after;
        Qt::CheckState qtAfter;
        int handlerRuns;
    };
    const std::vector<Row> rows = {
        {CheckState::Unchecked, true, CheckState::Checked, Qt::Checked, 1},
        {CheckState::Checked, true, CheckState::Unchecked, Qt::Unchecked, 1},
        {CheckState::Grayed, true, CheckState::Checked, Qt::Checked, 1},
        {CheckState::Grayed, false, CheckState::Grayed, Qt::PartiallyChecked, 0},
        {CheckState::Unchecked, false, CheckState::Unchecked, Qt::Unchecked, 0},
    };
    // Leaves 40 pixels per row, matching the spacing of the boxes below; five rows make a form 200
    // high.
    auto& form = newForm("Form1", 300, 40 * static_cast<int>(rows.size()));
    std::vector<ui::CheckBox*> boxes;
    std::vector<int> runs(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& box = add<ui::CheckBox>(form, ("CheckBox" + std::to_string(i)).c_str(), 10,
                                      10 + 40 * static_cast<int>(i), 120, 17);
        box.setCaption(u"Латунь");
        box.setState(rows[i].start);
        box.setEnabled(rows[i].enabled);
        // The index is captured by value because the loop variable is gone when the click arrives;
        // the counters are captured by reference and outlive the clicks.
        box.onClick = [&runs, i] { ++runs[i]; };
        boxes.push_back(&box);
    }
    // Counting starts after the set-up, so the numbers compared below come from the clicks alone.
    runs.assign(rows.size(), 0);
    FormView& view = showMain(form);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget* w = view.widgetFor(*boxes[i]);
        click(w);
        // The layer and the widget are checked separately: the two could drift apart if Qt toggled
        // the box itself or a change were not shown.
        EXPECT_EQ(boxes[i]->state(), rows[i].after);
        EXPECT_EQ(shown(w), rows[i].qtAfter);
        EXPECT_EQ(runs[i], rows[i].handlerRuns);
        EXPECT_EQ(w->isEnabled(), rows[i].enabled);
    }
    // A box that took the click holds the focus in Qt as in the layer.
    EXPECT_EQ(form.focused(), boxes[2]);
    // Box 2 is the last enabled one. The later clicks went to disabled boxes 3 and 4 and must not
    // have moved the focus.
    EXPECT_EQ(QApplication::focusWidget(), view.widgetFor(*boxes[2]));
}

// A field can refuse to be left, as validation does. The click on another control first makes the
// edit lose the focus; when the exit handler takes it back, the control under the mouse must
// neither change state nor run its handler.
TEST_F(QtViewTest, click_is_discarded_when_an_exit_handler_takes_the_focus_back) {
    auto& form = newForm("Form1");
    auto& edit = add<ui::Edit>(form, "Edit1", 10, 10, 60, 27);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 10, 60, 120, 17);
    auto& button = add<ui::Button>(form, "Button1", 10, 100, 100, 25);
    int boxRuns = 0, buttonRuns = 0, exits = 0;
    box.onClick = [&] { ++boxRuns; };
    button.onClick = [&] { ++buttonRuns; };
    // Taking the focus back from inside the exit handler must not set off a second exit, which the
    // count of two for two clicks checks below.
    edit.onExit = [&] {
        ++exits;
        edit.setFocus();
    };
    edit.setFocus();
    FormView& view = showMain(form);
    // Stops here if the edit does not hold the Qt focus, since the clicks below would then cause
    // no exit to test.
    ASSERT_EQ(QApplication::focusWidget(), view.widgetFor(edit));

    // A box and a button are both tried, because one would change its state and the other would
    // just run its handler.
    click(view.widgetFor(box));
    click(view.widgetFor(button));

    EXPECT_EQ(exits, 2);
    EXPECT_EQ(box.state(), CheckState::Unchecked);
    // The widget must not keep a check mark that the layer refused.
    EXPECT_EQ(shown(view.widgetFor(box)), Qt::Unchecked);
    EXPECT_EQ(boxRuns, 0);
    EXPECT_EQ(buttonRuns, 0);
    EXPECT_EQ(form.focused(), &edit);
    EXPECT_EQ(QApplication::focusWidget(), view.widgetFor(edit));
}

// Follows typing, Backspace, paste, selection and deletion through one edit, checking after the
// steps what the layer holds, what the handler saw and what the widget shows.
TEST_F(QtViewTest, typed_keys_reach_the_focused_edit_through_its_key_handler) {
    auto& form = newForm("Form1");
    auto& edit = add<ui::Edit>(form, "Edit1", 10, 10, 120, 27);
    edit.setMaxLength(8);
    std::u16string seen;
    // The handler gets the character by reference and can change what is entered. It records
    // first, so seen holds the original '.' and 'q' and not their replacements.
    edit.onKeyPress = [&](char16_t& ch) {
        seen += ch;
        if (ch == u'.') ch = u','; // the handler may replace a character
        if (ch == u'q') ch = 0;    // or drop it
    };
    // Two characters, so that the single handler call for Ctrl+V can be told from calls for the
    // pasted text.
    QApplication::clipboard()->setText(QStringLiteral(u"Ё9"));
    FormView& view = showMain(form);
    edit.setFocus();
    auto* line = static_cast<QLineEdit*>(view.widgetFor(edit));
    ASSERT_EQ(QApplication::focusWidget(), line);

    // The dot turns into a comma and q is dropped, so five keystrokes leave the four characters
    // "1,жЯ".
    typeText(QStringLiteral(u"1.жqЯ"));
    EXPECT_EQ(edit.text(), u"1,жЯ");
    // With a null widget QTest finds the receiver by the current focus, as a real keyboard would.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), u"1,ж");
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), u"1,жЁ9");
    // Seven entries: five typed characters, Backspace as 8 and Ctrl+V as 0x16. The pasted "Ё9" is
    // absent because pasting bypasses the handler.
    EXPECT_EQ(seen, std::u16string(u"1.жqЯ") + u'\b' + u'\x16');
    EXPECT_EQ(line->text(), QStringLiteral(u"1,жЁ9"));

    // Keys without a character move the caret and never reach the key handler;
    // the caret may sit at the start of the selection.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Left, Qt::ShiftModifier);
    // The caret goes from 5 to 3, selecting the last two characters with the caret at the front.
    // QLineEdit must show the same direction, or the next Shift+arrow would look wrong.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit.selStart(), 3);
    EXPECT_EQ(edit.selLength(), 2);
    EXPECT_EQ(line->selectedText(), QStringLiteral(u"Ё9"));
    EXPECT_EQ(line->cursorPosition(), 3);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Delete);
    EXPECT_EQ(edit.text(), u"1,ж");
    // Still seven: two Shift+Left presses and Delete arrived as keys and not as characters.
    EXPECT_EQ(seen.size(), 7u);

    // Qt's own line-edit shortcuts never act: Ctrl+Z is only a control character.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Z, Qt::ControlModifier);
    // If Qt's undo had acted, the deleted characters would be back. Z is the 26th letter, so the
    // handler sees 0x1A and the text stays.
    EXPECT_EQ(edit.text(), u"1,ж");
    EXPECT_EQ(seen.back(), u'\x1A');
    EXPECT_EQ(line->text(), QStringLiteral(u"1,ж"));
}

// An input method delivers composed text in an event of its own, with no key press behind it. It
// must still pass through the key handler, or the handler's filtering would not apply to such
// text.
TEST_F(QtViewTest, input_method_commit_types_through_the_layer) {
    auto& form = newForm("Form1");
    auto& edit = add<ui::Edit>(form, "Edit1", 10, 10, 120, 27);
    std::u16string seen;
    edit.onKeyPress = [&](char16_t& ch) { seen += ch; };
    FormView& view = showMain(form);
    edit.setFocus();
    // The event carries a commit string and no preedit text, like the final step of a composition.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral(u"щи"));
    QApplication::sendEvent(view.widgetFor(edit), &ime);
    // Two characters committed at once reach the handler one by one, in order.
    EXPECT_EQ(seen, u"щи");
    EXPECT_EQ(edit.text(), u"щи");
}

// Qt would let Tab reach a check box by itself. Here the layer's tab stops decide, and the first
// press finds none: the edit is a stop but disabled, the box is enabled but no stop.
TEST_F(QtViewTest, tab_moves_only_where_the_layer_allows) {
    auto& form = newForm("Form1");
    auto& stop = add<ui::Edit>(form, "Edit1", 10, 10, 60, 27);
    stop.setText(u"00");
    stop.setTabStop(true, 0);
    stop.setEnabled(false);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 10, 60, 120, 17); // enabled, no stop
    box.setTabStop(false, 1);
    FormView& view = showMain(form);
    // With no control focused the view itself holds the Qt focus. Without that, the Tab press
    // below would have no receiver to pass it to the layer.
    ASSERT_EQ(form.focused(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), &view);

    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    EXPECT_EQ(form.focused(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), &view);

    // Enabling the field is the one change between the two presses, so the different outcome comes
    // from it.
    stop.setEnabled(true);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    EXPECT_EQ(form.focused(), &stop);
    EXPECT_EQ(QApplication::focusWidget(), view.widgetFor(stop));
    // Focus by keyboard selects the whole text, and the widget shows it.
    EXPECT_EQ(static_cast<QLineEdit*>(view.widgetFor(stop))->selectedText(), QStringLiteral(u"00"));
}

// The focused field is disabled while its own key press is still being handled. The press must
// finish, and the focus must then leave the disabled widget without jumping to another field.
TEST_F(QtViewTest, disabling_the_focused_edit_from_its_handler_leaves_the_focus_on_the_window) {
    auto& form = newForm("Form1");
    auto& first = add<ui::Edit>(form, "Edit1", 10, 10, 60, 27);
    auto& second = add<ui::Edit>(form, "Edit2", 10, 60, 60, 27);
    // A second tab stop gives Qt somewhere to send the focus, which makes the check for an empty
    // focus meaningful.
    second.setTabStop(true, 1);
    first.setTabStop(true, 0);
    // Runs before the character is entered, so the field is already disabled when the text
    // changes.
    first.onKeyPress = [&](char16_t&) { first.setEnabled(false); };
    FormView& view = showMain(form);
    // A freshly shown form puts the focus on its first tab stop, the one with order 0, though its
    // order was set last.
    ASSERT_EQ(form.focused(), &first);
    ASSERT_EQ(QApplication::focusWidget(), view.widgetFor(first));

    typeText(QStringLiteral(u"7"));

    EXPECT_EQ(first.text(), u"7"); // the character still goes into the field that got it
    EXPECT_EQ(form.focused(), nullptr);
    // Qt tends to pass the focus on when a focused widget is disabled; the window itself must hold
    // it, matching the layer, which now has no focused control.
    EXPECT_EQ(QApplication::focusWidget(), &view);
    EXPECT_FALSE(view.widgetFor(first)->isEnabled());
    // A disabled widget must still follow the layer's text.
    EXPECT_EQ(static_cast<QLineEdit*>(view.widgetFor(first))->text(), QStringLiteral(u"7"));
}

// Builds one control of several kinds, checks the widgets against the design after showing, then
// changes the controls while visible and checks again. The first half tests how the view is built,
// the second how it is kept up to date.
TEST_F(QtViewTest, widgets_show_the_design_and_follow_every_change) {
    if (offscreenUnderWine())
        GTEST_SKIP() << "Qt's offscreen platform on Windows reads fonts with FreeType from one "
                        "folder, where Wine has none of the design's; this case runs on Qt's "
                        "windows platform instead, as a test of its own "
                        "(QtViewTest.fonts_on_the_windows_platform)";
    auto& form = newForm("Form1", 400, 300);
    auto& group = add<ui::GroupBox>(form, "GroupBox1", 20, 30, 200, 150);
    group.setCaption(u"Размер клише (см)");
    // The width of 4 is a placeholder: a label sizes itself to its caption unless told otherwise,
    // and the size check below expects the measured text.
    auto& text = add<ui::Label>(form, "Label1", 10, 200, 4, 19, &group);
    text.setCaption(u"A\n\r          B");
    ui::Font serif;
    // The sign marks a character height, so -16 becomes a pixel size of 16.
    serif.height = -16;
    serif.bold = true;
    serif.italic = true;
    serif.color = clRed;
    text.setFont(serif);
    auto& result = add<ui::Label>(form, "Label8", 43, 250, 174, 22);
    // Turned off so that the label keeps its 174 by 22 pixels, with the caption centred in them.
    result.setAutoSize(false);
    // An opaque label must fill its background, which the widget shows through autoFillBackground;
    // the transparent one above must leave it off.
    result.setTransparent(false);
    result.setAlignment(ui::Alignment::Center);
    result.setColor(clWhite);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 16, 24, 97, 17, &group);
    // Qt shows the third state on a tristate box, so the view has to turn that on as well.
    box.setState(CheckState::Grayed);
    auto& edit = add<ui::Edit>(form, "Edit1", 56, 47, 41, 27, &group);
    edit.setText(u"00,0");
    edit.setMaxLength(4);
    edit.setAlignment(ui::Alignment::Center);
    edit.setEnabled(false);
    auto& button = add<ui::Button>(form, "Button1", 300, 250, 90, 25);
    button.setCaption(u"Сброс");

    FormView& view = showMain(form);
    auto* qText = static_cast<QLabel*>(view.widgetFor(text));
    auto* qResult = static_cast<QLabel*>(view.widgetFor(result));
    auto* qBox = static_cast<QCheckBox*>(view.widgetFor(box));
    auto* qEdit = static_cast<QLineEdit*>(view.widgetFor(edit));
    auto* qButton = static_cast<QPushButton*>(view.widgetFor(button));

    EXPECT_EQ(static_cast<QGroupBox*>(view.widgetFor(group))->title(),
              QStringLiteral(u"Размер клише (см)"));
    // Nested widgets follow the layer's parents, which keeps the position below relative to the
    // group box.
    EXPECT_EQ(qText->parentWidget(), view.widgetFor(group));
    EXPECT_EQ(qText->pos(), QPoint(10, 200));
    // The caption's line break is "\n\r"; the widget gets a plain "\n", with the indent of the
    // second line untouched.
    EXPECT_EQ(qText->text(), QStringLiteral(u"A\n          B"));
    // The design's Times New Roman: Liberation Serif, its metric twin, where fontconfig
    // stands it in; on Windows the family itself.
    const QString designFamily = QGuiApplication::platformName() == u"windows"
                                     ? QStringLiteral(u"Times New Roman")
                                     : QStringLiteral(u"Liberation Serif");
    EXPECT_EQ(QFontInfo(qText->font()).family(), designFamily);
    EXPECT_EQ(qText->font().pixelSize(), 16);
    EXPECT_TRUE(qText->font().bold());
    EXPECT_TRUE(qText->font().italic());
    EXPECT_EQ(qText->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    const QFontMetrics fm(qText->font());
    // Measured with the label's own font, so the expected size holds whatever font the machine
    // supplies.
    EXPECT_EQ(qText->size(), fm.size(0, QStringLiteral(u"A\n          B")));
    EXPECT_GE(qText->height(), 2 * fm.height());
    EXPECT_FALSE(qText->autoFillBackground());

    EXPECT_EQ(qResult->geometry(), QRect(43, 250, 174, 22));
    EXPECT_TRUE(qResult->autoFillBackground());
    EXPECT_EQ(qResult->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_TRUE(qResult->alignment() & Qt::AlignHCenter);

    EXPECT_EQ(qBox->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(qBox->isTristate());
    EXPECT_EQ(qEdit->text(), QStringLiteral(u"00,0"));
    // The limit is mirrored on the widget, but it applies to typing; text set from code is tested
    // at the end.
    EXPECT_EQ(qEdit->maxLength(), 4);
    EXPECT_TRUE(qEdit->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(qEdit->isEnabled());
    // Qt's default button mechanism must stay off, or Enter could press a button that the layer
    // did not choose.
    EXPECT_FALSE(qButton->isDefault());
    EXPECT_FALSE(qButton->autoDefault());
    EXPECT_EQ(view.clientArea()->palette().color(QPalette::Window), QColor(185, 178, 173));

    // Changes made by handlers show at once.
    result.setCaption(u"1 234,50 руб.");
    // Checked below with isHidden, which reports the explicit hiding of this widget, not the state
    // of its parents.
    result.setVisible(false);
    box.setState(CheckState::Checked);
    edit.setEnabled(true);
    edit.setFocus(); // from code: the whole text is selected
    button.setEnabled(false);
    // 8160655 is 0x7C858F with red in the lowest byte: 143, 133, 124.
    form.setColor(8160655);
    EXPECT_EQ(qResult->text(), QStringLiteral(u"1 234,50 руб."));
    EXPECT_TRUE(qResult->isHidden());
    EXPECT_EQ(qBox->checkState(), Qt::Checked);
    EXPECT_TRUE(qEdit->isEnabled());
    EXPECT_EQ(qEdit->selectedText(), QStringLiteral(u"00,0"));
    EXPECT_EQ(QApplication::focusWidget(), qEdit);
    EXPECT_FALSE(qButton->isEnabled());
    EXPECT_EQ(view.clientArea()->palette().color(QPalette::Window), QColor(143, 133, 124));
    // Eight characters in a field limited to four. QLineEdit cuts text to its own maximum length,
    // so the view has to make room for it.
    edit.setText(u"12345678");
    EXPECT_EQ(qEdit->text(), QStringLiteral(u"12345678")); // text set from code is never cut
    // QLineEdit would leave its cursor at the end after a new text; the layer's caret stands at
    // the start and must win.
    EXPECT_EQ(qEdit->cursorPosition(), 0);
}

// The grey of a disabled caption is chosen for the colour it stands on: the form's own
// colour from the first time the window shows, and again whenever the form changes it.
TEST_F(QtViewTest, a_disabled_caption_is_grey_for_the_form_colour_it_stands_on) {
    // The colour is set before showing, so the first check covers the grey chosen when the view is
    // built, and the later ones the grey chosen on a change.
    auto& form = newForm("Form1");
    form.setColor(clBlue);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 16, 24, 97, 17);
    box.setCaption(u"Латунь");
    box.setEnabled(false);
    const QColor blue(0, 0, 255);
    const QColor stone(185, 178, 173);
    // Two colours whose greys differ, neither that of the desktop's own window colour.
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    // Guards against a test that cannot fail: if the two backgrounds had the same grey, a view
    // that ignored the change would pass. Blue is too dark for grey 80 and the darker ones and
    // gets light grey 176; the stone colour gets grey 80.
    ASSERT_NE(disabledTextOn(blue), disabledTextOn(stone));
    // Likewise, a view that worked from the desktop's window colour would otherwise go unnoticed.
    ASSERT_NE(disabledTextOn(blue), disabledTextOn(desktop));

    FormView& view = showMain(form);
    QWidget* qBox = view.widgetFor(box);
    // Reads the palette anew at each call, so it reports the grey in force after the latest colour
    // change.
    const auto grey = [&] {
        return qBox->palette().color(QPalette::Disabled, QPalette::WindowText);
    };
    EXPECT_EQ(grey(), disabledTextOn(blue));
    form.setColor(11383481);
    EXPECT_EQ(grey(), disabledTextOn(stone));
    // Going back to the first colour checks that the grey depends on the current background and
    // not on how often it changed.
    form.setColor(clBlue);
    EXPECT_EQ(grey(), disabledTextOn(blue));
}

// Compares with the running palette instead of fixed values, so the test holds under different
// desktop themes.
TEST_F(QtViewTest, system_colours_come_from_the_desktop_palette) {
    const QPalette p = QApplication::palette();
    EXPECT_EQ(toQColor(ui::colors::clWindow), p.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(toQColor(ui::colors::clWindowText), p.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(toQColor(ui::colors::clBtnFace), p.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(toQColor(ui::colors::clActiveCaption),
              p.color(QPalette::Active, QPalette::Highlight));
    // Holds even when the style uses one highlight for both states, because the inactive one is
    // then lightened.
    EXPECT_NE(toQColor(ui::colors::clInactiveCaption), toQColor(ui::colors::clActiveCaption));
    // A plain colour takes the other path through toQColor: its three bytes are unpacked, red
    // first.
    EXPECT_EQ(toQColor(11383481), QColor(185, 178, 173));
    EXPECT_EQ(toQColor(clBlue), QColor(0, 0, 255));
}

// Checks the window's title bar buttons, its title and size, and that controls keep their place.
TEST_F(QtViewTest, sizeable_window_has_only_a_close_button_and_keeps_controls_anchored) {
    auto& form = newForm("Form1", 630, 695);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 32, 48, 97, 17);
    FormView& view = showMain(form);
    const Qt::WindowFlags flags = view.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // This window is exactly as large as its client area: its frame belongs to the window system,
    // unlike that of a dialog, which the view paints inside its own area.
    EXPECT_EQ(view.size(), QSize(630, 695));
    EXPECT_EQ(view.windowTitle(), QStringLiteral(u"Окно"));
    view.resize(800, 800);
    EXPECT_EQ(view.widgetFor(box)->pos(), QPoint(32, 48));
    view.resize(100, 100);
    EXPECT_EQ(view.widgetFor(box)->pos(), QPoint(32, 48));
}

// A window may be designed for a larger screen. It must open wholly inside the available area
// without changing its size.
TEST_F(QtViewTest, windows_have_a_fixed_size_and_open_inside_the_screen) {
    auto& form = newForm("Form1", 630, 695);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves 101 pixels to the right and below, far too few for 630 by 695, so both axes have to
    // move.
    form.setPosition(available.right() - 100, available.bottom() - 100);
    FormView& view = showMain(form);
    // Equal minimum and maximum sizes are how Qt fixes the size of a window.
    EXPECT_EQ(view.minimumSize(), QSize(630, 695));
    EXPECT_EQ(view.maximumSize(), QSize(630, 695));
    // Moved the least distance: against the right and bottom edges.
    EXPECT_TRUE(available.contains(view.frameGeometry()));
    // Being inside is not enough: touching the edge proves that the window moved no further than
    // needed.
    EXPECT_EQ(view.frameGeometry().right(), available.right());
    EXPECT_EQ(view.frameGeometry().bottom(), available.bottom());
    // A dialog likewise.
    auto& dialog = newForm("Form5", 240, 84);
    dialog.setBorderStyle(ui::BorderStyle::Dialog);
    dialog.setInnerBorder(20);
    dialog.setPosition(available.left() - 50, available.top() + 10);
    // The view is built directly, since showModal would block the test. As a local it is destroyed
    // before the fixture's forms.
    FormView dialogView(dialog, &host);
    dialogView.showForm();
    // Only x is out of range: it goes from 50 pixels left of the area to its edge, while y keeps
    // its 10 pixels.
    EXPECT_EQ(dialogView.pos(), QPoint(available.left(), available.top() + 10));
}

// The dialog has no window system frame, so moving it is the view's work. One drag on the title
// bar and one on the inner border show where it may start.
TEST_F(QtViewTest, dragging_the_painted_title_bar_moves_the_dialog) {
    auto& main = newForm("Form1", 630, 695);
    FormView& mainView = showMain(main);
    auto& dialog = newForm("Form5", 240, 84);
    dialog.setBorderStyle(ui::BorderStyle::Dialog);
    dialog.setCloseButton(false);
    dialog.setInnerBorder(20);
    dialog.setPosition(720, 459);
    auto& ok = add<ui::Button>(dialog, "BitBtn1", 80, 56, 75, 25);
    ok.setTabStop(true, 0);
    ok.onClick = [&] { dialog.close(); };
    const ui::FrameMetrics m = host.frameMetrics();
    // Must be queued before showModal, which blocks until the dialog closes; the step then runs
    // inside the dialog's own event loop.
    later([&] {
        FormView* view = host.viewOf(dialog);
        // A failed assertion leaves just this lambda, with the dialog still open. The watchdog
        // then closes it after about three seconds, so the test ends.
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([view] { return QApplication::activeWindow() == view; }));
        // Transient for the window it was opened over.
        EXPECT_EQ(view->windowHandle()->transientParent(), mainView.windowHandle());
        EXPECT_EQ(view->windowType(), Qt::Dialog); // else X11 drops the transient parent
        // Half-way down the title bar, below the border line, and clear of the window's edges.
        const QPoint grab(60, m.borderWidth + m.captionHeight / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, grab);
        QTest::mouseMove(view, grab + QPoint(30, 20));
        // The window followed the mouse, which is over the same spot of it again.
        QTest::mouseRelease(view, Qt::LeftButton, {}, grab);
        // The start (720, 459) plus the mouse's (30, 20). Positions are given relative to the
        // window, which is why the release uses the original spot.
        EXPECT_EQ(view->pos(), QPoint(750, 479));
        // A drag on the inner border moves nothing.
        const QPoint inner(m.borderWidth + 5, m.borderWidth + m.captionHeight + 5);
        // Five pixels below the title bar lies within the 20 pixels of inner border, outside the
        // client area.
        QTest::mousePress(view, Qt::LeftButton, {}, inner);
        QTest::mouseMove(view, inner + QPoint(30, 20));
        // Here the release keeps the offset, because the window should have stayed where it was.
        QTest::mouseRelease(view, Qt::LeftButton, {}, inner + QPoint(30, 20));
        EXPECT_EQ(view->pos(), QPoint(750, 479));
        // Enter presses the focused OK button, whose handler closes the dialog and lets showModal
        // return.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    });
    dialog.showModal();
    EXPECT_FALSE(dialog.isModal());
}

// Measures the dialog's frame, then checks its pixels in a grabbed picture, and finally shows that
// a close request from the window system leaves the dialog open.
TEST_F(QtViewTest, dialog_frame_is_painted_by_the_view_with_its_frame_text) {
    auto& main = newForm("Form1", 630, 695);
    showMain(main);
    auto& dialog = newForm("Form5", 240, 84);
    dialog.setBorderStyle(ui::BorderStyle::Dialog);
    dialog.setCloseButton(false);
    dialog.setInnerBorder(20);
    dialog.setPosition(720, 459);
    dialog.setColor(8160655);
    auto& ok = add<ui::Button>(dialog, "BitBtn1", 80, 56, 75, 25);
    ok.setCaption(u"OK");
    ok.setTabStop(true, 0);
    ok.onClick = [&] { dialog.close(); };
    int activations = 0;
    // The text is handed over again at each change of activation, as the title bar it stands on is
    // repainted in another colour.
    dialog.onActivationChange = [&] {
        ++activations;
        ui::FrameText text;
        // Counted from the corner of the window, frame included; the pixel search below looks at
        // the same place.
        text.x = 21;
        text.y = 9;
        text.text = u"Text";
        text.font.height = -7;
        text.font.color = clBlue;
        text.background = clRed; // a colour the test can find
        dialog.paintFrameText(text);
    };
    const ui::FrameMetrics m = host.frameMetrics();

    later([&] {
        FormView* view = host.viewOf(dialog);
        ASSERT_NE(view, nullptr);
        // A transient dialog counts as active with its parent; wait for its own turn.
        ASSERT_TRUE(QTest::qWaitFor([view] { return QApplication::activeWindow() == view; }));
        EXPECT_TRUE(view->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(view->pos(), QPoint(720, 459));
        // At 96 dpi the title bar is 22 pixels high and the border 1, so the window is 240 + 40 +
        // 2 = 282 wide and 84 + 40 + 22 + 2 = 148 high.
        EXPECT_EQ(view->size(), QSize(240 + 2 * 20 + 2 * m.borderWidth,
                                      84 + 2 * 20 + m.captionHeight + 2 * m.borderWidth));
        EXPECT_EQ(view->clientArea()->pos(),
                  QPoint(m.borderWidth + 20, m.borderWidth + m.captionHeight + 20));
        // A lower bound, because the window system may report more than one change while the
        // dialog comes up.
        EXPECT_GE(activations, 1);
        // The modal dialog has the focus on its only tab stop.
        EXPECT_EQ(QApplication::focusWidget(), view->widgetFor(ok));

        const QImage image = view->grab().toImage();
        int background = 0, blue = 0;
        // Searches 20 by 9 pixels from the text's origin. Finding both colours there shows the
        // text and its background without relying on a glyph's exact shape.
        for (int y = 9; y < 9 + 9; ++y)
            for (int x = 21; x < 21 + 20; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(255, 0, 0)) ++background;
                // The limits are loose because smoothed glyph edges mix blue with the red behind
                // them.
                if (c.blue() > 150 && c.red() < 120 && c.green() < 120) ++blue;
            }
        EXPECT_GT(background, 0);
        EXPECT_GT(blue, 0);
        // The inner border shows the form's colour; the title bar a caption colour.
        EXPECT_EQ(image.pixelColor(m.borderWidth + 5, m.borderWidth + m.captionHeight + 5),
                  QColor(143, 133, 124));
        // Taken near the right end, away from the frame text; with the close button turned off
        // nothing else is drawn there.
        const QColor bar = image.pixelColor(image.width() - 8, m.borderWidth + 2);
        // Either caption colour will do, as the dialog may gain or lose activation before the
        // grab.
        EXPECT_TRUE(bar == toQColor(ui::colors::clActiveCaption) ||
                    bar == toQColor(ui::colors::clInactiveCaption));

        // The window manager's close does not close a dialog.
        view->windowHandle()->close();
        // Lets the close request reach the view, so the checks below see its effect and not a
        // request still waiting.
        QApplication::processEvents();
        EXPECT_TRUE(dialog.isModal());
        EXPECT_TRUE(view->isVisible());
        QTest::keyClick(static_cast<QWidget*>(nullptr),
                        Qt::Key_Return); // Enter presses the focused button
    });
    dialog.showModal();
    EXPECT_FALSE(dialog.isModal());
    // The host forgets the view once the modal loop has ended, so a later showModal builds a new
    // one.
    EXPECT_EQ(host.viewOf(dialog), nullptr);
}

// A button on the main window opens the dialog from its own click handler, as in a real program.
// The recorded steps prove the order: opened, main window blocked, and the handler resumed after
// closing.
TEST_F(QtViewTest, modal_form_blocks_the_main_window_until_it_closes) {
    auto& main = newForm("Form1", 400, 300);
    auto& mainBox = add<ui::CheckBox>(main, "CheckBox1", 10, 10, 120, 17);
    auto& opener = add<ui::Button>(main, "Button1", 10, 50, 100, 25);
    auto& dialog = newForm("Form2", 286, 127);
    dialog.setBorderStyle(ui::BorderStyle::None);
    // Overrides the position from newForm; the step below compares the centres of the two windows.
    dialog.setCentredOnMainForm(true);
    auto& edit = add<ui::Edit>(dialog, "Edit1", 112, 41, 57, 27);
    edit.setText(u"00");
    edit.setTabStop(true, 0);
    auto& ok = add<ui::Button>(dialog, "Button1", 104, 81, 75, 25);
    ok.setTabStop(true, 1);
    ok.onClick = [&] { dialog.close(); };
    std::vector<std::string> steps;
    // "closed" is added after showModal returns, so its place in the list shows whether the call
    // really waited.
    opener.onClick = [&] {
        steps.push_back("open");
        dialog.showModal();
        steps.push_back("closed");
    };
    FormView& mainView = showMain(main);

    // Queued ahead of the click, because that click does not return until the dialog has closed.
    later([&] {
        FormView* view = host.viewOf(dialog);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(view->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(view->frameGeometry().center(), mainView.frameGeometry().center());
        EXPECT_EQ(QApplication::activeModalWidget(), view);
        // The first tab stop got the focus and its text was selected, so the typed "5" below
        // replaces "00" instead of joining it.
        EXPECT_EQ(static_cast<QLineEdit*>(view->widgetFor(edit))->selectedText(),
                  QStringLiteral(u"00"));

        click(mainView.widgetFor(mainBox)); // blocked by the modal window
        // The click went through the window system path, where Qt's modality stops it before it
        // reaches the box.
        EXPECT_EQ(mainBox.state(), CheckState::Unchecked);
        steps.push_back("blocked");

        typeText(QStringLiteral(u"5"));
        click(view->widgetFor(ok));
    });
    // Runs the whole dialog: the handler, the nested loop and the queued step finish before this
    // line does.
    click(mainView.widgetFor(opener));

    EXPECT_EQ(steps, (std::vector<std::string>{"open", "blocked", "closed"}));
    EXPECT_EQ(edit.text(), u"5");
    EXPECT_EQ(host.viewOf(dialog), nullptr);
    // A window left modal here would keep blocking the main window, and the click below would
    // fail.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    click(mainView.widgetFor(mainBox)); // the main window takes input again
    EXPECT_EQ(mainBox.state(), CheckState::Checked);
}

// A close from the window system is honoured for the main window, in contrast to a dialog. The
// form must learn of it too, not just the widget.
TEST_F(QtViewTest, closing_the_main_window_closes_its_form) {
    auto& main = newForm("Form1");
    FormView& view = showMain(main);
    // Closes the platform window, the way a title bar button does, instead of calling the form.
    view.windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(main.visible());
    EXPECT_FALSE(view.isVisible());
}

// The box is read from a queued step while it is open, since it no longer exists once the call
// returns.
TEST_F(QtViewTest, message_box_shows_caption_text_icon_and_one_ok) {
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
    } seen;
    later([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(),
                static_cast<int>(box->buttons().size())};
        // Pressing OK ends the nested loop of the box and lets showException return.
        box->button(QMessageBox::Ok)->click();
    });
    // The exception's text has no full stop, but the message shown ends with one: the layer adds
    // it.
    app.showException(std::runtime_error("Ошибка чтения"));
    EXPECT_EQ(seen.title, QStringLiteral(u"Kliche"));
    EXPECT_EQ(seen.text, QStringLiteral(u"Ошибка чтения."));
    // The layer's error icon corresponds to Critical in Qt.
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
}

// A report that offers something to do has it as a button of the box itself, beside OK;
// only that button runs it.
TEST_F(QtViewTest, message_box_offers_its_action_as_a_button_beside_ok) {
    // Used both as the offered caption and to find the button again.
    const QString action = QStringLiteral(u"Открыть книгу цен…");
    // Both answers are tried, since an action that ran whichever button was pressed would pass
    // with the offered one alone.
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "OK");
        int buttons = 0;
        // Queued anew in each round, because a step runs once.
        later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            buttons = static_cast<int>(box->buttons().size());
            QAbstractButton* offered = nullptr;
            // Goes through the buttons by caption, so the test does not depend on the order in
            // which the style arranges them.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == action) offered = b;
            ASSERT_NE(offered, nullptr);
            (choose ? offered : box->button(QMessageBox::Ok))->click();
        });
        int acted = 0;
        // The error carries its own remedy: a message, the caption of the button and the function
        // to run when it is chosen.
        app.showException(
            ui::OfferingError("Нет книги", action.toStdU16String(), [&] { ++acted; }));
        EXPECT_EQ(buttons, 2);
        // Exactly one run when chosen, so the action is neither skipped nor repeated.
        EXPECT_EQ(acted, choose ? 1 : 0);
    }
}

// A control's hint comes up in the view's own tip: whole, readable whatever colours the
// desktop gives tips (some styles draw them grey on white), and inside the screen even
// where the control sits just above the screen's bottom edge.
TEST_F(QtViewTest, a_hint_shows_readable_and_inside_the_screen) {
    if (offscreenUnderWine())
        GTEST_SKIP() << "the tip's contrast is measured on the text it draws, which needs a "
                        "font, and Qt's offscreen platform on Windows finds none of the design's "
                        "under Wine; this case runs on the windows platform too, with the style's "
                        "own tip colours (as a test of its own, "
                        "QtViewTest.hint_tip_on_the_windows_platform)";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    auto& form = newForm("Form1", 400, 300);
    // The window ends about 20 pixels above the bottom edge with the label low in it. The ten-line
    // hint has no room below the pointer and must go above.
    form.setPosition(200, available.bottom() - 320);
    auto& label = add<ui::Label>(form, "Label8", 20, 250, 200, 24);
    label.setCaption(u"1500 руб.");
    std::u16string hint;
    // Nine numbered lines and a total below them, long enough to show whether the tip cuts its
    // text.
    for (int line = 1; line <= 9; ++line)
        hint +=
            u"Строка " + std::u16string(1, static_cast<char16_t>(u'0' + line)) + u": 100,00 руб.\n";
    hint += u"Итого: 1500,00 руб.";
    label.setHint(hint);
    FormView& view = showMain(form);
    QWidget* shown = view.widgetFor(label);
    ASSERT_NE(shown, nullptr);

    // Tip colours belong to the whole program, so they are kept here and put back at the end for
    // the tests that follow.
    const QPalette desktop = QToolTip::palette();
    QPalette grey = desktop;
    grey.setColor(QPalette::All, QPalette::ToolTipBase, Qt::white);
    // This grey on white reads at about 2.4 to 1, well under the 4.5 checked below, so the tip has
    // to choose another text colour.
    grey.setColor(QPalette::All, QPalette::ToolTipText, QColor(0xA6, 0xA6, 0xA6));
    struct Row {
        const char* name;
        QPalette tips;
    };
    for (const Row& row : {Row{"desktop_tips", desktop}, Row{"grey_on_white_tips", grey}}) {
        SCOPED_TRACE(row.name);
        QToolTip::setPalette(row.tips);
        // The event needs the same point twice, in the label's coordinates and on the screen; the
        // tip is placed by the screen position.
        const QPoint pointer = shown->mapToGlobal(QPoint(30, 12));
        // Sent directly, which spares the test the delay before a hovering mouse brings up a tip.
        QHelpEvent help(QEvent::ToolTip, QPoint(30, 12), pointer);
        QApplication::sendEvent(shown, &help);
        HintTip* tip = HintTip::shown();
        ASSERT_NE(tip, nullptr);
        // Waits until the tip is on screen, since its position and pixels are examined next.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        EXPECT_EQ(tip->text(), toQString(hint));
        EXPECT_TRUE(available.contains(tip->frameGeometry())) << tip->frameGeometry().y();
        EXPECT_FALSE(tip->frameGeometry().contains(pointer)); // above it, not over it
        // The contents area leaves out the tip's border, whose colour could otherwise pass for
        // well readable text.
        EXPECT_GE(drawnTextContrast(tip->grab().toImage(), tip->contentsRect()), 4.5);
        // A click anywhere puts it away.
        QTest::mouseClick(view.clientArea(), Qt::LeftButton, {}, QPoint(5, 5));
        // Also clears the way for the next palette, so the second round cannot examine the first
        // round's tip.
        EXPECT_EQ(HintTip::shown(), nullptr);
    }
    QToolTip::setPalette(desktop);
}

// A message with no window of ours under it (a failure reported while the program
// starts) is the program's only window, which it waits on: it stays above every other
// window, inside the screen. Once the main window is up, a message belongs to it, even
// while another program holds the keyboard.
TEST_F(QtViewTest, a_message_before_the_main_window_stays_on_top_and_after_it_belongs_to_it) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // What the queued step notes while the box is open; after the call the box is gone and could
    // not be asked.
    struct Seen {
        bool shown = false;
        QWidget* parent = nullptr;
        bool onTop = false;
        bool inside = false;
    };
    // The inner step writes to a local by reference. This is sound because showMessage returns
    // after the box has closed, when the step has finished with it.
    const auto showMessage = [&] {
        Seen seen;
        later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen.shown = QTest::qWaitForWindowExposed(box);
            seen.parent = box->parentWidget();
            // The flag is set only on a box without a parent, so it tells the two cases apart
            // together with the parent itself.
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.inside = available.contains(box->frameGeometry());
            box->button(QMessageBox::Ok)->click();
        });
        app.showMessage(u"Книга цен не найдена.");
        return seen;
    };
    // No form exists at this point, so the search for a parent ends with none.
    const Seen before = showMessage();
    EXPECT_TRUE(before.shown);
    EXPECT_EQ(before.parent, nullptr);
    EXPECT_TRUE(before.onTop);
    EXPECT_TRUE(before.inside);

    auto& main = newForm("Form1");
    FormView& view = showMain(main);
    // With no modal and no active window left, the host falls back to the main window it still has
    // on screen.
    QApplication::setActiveWindow(nullptr); // another program's window is active
    const Seen after = showMessage();
    EXPECT_TRUE(after.shown);
    EXPECT_EQ(after.parent, &view);
    EXPECT_FALSE(after.onTop);
}

// The menu must work on the layer's text and selection, not on the widget's, so its results are
// read from the edit and the host's clipboard.
TEST_F(QtViewTest, edit_context_menu_pastes_and_copies_through_the_layer) {
    auto& form = newForm("Form1");
    auto& other = add<ui::CheckBox>(form, "CheckBox1", 10, 60, 120, 17);
    auto& edit = add<ui::Edit>(form, "Edit1", 10, 10, 120, 27);
    edit.setMaxLength(4);
    edit.setText(u"ab");
    std::u16string typed;
    edit.onKeyPress = [&](char16_t& ch) { typed += ch; };
    // Puts the focus elsewhere, so the test can see the context menu bring it to the field.
    other.setFocus();
    FormView& view = showMain(form);
    QWidget* line = view.widgetFor(edit);

    // Opens the menu and picks an entry by its caption. The step that answers is queued first, for
    // it has to run while the menu is open.
    const auto choose = [&](const QString& entry) {
        later([entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Makes the entry the active one, and Enter then triggers it as it would for a user
            // moving through the menu.
            for (QAction* a : menu->actions())
                if (a->text() == entry) menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                line->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(line, &event);
    };

    host.setClipboardText(u"12345");
    // The caret stands after "ab", where two of the four allowed characters are left: "12" goes in
    // and "345" is cut.
    edit.setSelStart(2);
    choose(QStringLiteral(u"Вставить"));
    EXPECT_EQ(form.focused(), &edit); // the field took the focus first
    EXPECT_EQ(edit.text(), u"ab12");  // within the length limit
    EXPECT_TRUE(typed.empty());       // a paste is no keystroke

    // Copying takes the selection, so the whole text is selected first.
    edit.selectAll();
    choose(QStringLiteral(u"Копировать"));
    // The clipboard held "12345" before, so the new value can only come from the copy.
    EXPECT_EQ(host.clipboardText(), u"ab12");
    EXPECT_EQ(edit.text(), u"ab12");
}

// A test of the test support: nothing here closes the dialog, so the watchdog has to report it and
// end the modal loop.
TEST_F(QtViewTest, watchdog_fails_a_test_that_leaves_a_modal_window_open) {
    auto& dialog = newForm("Form3", 200, 100);
    dialog.setBorderStyle(ui::BorderStyle::None);
    // Catches the expected failure so that it does not fail this test, and requires its message to
    // contain the given text. The watchdog checks every 250 ms and acts on the 12th check after
    // first noticing the window, so this takes about three seconds.
    EXPECT_NONFATAL_FAILURE(dialog.showModal(), "modal window left open: Form3");
    // Shows that the form itself was closed, not merely its widget hidden.
    EXPECT_FALSE(dialog.isModal());
}

// Writes two pictures to look at, while the checks cover saving and size. The first form has no
// view, so the helper builds a temporary one; the second is on screen and its own view is drawn.
TEST_F(QtViewTest, renders_a_form_to_png) {
    auto& form = newForm("Form5", 240, 84);
    form.setBorderStyle(ui::BorderStyle::Dialog);
    form.setInnerBorder(20);
    form.setColor(8160655);
    auto& label = add<ui::Label>(form, "Label1", 24, 8, 4, 19);
    label.setCaption(u"Ширина клише\n\r          превышает 30 см");
    ui::Font font;
    font.bold = font.italic = true;
    font.color = ui::colors::clPurple;
    label.setFont(font);
    auto& box = add<ui::CheckBox>(form, "CheckBox1", 150, 8, 80, 17);
    box.setCaption(u"7 мм");
    box.setState(CheckState::Grayed);
    auto& button = add<ui::Button>(form, "BitBtn1", 80, 56, 75, 25);
    button.setCaption(u"OK");
    ui::FrameText text;
    text.x = 21;
    text.y = 9;
    text.text = u"Text";
    text.font.height = -7;
    text.font.bold = text.font.italic = true;
    text.font.color = clBlue;
    // Given to the form before a view exists for it.
    form.paintFrameText(text);

    const QString path =
        (QString::fromUtf8(kliche::buildtree::testOutput) + QStringLiteral("/qtview_dialog.png"));
    ASSERT_TRUE(renderFormToPng(form, path));
    // Reads the file back, which proves that a valid picture was written and not just that saving
    // reported success.
    const QImage image(path);
    const ui::FrameMetrics m = host.frameMetrics();
    // The painted frame counts: at 96 dpi the picture is 282 by 148 pixels for a client area of
    // 240 by 84.
    EXPECT_EQ(image.size(),
              QSize(240 + 40 + 2 * m.borderWidth, 84 + 40 + m.captionHeight + 2 * m.borderWidth));

    // A main-window-like form, shown, for the look of boxes, fields and groups.
    auto& main = newForm("Form1", 400, 230);
    ui::Font caption;
    caption.height = -16;
    caption.bold = true;
    auto& group = add<ui::GroupBox>(main, "GroupBox1", 16, 16, 200, 120);
    group.setCaption(u"Тип клише");
    group.setFont(caption);
    ui::Font option = caption;
    option.italic = true;
    // One box for each state, so the picture shows the three looks side by side.
    const std::vector<std::pair<std::u16string, CheckState>> rows = {
        {u"Конгрев", CheckState::Checked},
        {u"Тиснение", CheckState::Unchecked},
        {u"Блинт", CheckState::Grayed}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The boxes stand 23 pixels apart inside the group, at 24, 47 and 70.
        auto& b = add<ui::CheckBox>(main, ("CheckBox" + std::to_string(i)).c_str(), 16,
                                    24 + 23 * static_cast<int>(i), 120, 17, &group);
        b.setCaption(rows[i].first);
        b.setFont(option);
        b.setState(rows[i].second);
        // Disables the third box, the grayed one, so the picture also shows a disabled caption.
        b.setEnabled(i != 2);
    }
    auto& width = add<ui::Edit>(main, "Edit1", 256, 47, 41, 27);
    width.setText(u"00,0");
    width.setAlignment(ui::Alignment::Center);
    ui::Font field = option;
    field.bold = false;
    field.color = clBlue;
    width.setFont(field);
    auto& sum = add<ui::Label>(main, "Label8", 43, 160, 174, 22);
    sum.setAutoSize(false);
    sum.setTransparent(false);
    sum.setAlignment(ui::Alignment::Center);
    sum.setColor(clWhite);
    option.color = clBlue;
    sum.setFont(option);
    sum.setCaption(u"1 234,50 руб.");
    auto& calc = add<ui::Button>(main, "Button1", 260, 190, 107, 25);
    calc.setCaption(u"Рассчитать");
    calc.setFont(option);
    // Gives the form a view in the host, which the helper then finds instead of building one.
    showMain(main);
    const QString mainPath =
        (QString::fromUtf8(kliche::buildtree::testOutput) + QStringLiteral("/qtview_main.png"));
    ASSERT_TRUE(renderFormToPng(main, mainPath));
    // No frame is added here: the main window's picture is just its client area.
    EXPECT_EQ(QImage(mainPath).size(), QSize(400, 230));
}

} // namespace
} // namespace kliche::qtview

// The tests need a running QApplication, so the start goes through runGuiTests, which sets the
// platform and creates the application before GoogleTest runs.
int main(int argc, char** argv) {
    return kliche::qtview::runGuiTests(argc, argv);
}
