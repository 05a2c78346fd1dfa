// The width and height fields: their key filters, how a completed number moves the
// user on, and how the exit handlers lock a field and throw back an empty text.

#include "testing/test_names.h"
#include "windows/tests/window_view.h"

#include <vector>

namespace kliche {
namespace {

// Keys without a character, written into a key sequence as private-use characters.
constexpr char16_t kEnd = 0xE000;
constexpr char16_t kLeft = 0xE001;
constexpr char16_t kShiftEnd = 0xE002; // selects up to the end
constexpr char16_t kBackspace = 8;

class SizeFields : public ViewTest {
protected:
    // Presses the keys, one at a time, wherever the focus is.
    void press(const std::u16string& keys) {
        for (char16_t k : keys) {
            if (k == kEnd)
                f->userKey(ui::Key::End);
            else if (k == kLeft)
                f->userKey(ui::Key::Left);
            else if (k == kShiftEnd)
                f->userKey(ui::Key::End, true);
            else
                f->userChar(k);
        }
    }

    // The brass foil order with the size fields just offered: Edit1 focused with
    // "00,0" selected, Edit2 enabled, II = 0.
    View widthOffered() {
        chooseBrassFoil();
        return {.checked = "1 3 6 8 12",
                .unchecked = "2",
                .enabled = "17",
                .edit1On = true,
                .edit2On = true,
                .focus = "Edit1",
                .selected = "00,0"};
    }

    void logExits() {
        log.wrapExit(*f->Edit1);
        log.wrapExit(*f->Edit2);
    }
};

// ---------------------------------------------------------------------------
// Keystrokes in the width field.

struct WidthKeys {
    const char* name;
    std::u16string keys;
    std::string edit1;
    bool edit1On;
    std::string focus;
    std::string selected;
    std::string exits; // the exit handlers that ran, with the text each saw
};

const std::vector<WidthKeys> kWidthKeys = {
    // At the 5 the focus moves on; the exit handler sees the text without it.
    {"digits_comma_digit", u"12,5", "12,5", false, "Edit2", "00,0", "Edit1Exit(12,)"},
    {"third_digit_without_comma", u"512", "512", false, "Edit2", "00,0", "Edit1Exit(51)"},
    {"comma_first_is_dropped", u",", "00,0", true, "Edit1", "00,0", ""},
    {"period_is_entered_as_comma", u"5.5", "5,5", false, "Edit2", "00,0", "Edit1Exit(5,)"},
    {"second_comma_is_dropped", u"1,,", "1,", true, "Edit1", "", ""},
    {"letter_is_dropped", u"x", "00,0", true, "Edit1", "00,0", ""},
    {"paste_key_is_dropped", {0x16}, "00,0", true, "Edit1", "00,0", ""},
    {"digit_after_the_decimal_is_dropped", {kEnd, u'5'}, "00,0", true, "Edit1", "", ""},
    {"digit_replacing_the_decimal_is_dropped",
     {kEnd, kLeft, kShiftEnd, u'5'},
     "00,0",
     true,
     "Edit1",
     "0",
     ""},
    // The empty text is thrown back in passing; the 7 then replaces the selection.
    {"backspace_then_digit", {kBackspace, u'7'}, "7", true, "Edit1", "", "Edit1Exit()"},
    // Only the text before the keystroke counts, not where the digit goes.
    {"digit_in_front_of_a_trailing_comma",
     {u'5', u',', kLeft, u'1'},
     "51,",
     false,
     "Edit2",
     "00,0",
     "Edit1Exit(5,)"},
};

void PrintTo(const WidthKeys& row, std::ostream* os) {
    *os << row.name;
}

class WidthKeystrokes : public SizeFields, public ::testing::WithParamInterface<WidthKeys> {};

TEST_P(WidthKeystrokes, FilterAndMoveOn) {
    const WidthKeys& row = GetParam();
    View expected = widthOffered();
    host.clipboard = u"99";
    logExits();
    press(row.keys);
    expected.edit1 = row.edit1;
    expected.edit1On = row.edit1On;
    expected.focus = row.focus;
    expected.selected = row.selected;
    EXPECT_EQ(view(), expected);
    EXPECT_EQ(log.joined(), row.exits);
    EXPECT_TRUE(host.modalsOpened.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, WidthKeystrokes, ::testing::ValuesIn(kWidthKeys), RowName());

// ---------------------------------------------------------------------------
// Keystrokes in the height field, reached by typing the width "12,5".

struct HeightKeys {
    const char* name;
    std::u16string keys;
    std::string edit2;
    bool edit2On;
    std::string focus;
    std::string selected;
    std::string exits;
};

const std::vector<HeightKeys> kHeightKeys = {
    // The field locks itself; no control keeps the focus.
    {"digits_comma_digit", u"40,5", "40,5", false, "-", "", "Edit2Exit(40,)"},
    // The field locks itself and hands the focus to "Рассчитать".
    {"third_digit_without_comma", u"400", "400", false, "Button1", "", "Edit2Exit(40)"},
    {"one_digit_stays", u"8", "8", true, "Edit2", "", ""},
    // Even a dropped key enables "Рассчитать".
    {"letter_is_dropped", u"x", "00,0", true, "Edit2", "00,0", ""},
    {"comma_first_is_dropped", u",", "00,0", true, "Edit2", "00,0", ""},
    {"digit_after_the_decimal_is_dropped", {kEnd, u'5'}, "00,0", true, "Edit2", "", ""},
    {"backspace_then_digit", {kBackspace, u'7'}, "7", true, "Edit2", "", "Edit2Exit()"},
};

void PrintTo(const HeightKeys& row, std::ostream* os) {
    *os << row.name;
}

class HeightKeystrokes : public SizeFields, public ::testing::WithParamInterface<HeightKeys> {};

TEST_P(HeightKeystrokes, FilterLockAndEnableCalculate) {
    const HeightKeys& row = GetParam();
    View expected = widthOffered();
    press(u"12,5");
    expected.edit1On = false;
    expected.edit1 = "12,5";
    expected.focus = "Edit2";
    ASSERT_EQ(view(), expected);
    logExits();
    press(row.keys);
    expected.edit2 = row.edit2;
    expected.edit2On = row.edit2On;
    expected.button1On = true;
    expected.focus = row.focus;
    expected.selected = row.selected;
    EXPECT_EQ(view(), expected);
    EXPECT_EQ(log.joined(), row.exits);
    EXPECT_TRUE(host.modalsOpened.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, HeightKeystrokes, ::testing::ValuesIn(kHeightKeys), RowName());

TEST_F(SizeFields, CalculateAfterAOneDigitHeight_LocksTheHeightFieldFirst) {
    widthOffered();
    press(u"12,5");
    press(u"8");
    logExits();
    log.wrapClick(*f->Button1);
    click(*f->Button1);
    EXPECT_EQ(log.joined(), "Edit2Exit(8) Button1{}");
    EXPECT_FALSE(f->Edit2->enabled());
    EXPECT_TRUE(f->Label8->visible());
}

TEST_F(SizeFields, ClickIntoTheWidth_SelectsItsWholeText) {
    widthOffered();
    press(u"12");
    logExits();
    f->userClick(*f->Edit1, 1); // the press puts the caret between the digits
    EXPECT_EQ(focusName(), "Edit1");
    EXPECT_EQ(selectedText(*f->Edit1), "12");
    EXPECT_EQ(log.joined(), "");
    // The digit replaces the selection, but the filter judged the text before it:
    // two digits without a comma, so the width counts as complete.
    press(u"7");
    EXPECT_EQ(toUtf8(f->Edit1->text()), "7");
    EXPECT_EQ(focusName(), "Edit2");
    EXPECT_EQ(log.joined(), "Edit1Exit(12)");
}

// ---------------------------------------------------------------------------
// When the height field is offered.

TEST_F(SizeFields, WidthToRetype_KeystrokesDoNotOfferHeightUntilTheWidthIsComplete) {
    widthOffered();
    press(u"0,0");
    press(u"5,0");
    answerError(); // the width is zero
    click(*f->Button1);
    ASSERT_EQ(f->II, 1);
    ASSERT_FALSE(f->Edit2->enabled());
    ASSERT_EQ(focusName(), "Edit1");

    for (char16_t k : std::u16string(u"x12,")) {
        press(std::u16string(1, k));
        EXPECT_FALSE(f->Edit2->enabled()) << "after " << static_cast<char>(k);
        EXPECT_EQ(focusName(), "Edit1");
    }
    press(u"5");
    EXPECT_TRUE(f->Edit2->enabled());
    EXPECT_EQ(focusName(), "Edit2");
    EXPECT_EQ(toUtf8(f->Edit1->text()), "12,5");
    EXPECT_EQ(toUtf8(f->Edit2->text()), "5,0");
    EXPECT_EQ(selectedText(*f->Edit2), "5,0");
}

TEST_F(SizeFields, WidthOfferedAgainAfterOversize_AnyKeystrokeOffersTheHeight) {
    widthOffered();
    press(u"50,0"); // wider than the largest engraved plate
    press(u"1,0");
    answerError();
    click(*f->Button1);
    ASSERT_EQ(errorMessages.size(), 1u);
    ASSERT_EQ(f->II, 0);
    ASSERT_FALSE(f->Edit2->enabled());
    ASSERT_EQ(focusName(), "Edit1");

    press(u"x"); // dropped, yet the height field is offered
    EXPECT_TRUE(f->Edit2->enabled());
    EXPECT_EQ(focusName(), "Edit1");
    EXPECT_EQ(toUtf8(f->Edit1->text()), "00,0");
}

struct HeightClick {
    const char* name;
    bool etching;
    std::string enabledBefore;
    std::string enabledAfter;
};

TEST_F(SizeFields, ClickOnHeight_OffersRelatedWorksOnlyUnderEtching) {
    const HeightClick cases[] = {
        {"engraving", false, "17", "17"},
        {"etching", true, "", "14 16 17 18 19"},
    };
    for (const HeightClick& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.etching)
            chooseMagnesiumEtching();
        else
            chooseBrassFoil();
        ASSERT_EQ(focusName(), "Edit1");
        EXPECT_EQ(enabledBoxes(), c.enabledBefore);
        EXPECT_FALSE(f->Button1->enabled());
        click(*f->Edit2);
        EXPECT_EQ(enabledBoxes(), c.enabledAfter);
        EXPECT_TRUE(f->Button1->enabled());
        EXPECT_FALSE(f->Edit1->enabled()) << "the width field locks itself when left";
        EXPECT_EQ(focusName(), "Edit2");
        EXPECT_EQ(selectedText(*f->Edit2), "00,0");
    }
}

TEST_F(SizeFields, HeightReachedByTyping_OffersNothing) {
    chooseMagnesiumEtching();
    press(u"12,5");
    EXPECT_EQ(focusName(), "Edit2");
    EXPECT_EQ(enabledBoxes(), "");
    EXPECT_FALSE(f->Button1->enabled());
}

TEST_F(SizeFields, RelatedWorkClickedBeforeTheHeight_LeavesZeroHeightForTheCheck) {
    chooseMagnesiumEtching();
    press(u"12,5");
    click(*f->Edit2);
    clickBox(kBevelCutting);
    EXPECT_FALSE(f->Edit2->enabled());
    EXPECT_EQ(toUtf8(f->Edit2->text()), "00,0");
    answerError();
    click(*f->Button1);
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form5"});
    EXPECT_TRUE(f->Edit2->enabled());
    EXPECT_EQ(focusName(), "Edit2");
    EXPECT_EQ(box(kBevelCutting).state(), ui::CheckState::Checked);
}

// ---------------------------------------------------------------------------
// An emptied field cannot be left by clicking a box.

TEST_F(SizeFields, LeavingAnEmptiedFieldByClickingABox_IsDiscarded) {
    struct Case {
        const char* name;
        bool height;
        int boxClicked;
    };
    for (const Case c : {Case{"width", false, kDeep}, Case{"height", true, kBevelCutting}}) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.height) {
            chooseMagnesiumEtching();
            press(u"12,5");
            click(*f->Edit2);
        } else {
            chooseBrassFoil();
        }
        ui::Edit& field = c.height ? *f->Edit2 : *f->Edit1;
        press({kBackspace});
        ASSERT_EQ(field.text(), u"");
        const View before = view();

        clickBox(c.boxClicked);

        View expected = before;
        expected.edit1 = c.height ? "12,5" : "00,0";
        expected.edit2 = "00,0";
        expected.selected = "00,0";
        EXPECT_EQ(view(), expected);
        EXPECT_EQ(box(c.boxClicked).state(), ui::CheckState::Grayed);
        EXPECT_TRUE(field.focused());
        EXPECT_EQ(field.selStart(), 0);
        EXPECT_EQ(field.selLength(), 4);
    }
}

} // namespace
} // namespace kliche
