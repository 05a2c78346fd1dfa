// Places where the calculator deliberately does better than the letter of its
// rules, each pinned by an input that the letter of the rules gets wrong.

#include "windows/tests/window_fixture.h"

namespace kliche {
namespace {

using MendedFaults = WindowTest;

// A user whose decimal separator is the period.
class MendedFaultsOnAPeriodSystem : public WindowTest {
protected:
    MendedFaultsOnAPeriodSystem() {
        session.decimalSeparator = u'.';
        prices.Zena_L = 20.5L;
    }
};

// A pasted size with blanks converts, the filter moves the user on before the next
// digit lands, and the field is locked holding " 1 3". Reset must still leave both
// size fields disabled.
TEST_F(MendedFaults, reset_leaves_the_size_fields_locked_after_a_pasted_size) {
    clickBox(kMagnesium);
    clickBox(kEngraving);
    clickBox(kBlind);
    ASSERT_EQ(focusName(), "Edit1");
    f->userPaste(u" 1 ");
    type(u"3");
    ASSERT_EQ(f->Edit1->text(), u" 1 3");
    ASSERT_FALSE(f->Edit1->enabled());
    reset();
    EXPECT_FALSE(f->Edit1->enabled());
    EXPECT_FALSE(f->Edit2->enabled());
    EXPECT_EQ(f->Edit1->text(), u"00,0");
    EXPECT_EQ(focusName(), "-");
    EXPECT_EQ(enabledBoxes(), "1 2");
}

// A number copied from a spreadsheet cell arrives with its line break. The size
// fields paste it up to the break, so the exit handlers accept the number instead
// of throwing the field back to "00,0".
TEST_F(MendedFaults, a_copied_spreadsheet_cell_pastes_as_its_number_into_the_size_fields) {
    const struct {
        const char* name;
        std::u16string clipboard, number;
    } rows[] = {
        {"12 newline", u"12\n", u"12"}, {"12 crlf", u"12\r\n", u"12"}, {"7 newline", u"7\n", u"7"}};
    for (const auto& [name, clipboard, number] : rows) {
        SCOPED_TRACE(name);
        reset();
        chooseBrassFoil();
        ASSERT_EQ(focusName(), "Edit1");
        f->userPaste(clipboard);
        click(*f->Edit2); // leaving the width runs its exit handler
        EXPECT_EQ(f->Edit1->text(), number);
        EXPECT_FALSE(f->Edit1->enabled());
        ASSERT_EQ(focusName(), "Edit2");
        f->userPaste(clipboard);
        click(*f->Button1);
        EXPECT_EQ(f->Edit2->text(), number);
        EXPECT_FALSE(f->Edit2->enabled());
        EXPECT_TRUE(f->Label8->visible()); // priced
        EXPECT_TRUE(host.messages.empty());
    }
}

// Sizes are typed with a comma (the filter turns a period into one), so they are
// read with the comma whatever the user's decimal separator; the result and the
// workbook's limits still use the user's separator.
TEST_F(MendedFaultsOnAPeriodSystem, typed_sizes_use_the_comma_on_a_period_system) {
    chooseBrassFoil();
    type(u"12.5"); // entered as 12,5
    type(u"8,0");
    EXPECT_EQ(f->Edit1->text(), u"12,5");
    EXPECT_EQ(f->Edit1->enabled(), false) << "the exit handler accepted 12,";
    click(*f->Button1);
    EXPECT_TRUE(host.messages.empty());
    // 13,5 × 9 = 121,5 cm² at 20,5 = 2490,75
    EXPECT_EQ(f->Label8->caption(), u"2490.75 руб.");
}

} // namespace
} // namespace kliche
