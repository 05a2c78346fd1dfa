// The event rules of the widget layer, driven the way a user would drive them.

#include "convert/convert.h"
#include "widgets/application.h"
#include "widgets/tests/test_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace kliche::ui;

namespace {

// Gives a test its own host, application and form, plus a log in which handlers note the order of
// events. The order of the members matters: app takes host by reference and form comes from app,
// so host is built first and destroyed last, which is when it reports the answers left unused.
struct Fixture : ::testing::Test {
    TestHost host;
    Application app{u"Kliche", host};
    Form& form = app.createForm<Form>("Form");
    std::vector<std::string> log;

    // Adds a top-level box whose handler logs its name followed by "Click". The state is set
    // before the handler is attached, so a box that starts Checked or Grayed leaves nothing in the
    // log.
    CheckBox& box(const std::string& name, CheckState state = CheckState::Unchecked) {
        auto& b = form.add<CheckBox>(nullptr, name);
        b.setState(state);
        // The captured reference stays good when more controls are added: the form holds its
        // controls through unique_ptr, so a growing list moves the pointers and not the controls.
        b.onClick = [this, &b] { log.push_back(b.name() + "Click"); };
        return b;
    }
    // The default limit of 4 is exactly the length of "00,0" and "12,5"; the rows about typing and
    // pasting count on it.
    Edit& edit(const std::string& name, std::u16string text, int maxLength = 4) {
        auto& e = form.add<Edit>(nullptr, name);
        e.setText(std::move(text));
        e.setMaxLength(maxLength);
        return e;
    }
};

// Names a state for the trace of a failing row; a value other than Checked or Unchecked comes out
// as "grayed".
const char* stateName(CheckState s) {
    return s == CheckState::Checked     ? "checked"
           : s == CheckState::Unchecked ? "unchecked"
                                        : "grayed";
}

using CheckBoxRules = Fixture;

// Each row takes a new box and attaches the handler only after the starting state and the enabled
// flag are set, so the count covers just the one setState that follows. Grayed to Unchecked on a
// disabled box counts 1; Grayed to Grayed counts 0.
TEST_F(CheckBoxRules, code_change_runs_handler_iff_state_changes_even_when_disabled) {
    struct Row {
        CheckState from, to;
        bool enabled;
        bool runs;
    };
    const Row rows[] = {
        {CheckState::Unchecked, CheckState::Checked, true, true},
        {CheckState::Checked, CheckState::Checked, true, false},
        {CheckState::Grayed, CheckState::Unchecked, false, true},
        {CheckState::Checked, CheckState::Grayed, false, true},
        {CheckState::Grayed, CheckState::Grayed, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(stateName(r.from)) + " to " + stateName(r.to) +
                     (r.enabled ? ", enabled" : ", disabled"));
        auto& b = form.add<CheckBox>(nullptr, "B");
        b.setState(r.from);
        b.setEnabled(r.enabled);
        int runs = 0;
        CheckState seen{};
        b.onClick = [&] {
            ++runs;
            seen = b.state();
        };
        b.setState(r.to);
        EXPECT_EQ(runs, r.runs ? 1 : 0);
        if (r.runs) {
            EXPECT_EQ(seen, r.to) << "the handler sees the new state";
        }
    }
}

// A click has two outcomes here: Checked becomes Unchecked, while Unchecked and Grayed both become
// Checked.
TEST_F(CheckBoxRules, user_click_focuses_then_toggles_and_never_grays) {
    struct Row {
        CheckState from, to;
    };
    for (const auto& r : {Row{CheckState::Grayed, CheckState::Checked},
                          Row{CheckState::Unchecked, CheckState::Checked},
                          Row{CheckState::Checked, CheckState::Unchecked}}) {
        SCOPED_TRACE(std::string("from ") + stateName(r.from));
        auto& b = box("B", r.from);
        log.clear();
        bool focusedInHandler = false;
        // Replaces the logging handler to note whether the box already holds the focus when its
        // click is handled, which pins the order: focus first, then the handler.
        b.onClick = [&] { focusedInHandler = b.focused(); };
        form.userClick(b);
        EXPECT_EQ(b.state(), r.to);
        EXPECT_TRUE(focusedInHandler);
    }
}

TEST_F(CheckBoxRules, disabled_box_ignores_clicks_and_disabling_runs_nothing) {
    auto& b = box("B", CheckState::Checked);
    log.clear();
    b.setEnabled(false);
    EXPECT_EQ(b.state(), CheckState::Checked);
    form.userClick(b);
    // Nothing holds the focus at this point, because the click on the disabled box must not have
    // moved it there, so the space has no box to toggle either.
    form.userChar(u' ');
    EXPECT_EQ(b.state(), CheckState::Checked);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(form.focused(), nullptr);
}

// Setting a state from code runs the other box's handler inside the setState call, like a plain
// function call. The click on A logs A1, then B1, then CClick from the handler that box() gave C,
// and only then do the calls unwind through B2 and A2.
TEST_F(CheckBoxRules, nested_handlers_run_to_completion_before_the_next_step) {
    auto& a = box("A");
    auto& b = box("B");
    auto& c = box("C");
    a.onClick = [&] {
        log.push_back("A1");
        b.setState(CheckState::Checked);
        log.push_back("A2");
    };
    b.onClick = [&] {
        log.push_back("B1");
        c.setState(CheckState::Checked);
        log.push_back("B2");
    };
    form.userClick(a);
    EXPECT_EQ(log, (std::vector<std::string>{"A1", "B1", "CClick", "B2", "A2"}));
}

using FocusRules = Fixture;

TEST_F(FocusRules, exit_handler_runs_before_the_move_returns) {
    auto& e = edit("E", u"12");
    auto& b = box("B");
    // When the exit handler runs, the field has already lost the focus but the click on B is still
    // waiting, so "exit" must come before "BClick" in the log.
    e.onExit = [&] {
        log.push_back("exit");
        EXPECT_NE(form.focused(), &e);
    };
    e.setEnabled(true);
    e.setFocus();
    form.userClick(b);
    EXPECT_EQ(log, (std::vector<std::string>{"exit", "BClick"}));
    EXPECT_EQ(form.focused(), &b);
}

TEST_F(FocusRules, click_is_discarded_when_exit_handler_refocuses) {
    auto& e = edit("E", u"");
    auto& b = box("B", CheckState::Grayed);
    auto& btn = form.add<Button>(nullptr, "Btn");
    int pressed = 0;
    btn.onClick = [&] { ++pressed; };
    // The usual shape of a field that refuses to be left: it repairs its text and takes the focus
    // back. Its setFocus runs inside the move that the click started, and that is what makes the
    // outer move fail and the click vanish.
    e.onExit = [&] {
        e.setText(u"00,0");
        e.setSelStart(0);
        e.setSelLength(4);
        e.setFocus();
    };
    e.setFocus();
    log.clear();
    form.userClick(b);
    // This click starts from E again, because the handler took the focus back after the first one.
    // B would show an accepted click by its state and Btn by the count, so both kinds of control
    // are covered.
    form.userClick(btn);
    EXPECT_EQ(b.state(), CheckState::Grayed);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(form.focused(), &e);
    EXPECT_EQ(e.selStart(), 0);
    EXPECT_EQ(e.selLength(), 4);
}

TEST_F(FocusRules, disabling_the_focused_control_runs_exit_and_leaves_focus_on_form) {
    auto& e = edit("E", u"5");
    bool enabledDuringExit = true;
    e.onExit = [&] {
        log.push_back("exit");
        // Records the flag from inside the handler: the field must already count as disabled
        // there, although the setEnabled call that caused the exit has not returned yet.
        enabledDuringExit = e.enabled();
    };
    e.setFocus();
    e.setEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"exit"}));
    EXPECT_FALSE(enabledDuringExit);
    EXPECT_EQ(form.focused(), nullptr);
    // Disabling a control that does not hold the focus runs nothing.
    e.setEnabled(true);
    // The focus went to the form with the first disabling, so no exit is owed any more and the log
    // stays at one entry.
    e.setEnabled(false);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(FocusRules, exit_handler_that_reenables_and_refocuses_keeps_the_field) {
    auto& e = edit("E", u"");
    // Runs inside the setEnabled(false) below. The field has lost the focus by then, so disabling
    // it once more here does not start a second exit, and enabling it again is needed because
    // setFocus throws on a disabled control.
    e.onExit = [&] {
        e.setEnabled(false);
        e.setEnabled(true);
        e.setText(u"00");
        e.setFocus();
    };
    e.setFocus();
    e.setEnabled(false);
    // The handler has the last word: the outer setEnabled must not put its own value back after
    // the handler returns.
    EXPECT_TRUE(e.enabled());
    EXPECT_EQ(form.focused(), &e);
    // The text set by the handler is "00", so a selection of 2 covers all of it.
    EXPECT_EQ(e.selLength(), 2) << "receiving the focus selects the whole text";
}

TEST_F(FocusRules, focusing_a_disabled_control_fails) {
    auto& e = edit("E", u"");
    e.setEnabled(false);
    EXPECT_THROW(e.setFocus(), std::runtime_error);
}

// A is never made a tab stop and B is one but disabled, so there is no candidate at all. Both
// starting points are tried: the form itself holding the focus, and a control holding it.
TEST_F(FocusRules, tab_moves_nowhere_without_an_enabled_tab_stop) {
    auto& a = box("A");
    auto& b = box("B");
    b.setTabStop(true, 1);
    b.setEnabled(false);
    form.show();
    EXPECT_EQ(form.focused(), nullptr);
    form.userKey(Key::Tab);
    EXPECT_EQ(form.focused(), nullptr);
    form.userClick(a);
    form.userKey(Key::Tab);
    EXPECT_EQ(form.focused(), &a) << "A is no tab stop, B disabled: the focus stays";
}

// The group has tab order 0 and is no stop itself, so its children come first: C1 with order 0,
// then C2 with order 1, although C2 was created earlier. Btn follows with order 1 on the form's
// own level, and after it the walk wraps round to C1.
TEST_F(FocusRules, tab_walks_enabled_stops_in_tab_order_through_group_boxes) {
    auto& g = form.add<GroupBox>(nullptr, "G");
    g.setTabStop(false, 0);
    auto& c2 = form.add<CheckBox>(&g, "C2");
    c2.setTabStop(true, 1);
    auto& c1 = form.add<CheckBox>(&g, "C1");
    c1.setTabStop(true, 0);
    auto& btn = form.add<Button>(nullptr, "Btn");
    btn.setTabStop(true, 1);
    form.show();
    EXPECT_EQ(form.focused(), &c1) << "a window opens on its first enabled tab stop";
    const Control* seen[4];
    // Four presses starting from C1 give C2, Btn, C1, C2. The last one has no check of its own but
    // decides the next step: BackTab then goes from C2 to C1.
    for (auto& s : seen) {
        form.userKey(Key::Tab);
        s = form.focused();
    }
    EXPECT_EQ(seen[0], &c2);
    EXPECT_EQ(seen[1], &btn);
    EXPECT_EQ(seen[2], &c1);
    form.userKey(Key::BackTab);
    EXPECT_EQ(form.focused(), &c1);
}

// A group's controls come right after the group, each level by tab order; controls with
// the same tab order keep the order they were created in.
TEST_F(FocusRules, tab_order_goes_into_each_group_and_keeps_creation_order_on_equal_orders) {
    // The controls are created out of tab order on purpose, with Late first and the two ties after
    // the group, so a list in plain creation order cannot pass.
    auto& late = form.add<Button>(nullptr, "Late");
    late.setTabStop(true, 2);
    auto& g = form.add<GroupBox>(nullptr, "G");
    g.setTabStop(false, 1);
    auto& inner = form.add<GroupBox>(&g, "Inner");
    inner.setTabStop(false, 1);
    auto& deep = form.add<CheckBox>(&inner, "Deep");
    deep.setTabStop(true, 0);
    auto& first = form.add<CheckBox>(&g, "First");
    first.setTabStop(true, 0);
    auto& tieA = form.add<CheckBox>(nullptr, "TieA");
    tieA.setTabStop(true, 0);
    auto& tieB = form.add<CheckBox>(nullptr, "TieB");
    tieB.setTabStop(true, 0);
    auto& sameAsInner = form.add<CheckBox>(&g, "SameAsInner");
    sameAsInner.setTabStop(true, 1);

    std::string order;
    // The list holds group boxes and other controls that are no tab stops too. On the form's level
    // the orders are TieA 0, TieB 0, G 1, Late 2. Inside G they are First 0, Inner 1, SameAsInner
    // 1; Inner was created before SameAsInner, and its child Deep comes directly after it.
    for (const Control* c : form.tabOrderList())
        order += c->name() + " ";
    EXPECT_EQ(order, "TieA TieB G First Inner Deep SameAsInner Late ");

    // With TieA disabled, TieB hidden and G no tab stop, the next in the list is First.
    tieA.setEnabled(false);
    tieB.setVisible(false);
    form.show();
    EXPECT_EQ(form.focused(), &first) << "the first enabled and visible tab stop";
}

using EditRules = Fixture;

// Focus given by code selects all 4 characters of "00,0", while focus given by the mouse leaves no
// selection and puts the caret where the click fell, here 2.
TEST_F(EditRules, auto_select_on_focus_except_by_mouse) {
    auto& e = edit("E", u"00,0");
    auto& other = box("B");
    e.setFocus();
    EXPECT_EQ(e.selLength(), 4);
    form.userClick(other);
    form.userClick(e, 2);
    EXPECT_EQ(e.selLength(), 0);
    EXPECT_EQ(e.caret(), 2);
}

TEST_F(EditRules, press_gives_focus_and_release_runs_the_click_handler) {
    auto& e = edit("E", u"00,0");
    // The selection made here has to survive the mouse: the press has already placed the caret at
    // 1, and the click handler runs on the release, so selectAll comes last and all 4 characters
    // stay selected.
    e.onClick = [&] {
        log.push_back(e.focused() ? "click(focused)" : "click");
        e.selectAll();
    };
    form.userMouseDown(e, 1);
    EXPECT_TRUE(e.focused());
    EXPECT_TRUE(log.empty());
    form.userMouseUp(e);
    EXPECT_EQ(log, (std::vector<std::string>{"click(focused)"}));
    EXPECT_EQ(e.selLength(), 4);
}

// Each row gets a new field with the limit of 4, a selection, and a handler that notes the
// character and puts the replacement in its place. For "12,5" with "2" selected, typing 9 first
// removes the selected character, which leaves room under the limit, and gives "19,5" with the
// caret at 2.
TEST_F(EditRules, typed_characters_go_through_the_key_handler) {
    struct Row {
        std::u16string text;
        int selStart, selLength;
        char16_t typed;
        char16_t replacement; // what the handler makes of it (0 drops it)
        std::u16string result;
        int caret;
    };
    const Row rows[] = {
        {u"00,0", 0, 4, u'1', u'1', u"1", 1},    // replaces the selection
        {u"12", 2, 0, u'.', u',', u"12,", 3},    // replaced by the handler
        {u"12", 2, 0, u'a', 0, u"12", 2},        // dropped
        {u"12,5", 4, 0, u'7', u'7', u"12,5", 4}, // the length limit refuses it
        {u"12,5", 1, 1, u'9', u'9', u"19,5", 2}, // room made by the selection
        {u"12", 2, 0, 8, 8, u"1", 1},            // backspace deletes before the caret
        {u"00,0", 0, 4, 8, 8, u"", 0},           // backspace deletes the selection
        {u"12", 0, 0, 8, 8, u"12", 0},           // nothing before the caret
        {u"12", 2, 0, u'\r', u'\r', u"12", 2},   // control characters insert nothing
        {u"", 0, 0, u'Ж', u'Ж', u"Ж", 1},        // any character, Cyrillic included
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(kliche::toUtf8(r.text) + " + " + std::to_string(int(r.typed)));
        auto& e = edit("E", r.text);
        std::vector<char16_t> seen;
        e.onKeyPress = [&](char16_t& k) {
            seen.push_back(k);
            k = r.replacement;
        };
        e.setFocus();
        // The selection is set after the focus, because receiving the focus selects the whole text
        // and would overwrite it.
        e.setSelStart(r.selStart);
        e.setSelLength(r.selLength);
        form.userChar(r.typed);
        // The handler sees the character as typed and exactly once, also for backspace, for a
        // carriage return and for a character that the limit then refuses.
        EXPECT_EQ(seen, std::vector<char16_t>{r.typed});
        EXPECT_EQ(e.text(), r.result) << kliche::toUtf8(r.text) << " + " << int(r.typed);
        EXPECT_EQ(e.caret(), r.caret) << kliche::toUtf8(r.text) << " + " << int(r.typed);
    }
}

// The target field is fixed before its key handler runs. Typing 5 calls the handler of E1, which
// moves the focus to E2; that move runs the exit of E1, which still reads "12," and disables E1.
// Only then does the character go in, so E1 ends as "12,5" although it is disabled and no longer
// focused.
TEST_F(EditRules, character_lands_in_the_field_after_its_handler_disabled_it) {
    auto& e1 = edit("E1", u"12,");
    auto& e2 = edit("E2", u"00,0");
    std::u16string textSeenByExit;
    e1.onExit = [&] {
        textSeenByExit = e1.text();
        e1.setEnabled(false);
    };
    e1.onKeyPress = [&](char16_t&) { e2.setFocus(); };
    e1.setFocus();
    // Focusing E1 selected its whole text; this puts the caret behind the comma, so the character
    // is appended and does not replace the text.
    e1.setSelStart(3);
    form.userChar(u'5');
    EXPECT_EQ(textSeenByExit, u"12,");
    EXPECT_EQ(e1.text(), u"12,5");
    EXPECT_FALSE(e1.enabled());
    EXPECT_EQ(form.focused(), &e2);
    EXPECT_EQ(e2.selLength(), 4);
}

TEST_F(EditRules, editing_keys_and_paste_bypass_the_key_handler) {
    auto& e = edit("E", u"1234", 4);
    int handled = 0;
    // Drops whatever reaches it, so an editing key or a paste that went through the handler would
    // show up in the text as well as in the count.
    e.onKeyPress = [&](char16_t& k) {
        ++handled;
        k = 0;
    };
    e.setFocus();
    form.userKey(Key::End);
    EXPECT_EQ(e.caret(), 4);
    // From the end at 4 the caret steps to 3, and Delete removes the character after it, the "4".
    form.userKey(Key::Left);
    form.userKey(Key::Delete);
    EXPECT_EQ(e.text(), u"123");
    form.userKey(Key::Home);
    form.userKey(Key::Right, true);
    EXPECT_EQ(e.selStart(), 0);
    EXPECT_EQ(e.selLength(), 1);
    // The text is "123" with "1" selected, so two characters remain and the limit of 4 leaves room
    // for "-5"; the rest of the pasted text is cut off.
    form.userPaste(u"-567"); // replaces "1"; only two characters fit
    EXPECT_EQ(e.text(), u"-523");
    e.selectAll();
    form.userPaste(u"abcdef");
    EXPECT_EQ(e.text(), u"abcd");
    EXPECT_EQ(handled, 0);
}

TEST_F(EditRules, a_paste_takes_the_text_up_to_its_first_line_break) {
    // A copied spreadsheet cell arrives as "12\n" or "12\r\n"; each way of pasting
    // (the edit menu, Ctrl+V typed, Shift+Insert) keeps the line that was copied.
    struct Row {
        const char* name;
        std::u16string clipboard;
        std::u16string text;
    };
    const std::vector<Row> rows = {
        {"newline", u"12\n", u"12"},         {"crlf", u"12\r\n", u"12"},
        {"one_digit", u"7\n", u"7"},         {"second_line_dropped", u"1\n234", u"1"},
        {"line_break_first", u"\r\n5", u""}, {"no_line_break", u"1,5", u"1,5"},
    };
    auto& e = edit("E", u"00,0");
    int handled = 0;
    e.onKeyPress = [&](char16_t&) { ++handled; };
    e.setFocus();
    // The three ways read the host's clipboard when they are called, not when this list is built,
    // so the loop can set it anew for each row.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"menu", [&] { form.userPaste(host.clipboard); }},
        {"ctrl_v", [&] { form.userChar(0x16); }},
        {"shift_insert", [&] { form.userKey(Key::Insert, true); }},
    };
    for (const auto& [way, paste] : ways)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(way) + " " + row.name);
            e.setText(u"00,0");
            // Selecting everything makes the paste replace the old text. For the row that begins
            // with a line break nothing is inserted, but the selection is still removed, so the
            // field ends up empty.
            e.selectAll();
            host.clipboard = row.clipboard;
            paste();
            EXPECT_EQ(e.text(), row.text);
            EXPECT_EQ(e.caret(), static_cast<int>(row.text.size()));
        }
    // Each of the six rows is pasted once by each way, and only the Ctrl+V round passes through
    // the key handler, hence one call for each row. The handler leaves the character alone, so the
    // paste goes ahead.
    EXPECT_EQ(handled, static_cast<int>(rows.size())); // only Ctrl+V is a typed character

    // Insert without Shift pastes nothing.
    e.setText(u"00,0");
    host.setClipboardText(u"9");
    form.userKey(Key::Insert);
    EXPECT_EQ(e.text(), u"00,0");
}

using ButtonRules = Fixture;

TEST_F(ButtonRules, enter_presses_only_the_focused_button_and_escape_none) {
    auto& btn = form.add<Button>(nullptr, "Btn");
    int pressed = 0;
    btn.onClick = [&] { ++pressed; };
    // Nothing has the focus yet, so Enter finds no button to press, even though the form has just
    // one. After the click below Btn holds the focus, and the same key presses it.
    form.userKey(Key::Enter);
    form.userKey(Key::Escape);
    EXPECT_EQ(pressed, 0);
    form.userClick(btn);
    EXPECT_EQ(pressed, 1);
    form.userKey(Key::Enter);
    EXPECT_EQ(pressed, 2);
    form.userKey(Key::Escape);
    EXPECT_EQ(pressed, 2);
}

TEST_F(ButtonRules, release_outside_or_disabled_button_is_no_click) {
    auto& btn = form.add<Button>(nullptr, "Btn");
    int pressed = 0;
    btn.onClick = [&] { ++pressed; };
    form.userMouseDown(btn);
    // A false second argument means that the button was let go outside the control, which cancels
    // the press. The disabled button then gets a full click, which must not count either.
    form.userMouseUp(btn, false);
    btn.setEnabled(false);
    form.userClick(btn);
    EXPECT_EQ(pressed, 0);
}

using ApplicationRules = Fixture;

TEST_F(ApplicationRules, escaping_failure_is_reported_and_input_goes_on) {
    auto& btn = form.add<Button>(nullptr, "Btn");
    btn.onClick = [] { throw std::runtime_error("'' is not a valid floating point value"); };
    form.userClick(btn);
    // The second click shows that the first failure did not break the input: the exception stays
    // inside userClick, the handler runs again, and a second message appears.
    form.userClick(btn);
    ASSERT_EQ(host.messages.size(), 2u);
    // The report adds the closing full stop; the exception text itself has none.
    EXPECT_EQ(host.messages[0].text, u"'' is not a valid floating point value.");
    EXPECT_EQ(host.messages[0].caption, u"Kliche");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
}

// A failure that offers something to do shows its button; what it offers runs only when
// the user chooses it, and a failure of that is reported in turn.
TEST_F(ApplicationRules, an_offering_failure_shows_its_button_and_runs_it_when_chosen) {
    int acted = 0;
    auto& btn = form.add<Button>(nullptr, "Btn");
    btn.onClick = [&] {
        // The action fails on purpose, to show that a failure inside the offered action gets a
        // report of its own.
        throw OfferingError("Книга цен Price не найдена", u"Открыть книгу цен…", [&] {
            ++acted;
            throw std::runtime_error("не прочитана");
        });
    };
    form.userClick(btn);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"Книга цен Price не найдена.");
    EXPECT_EQ(host.messages[0].offered, u"Открыть книгу цен…");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(acted, 0); // OK
    // Makes the host choose the offered button from now on, so the same click now runs the action.
    host.chooseOffered = true;
    form.userClick(btn);
    EXPECT_EQ(acted, 1);
    // One message comes from the first click and two from the second: the offer at index 1, then
    // the failure of the action at index 2. That last one is a plain runtime_error, so it has no
    // button to offer.
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[2].text, u"не прочитана.");
    EXPECT_TRUE(host.messages[2].offered.empty());
}

// Decided by the last character: a full stop is added when its code is above that of the full stop
// itself. "5" and Cyrillic letters are above it, while "!" and ")" are below it and "." is equal,
// so those texts stay as they are. An empty text stays empty.
TEST(ApplicationReport, full_stop_only_after_characters_above_it) {
    struct Row {
        std::u16string in, out;
    };
    for (const auto& r : {Row{u"Файл не найден", u"Файл не найден."}, Row{u"done.", u"done."},
                          Row{u"Ошибка!", u"Ошибка!"}, Row{u"value 5", u"value 5."},
                          Row{u"(OleStr)", u"(OleStr)"}, Row{u"", u""}}) {
        EXPECT_EQ(Application::reportText(r.in), r.out) << kliche::toUtf8(r.in);
    }
}

// The directory is dropped before the full stop is looked for: "./KLICHE.bin.exe" gives "KLICHE"
// and not an empty name. The first letter then becomes upper case and the rest lower case,
// Cyrillic names included.
TEST(ApplicationTitle, program_file_name_up_to_first_full_stop) {
    struct Row {
        const char* path;
        std::u16string title;
    };
    for (const auto& r :
         {Row{"kliche", u"Kliche"}, Row{"/usr/bin/kliche", u"Kliche"},
          Row{"./KLICHE.bin.exe", u"Kliche"}, Row{"kalk_2", u"Kalk_2"}, Row{"Клише.x", u"Клише"}}) {
        EXPECT_EQ(Application::titleFromProgramPath(r.path), r.title) << r.path;
    }
}

TEST_F(ApplicationRules, modal_form_runs_through_the_host_and_resumes_the_caller) {
    auto& dialog = app.createForm<Form>("Dialog");
    auto& field = dialog.add<Edit>(nullptr, "Edit1");
    field.setText(u"00");
    field.setTabStop(true, 0);
    bool focusedOnOpen = false;
    // The script has to be queued before showModal, because the host runs it inside that call. It
    // checks the focus while the window is open and must close the window, or the host fails the
    // test. The selection of 2 is the whole text "00".
    host.expectModal([&](Form& f) {
        focusedOnOpen = f.focused() == &field && field.selLength() == 2;
        f.close();
    });
    dialog.showModal();
    EXPECT_TRUE(focusedOnOpen);
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Dialog"});
}

TEST_F(ApplicationRules, simple_message_box_has_title_and_no_icon) {
    app.showMessage(u"Введите число");
    ASSERT_EQ(host.messages.size(), 1u);
    // The text arrives unchanged, without the full stop that an error report would add.
    EXPECT_EQ(host.messages[0].text, u"Введите число");
    EXPECT_EQ(host.messages[0].caption, u"Kliche");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
}

TEST_F(Fixture, components_keep_creation_order) {
    form.add<Label>(nullptr, "Label1");
    auto& g = form.add<GroupBox>(nullptr, "GroupBox1");
    form.add<CheckBox>(&g, "CheckBox5");
    ASSERT_EQ(form.componentCount(), 3);
    EXPECT_EQ(form.component(0).name(), "Label1");
    EXPECT_EQ(form.component(2).name(), "CheckBox5");
    // The list is flat: CheckBox5 lies inside the group but still has its own place in the form's
    // list, and only parent() tells where it belongs.
    EXPECT_EQ(form.component(2).parent(), &g);
    EXPECT_EQ(form.findComponent("GroupBox1"), &g);
}

TEST_F(Fixture, component_index_is_the_position_in_creation_order) {
    auto& label = form.add<Label>(nullptr, "Label1");
    auto& g = form.add<GroupBox>(nullptr, "GroupBox1");
    auto& box = form.add<CheckBox>(&g, "CheckBox5");
    EXPECT_EQ(form.componentIndex(label), 0);
    EXPECT_EQ(form.componentIndex(g), 1);
    EXPECT_EQ(form.componentIndex(box), 2);
    Form& other = app.createForm<Form>("Form2");
    // The stranger has the same name as a label of the first form, so the -1 shows that the
    // control itself is looked up and not its name.
    auto& stranger = other.add<Label>(nullptr, "Label1");
    EXPECT_EQ(form.componentIndex(stranger), -1);
}

using DesignRules = Fixture;

// Putting a window back to its design is no user input and no code change: no click or
// exit handler runs, whatever the controls went through, and the focus lands where a
// window that has just opened puts it.
TEST_F(DesignRules, restoring_the_design_runs_no_handler_and_focuses_the_first_tab_stop) {
    // The design, built into this window and into one that shows it when it is put back.
    struct Design {
        Label* label;
        CheckBox* a;
        Edit* e;
    };
    // One function builds both windows, so they match control for control, which restoreDesign
    // requires. CheckBox1 comes first in tab order but is disabled, so the first enabled tab stop
    // is Edit1.
    const auto build = [](Form& f) {
        auto& label = f.add<Label>(nullptr, "Label1");
        label.setCaption(u"design");
        auto& a = f.add<CheckBox>(nullptr, "CheckBox1");
        a.setState(CheckState::Grayed);
        a.setTabStop(true, 0);
        a.setEnabled(false);
        auto& e = f.add<Edit>(nullptr, "Edit1");
        e.setText(u"00,0");
        e.setMaxLength(4);
        e.setTabStop(true, 1);
        return Design{&label, &a, &e};
    };
    const auto [labelPtr, aPtr, ePtr] = build(form);
    // Before C++20 a lambda cannot capture a structured binding, so the handlers below capture
    // these references.
    Label& label = *labelPtr;
    CheckBox& a = *aPtr;
    Edit& e = *ePtr;
    // The handlers are attached to the shown window only, after the design is built; the window it
    // is restored from has none.
    a.onClick = [this, &a] { log.push_back(a.name() + "Click"); };
    e.onExit = [this] { log.push_back("Edit1Exit"); };
    form.show();
    ASSERT_EQ(form.focused(), &e);

    // What an order does to them.
    a.setEnabled(true);
    a.setState(CheckState::Checked);
    label.setCaption(u"changed");
    label.setVisible(false);
    label.popupMenu = {{u"item", [] {}}};
    // Edit1 has the focus and its whole text is selected, so this character replaces "00,0" with
    // "7".
    form.userChar(u'7');
    form.setColor(255);
    // Changing the state above ran the click handler, so the log is emptied to leave only what the
    // restoring itself might run.
    log.clear();

    Form designed(app, "Form");
    build(designed);
    form.restoreDesign(designed);
    // The streamed part is evaluated only when the check fails, and then the log has an entry, so
    // front() is not called on an empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(a.state(), CheckState::Grayed);
    EXPECT_FALSE(a.enabled());
    EXPECT_EQ(label.caption(), u"design");
    EXPECT_TRUE(label.visible());
    EXPECT_TRUE(label.popupMenu.empty());
    EXPECT_EQ(e.text(), u"00,0");
    EXPECT_EQ(form.color(), colors::clBtnFace);
    // The first enabled tab stop, entered by the keyboard: its whole text selected.
    EXPECT_EQ(form.focused(), &e);
    EXPECT_EQ(e.selLength(), 4);
    // Leaving it later runs its exit handler once, as for any entered control.
    form.moveFocus(nullptr, FocusCause::Code);
    // The entry also proves that restoring kept the shown window's own onExit, since the design
    // window never had one.
    EXPECT_EQ(log, std::vector<std::string>{"Edit1Exit"});
}

// Taking over another window's controls one by one only makes sense for the same design.
TEST_F(DesignRules, a_window_of_another_design_is_refused_and_nothing_changes) {
    // The form has a label and an edit field. The rows differ from it by one control fewer, by one
    // more, and by a check box where the edit field is; that last one has the right count and the
    // right names, so the kind of control must be compared too.
    auto& label = form.add<Label>(nullptr, "Label1");
    label.setCaption(u"shown");
    auto& e = edit("Edit1", u"12,5");
    struct Row {
        const char* name;
        std::function<void(Form&)> build;
    };
    const Row rows[] = {
        {"one control fewer", [](Form& f) { f.add<Label>(nullptr, "Label1"); }},
        {"one control more",
         [](Form& f) {
             f.add<Label>(nullptr, "Label1");
             f.add<Edit>(nullptr, "Edit1");
             f.add<Edit>(nullptr, "Edit2");
         }},
        {"another kind in its place",
         [](Form& f) {
             f.add<Label>(nullptr, "Label1");
             f.add<CheckBox>(nullptr, "Edit1");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Form other(app, "Other");
        row.build(other);
        // The form's caption is empty, so a caption taken over before the refusal would be
        // noticed.
        other.setCaption(u"other");
        EXPECT_THROW(form.restoreDesign(other), std::invalid_argument);
        // The first control is a matching label in each row. A restore that copied while it
        // compared would already have changed this caption on reaching the mismatch, so the whole
        // design must be checked first.
        EXPECT_EQ(label.caption(), u"shown");
        EXPECT_EQ(e.text(), u"12,5");
        EXPECT_TRUE(form.caption().empty());
    }
}

TEST_F(DesignRules, a_right_click_brings_up_the_controls_own_menu_or_else_the_windows) {
    auto& label = form.add<Label>(nullptr, "Label8");
    auto& other = form.add<Label>(nullptr, "Label7");
    label.popupMenu = {{u"own", [this] { log.push_back("own"); }}};
    form.popupMenu = {{u"first", [this] { log.push_back("first"); }},
                      {u"second", [this] { log.push_back("second"); }}};
    // Label8 has a menu of its own and logs "own". Label7 has none, so index 1 picks "second" from
    // the window's menu, and nullptr stands for the window itself.
    form.userContextMenu(&label, 0);
    form.userContextMenu(&other, 1);
    form.userContextMenu(nullptr, 0);
    form.userContextMenu(nullptr, 2); // no such item
    label.setVisible(false);          // a hidden control's menu is not reached
    // Hiding the label does not make the choice vanish: it falls through to the window's menu,
    // which adds the second "first" to the log.
    form.userContextMenu(&label, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"own", "second", "first", "first"}));
}

} // namespace
