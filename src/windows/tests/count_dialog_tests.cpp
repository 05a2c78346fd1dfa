// The counter-matrix and hole dialogs, answered the way a user answers them: typed
// keys, pasted text, mouse clicks and the keyboard, in dialogs opened by the option
// flow of the order window or directly.

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "testing/test_names.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace kliche {
namespace {

using ui::Key;
using Input = std::function<void(CountDialog&)>;

enum class Kind { CounterMatrix, Hole };

void PrintTo(Kind kind, std::ostream* os) {
    *os << (kind == Kind::CounterMatrix ? "counter-matrix" : "hole");
}

Input keys(std::u16string_view typed) {
    return [typed](CountDialog& d) {
        for (char16_t ch : typed)
            d.userChar(ch);
    };
}

Input paste(std::u16string text) {
    return [text](CountDialog& d) { d.userPaste(text); };
}

const std::u16string kEnterNumber = u"Введите число";

class CountDialogTest : public WindowTest, public ::testing::WithParamInterface<Kind> {
protected:
    unsigned count() const {
        return GetParam() == Kind::CounterMatrix ? session.Kol_KM : session.Kol_Otv;
    }
    void setCount(unsigned n) {
        if (GetParam() == Kind::CounterMatrix)
            session.Kol_KM = static_cast<std::uint16_t>(n);
        else
            session.Kol_Otv = static_cast<std::uint8_t>(n);
    }
    CountDialog* current() const {
        if (GetParam() == Kind::CounterMatrix) return session.Form2;
        return session.Form3;
    }

    void expectDialog(Input script) {
        host.expectModal([script](ui::Form& form) { script(static_cast<CountDialog&>(form)); });
    }
    // Opens the dialog without the order window's flow around it.
    void openDirectly(Input script) {
        expectDialog(std::move(script));
        if (GetParam() == Kind::CounterMatrix)
            openCounterMatrixDialog(session);
        else
            openHoleDialog(session);
    }
    // Opens the dialog the way a user gets to it: Congreve on a brass plate, or hole
    // drilling on an etched magnesium plate once the size fields are offered.
    void openThroughOptions(Input script) {
        if (GetParam() == Kind::CounterMatrix) {
            clickBox(kBrass);
            expectDialog(std::move(script));
            clickBox(kCongreve);
        } else {
            chooseMagnesiumEtching();
            click(*f->Edit2);
            expectDialog(std::move(script));
            clickBox(kHoles);
        }
    }
    // What the user is shown when the field is offered again.
    static void expectOfferedAgain(const CountDialog& d) {
        EXPECT_TRUE(d.Edit1->enabled());
        EXPECT_TRUE(d.Edit1->focused());
        EXPECT_EQ(d.Edit1->text(), u"00");
        EXPECT_EQ(d.Edit1->selStart(), 0);
        EXPECT_EQ(d.Edit1->selLength(), 2);
    }
    void expectEnterNumberShown(std::size_t times) const {
        ASSERT_EQ(host.messages.size(), times);
        for (const auto& m : host.messages) {
            EXPECT_EQ(m.text, kEnterNumber);
            EXPECT_EQ(m.caption, u"Kliche");
            EXPECT_EQ(m.icon, ui::MessageIcon::None);
        }
    }
};

// Something other than 0, so that a stored 0 and a kept count can be told apart.
constexpr unsigned kEarlierCount = 77;

struct AcceptedEntry {
    const char* rule;
    Input input;
    bool endsEntry; // the last keystroke already ended the entry, before "ОК"
    std::u16string shown;
    unsigned count;
};

TEST_P(CountDialogTest, accepted_entry_is_stored_and_ok_closes) {
    const AcceptedEntry rows[] = {
        {"ok_at_once_stores_the_zeros", keys(u""), false, u"00", 0},
        {"one_digit_then_ok", keys(u"3"), false, u"3", 3},
        {"second_digit_ends_the_entry", keys(u"35"), true, u"35", 35},
        {"letter_is_dropped", keys(u"a3"), false, u"3", 3},
        {"letter_at_caret_one_ends_the_entry", keys(u"3a"), true, u"3", 3},
        // Only a keystroke at caret 1 ends the entry; at the end the field stays open.
        {"backspace_at_the_end_leaves_the_field_open",
         [](CountDialog& d) {
             d.userKey(Key::End);
             d.userChar(u'\b');
         },
         false, u"0", 0},
        {"limit_refuses_digit_between_the_zeros",
         [](CountDialog& d) {
             d.userKey(Key::Home);
             d.userKey(Key::Right);
             d.userChar(u'7');
         },
         true, u"00", 0},
        {"pasted_leading_blank", paste(u" 7"), false, u" 7", 7},
        {"pasted_hexadecimal", paste(u"$F"), false, u"$F", 15},
        {"pasted_leading_zero", paste(u"07"), false, u"07", 7},
        {"paste_is_cut_to_two_characters", paste(u"123"), false, u"12", 12},
        // A copied spreadsheet cell: the paste stops at its line break.
        {"pasted_cell_with_newline", paste(u"7\n"), false, u"7", 7},
        {"pasted_cell_with_crlf", paste(u"12\r\n"), false, u"12", 12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        setCount(kEarlierCount);
        host.messages.clear();
        bool closedByOk = false;
        openDirectly([&](CountDialog& d) {
            row.input(d);
            EXPECT_EQ(d.Edit1->enabled(), !row.endsEntry);
            EXPECT_EQ(count(), row.endsEntry ? row.count : kEarlierCount);
            d.userClick(*d.Button1);
            closedByOk = !d.isModal();
        });
        EXPECT_TRUE(closedByOk);
        EXPECT_EQ(count(), row.count);
        EXPECT_EQ(current()->Edit1->text(), row.shown);
        EXPECT_FALSE(current()->Edit1->enabled());
        EXPECT_TRUE(host.messages.empty());
    }
}

struct RejectedEntry {
    const char* rule;
    Input input;
    bool failsAtKeystroke; // else the failure comes with the press on "ОК"
};

TEST_P(CountDialogTest, rejected_entry_is_offered_again_and_keeps_the_count) {
    const RejectedEntry rows[] = {
        {"backspace_after_one_digit_ends_the_entry_empty", keys(u"3\b"), true},
        {"backspace_on_the_selected_zeros_empties_the_field", keys(u"\b"), false},
        {"pasted_letters", paste(u"ab"), false},
        {"pasted_lone_prefix", paste(u"$"), false},
        // A negative count would wrap round to thousands of counter-matrices or
        // hundreds of holes.
        {"pasted_negative_number", paste(u"-5"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        setCount(kEarlierCount);
        host.messages.clear();
        openDirectly([&](CountDialog& d) {
            row.input(d);
            if (!row.failsAtKeystroke) {
                EXPECT_TRUE(host.messages.empty());
                d.userClick(*d.Button1); // the failing conversion drops this press
                EXPECT_TRUE(d.isModal());
            }
            expectEnterNumberShown(1);
            expectOfferedAgain(d);
            EXPECT_EQ(count(), kEarlierCount);
            d.userClick(*d.Button1);
            EXPECT_FALSE(d.isModal());
        });
        EXPECT_EQ(count(), 0u);
        expectEnterNumberShown(1);
    }
}

TEST_P(CountDialogTest, keyboard_has_no_default_or_cancel_button) {
    setCount(kEarlierCount);
    openDirectly([&](CountDialog& d) {
        // In the field, Enter and Esc are characters the filter drops.
        d.userKey(Key::Enter);
        d.userKey(Key::Escape);
        EXPECT_TRUE(d.isModal());
        EXPECT_TRUE(d.Edit1->enabled());
        EXPECT_EQ(d.Edit1->text(), u"00");

        keys(u"35")(d);
        EXPECT_EQ(d.focused(), nullptr); // the ended field leaves the focus on the window
        d.userKey(Key::Enter);
        EXPECT_TRUE(d.isModal());

        d.userKey(Key::Tab);
        EXPECT_EQ(d.focused(), d.Button1);
        d.userKey(Key::Escape);
        EXPECT_TRUE(d.isModal());
        d.userKey(Key::Enter);
        EXPECT_FALSE(d.isModal());
    });
    EXPECT_EQ(count(), 35u);
}

TEST_P(CountDialogTest, tab_from_the_field_stores_the_count_before_ok) {
    setCount(kEarlierCount);
    openDirectly([&](CountDialog& d) {
        keys(u"4")(d);
        d.userKey(Key::Tab);
        EXPECT_EQ(count(), 4u);
        EXPECT_FALSE(d.Edit1->enabled());
        d.userChar(u' '); // space presses the focused button
        EXPECT_FALSE(d.isModal());
    });
    EXPECT_EQ(count(), 4u);
}

TEST_P(CountDialogTest, every_opening_is_a_new_instance_in_its_design_state) {
    std::vector<CountDialog*> opened;
    for (int i = 0; i < 2; ++i) {
        const int formsBefore = app.formCount();
        openDirectly([&](CountDialog& d) {
            opened.push_back(&d);
            EXPECT_EQ(current(), &d);
            EXPECT_EQ(d.color(), kDialogColor);
            EXPECT_EQ(d.borderStyle(), ui::BorderStyle::None);
            EXPECT_TRUE(d.centredOnMainForm());
            EXPECT_EQ(d.Button1->caption(), u"\u041E\u041A"); // Cyrillic О and К
            expectOfferedAgain(d); // the open state looks like the offered-again one
            keys(u"12")(d);
            d.userClick(*d.Button1);
        });
        EXPECT_EQ(app.formCount(), formsBefore + 1);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_FALSE(opened[0]->visible());
    EXPECT_EQ(opened[0]->Edit1->text(), u"12"); // the closed instance is kept as it was
}

TEST_P(CountDialogTest, reopening_after_reset_shows_zeros_and_keeps_the_count_until_converted) {
    CountDialog* first = nullptr;
    openThroughOptions([&](CountDialog& d) {
        first = &d;
        keys(u"35")(d);
        d.userClick(*d.Button1);
    });
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(count(), 35u);

    reset();
    EXPECT_EQ(count(), 35u);
    bool opened = false;
    openThroughOptions([&](CountDialog& d) {
        opened = true;
        EXPECT_NE(&d, first);
        EXPECT_EQ(d.color(), kDialogColor);
        expectOfferedAgain(d);
        keys(u"4")(d);
        EXPECT_EQ(count(), 35u);
        d.userClick(*d.Button1);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(count(), 4u);
    EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, CountDialogTest,
                         ::testing::Values(Kind::CounterMatrix, Kind::Hole), RowName());

// Rules of one dialog only.
using CounterMatrixDialog = WindowTest;
using HoleDialog = WindowTest;

TEST_F(CounterMatrixDialog, click_into_field_only_places_the_caret) {
    clickBox(kBrass);
    host.expectModal([](ui::Form& form) {
        auto& d = static_cast<TForm2&>(form);
        d.userClick(*d.Edit1, 1);
        EXPECT_EQ(d.Edit1->text(), u"00");
        EXPECT_EQ(d.Edit1->caret(), 1);
        EXPECT_EQ(d.Edit1->selLength(), 0);
        d.userChar(u'5'); // no room for it, and at caret 1 it ends the entry
        EXPECT_FALSE(d.Edit1->enabled());
        EXPECT_EQ(d.Edit1->text(), u"00");
        d.userClick(*d.Button1);
    });
    session.Kol_KM = kEarlierCount;
    clickBox(kCongreve);
    EXPECT_EQ(session.Kol_KM, 0u);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(HoleDialog, click_clears_the_field_so_the_first_ok_fails) {
    chooseMagnesiumEtching();
    click(*f->Edit2);
    session.Kol_Otv = kEarlierCount;
    host.expectModal([this](ui::Form& form) {
        auto& d = static_cast<TForm3&>(form);
        d.userClick(*d.Edit1, 1);
        EXPECT_EQ(d.Edit1->text(), u"");
        EXPECT_EQ(d.Edit1->caret(), 0);
        d.userClick(*d.Button1);
        EXPECT_TRUE(d.isModal());
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, kEnterNumber);
        EXPECT_EQ(d.Edit1->text(), u"00");
        EXPECT_TRUE(d.Edit1->focused());
        EXPECT_EQ(session.Kol_Otv, kEarlierCount);
        d.userClick(*d.Button1);
        EXPECT_FALSE(d.isModal());
    });
    clickBox(kHoles);
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form3"});
    EXPECT_EQ(session.Kol_Otv, 0u);
    EXPECT_EQ(host.messages.size(), 1u);
}

// The eight thickness boxes, each as "name:state:enabled".
std::string thicknessBoxes(const TForm1& f) {
    std::string out;
    for (const int n : {k7mm, k4mm, k3mm, k2mm, k6_35mm, k5mm, k1_75mm, k1mm}) {
        const ui::CheckBox* b = &f.optionBox(n);
        const char* state = b->state() == ui::CheckState::Checked     ? "checked"
                            : b->state() == ui::CheckState::Unchecked ? "unchecked"
                                                                      : "grayed";
        out += b->name() + ":" + state + (b->enabled() ? ":on " : ":off ");
    }
    return out;
}

std::string withAllEnabled(std::string boxes) {
    for (std::size_t at; (at = boxes.find(":off")) != std::string::npos;)
        boxes.replace(at, 4, ":on");
    return boxes;
}

TEST_F(CounterMatrixDialog, ok_offers_the_thickness_boxes_only_under_etching) {
    struct Row {
        const char* rule;
        std::vector<int> boxesBefore; // clicked before "Конгрев"
        bool offers;
    };
    const Row rows[] = {
        {"etched_magnesium_offers_all_eight", {kMagnesium, kEtching}, true},
        {"engraved_magnesium_leaves_them", {kMagnesium, kEngraving}, false},
        {"brass_leaves_them", {kBrass}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        reset();
        host.messages.clear();
        for (int n : row.boxesBefore)
            clickBox(n);
        const std::string before = thicknessBoxes(*f);
        if (row.offers) {
            ASSERT_NE(before, withAllEnabled(before));
        }
        host.expectModal([&](ui::Form& form) {
            auto& d = static_cast<TForm2&>(form);
            // A press whose conversion fails is no click: nothing is offered yet.
            d.userPaste(u"ab");
            d.userClick(*d.Button1);
            EXPECT_TRUE(d.isModal());
            EXPECT_EQ(thicknessBoxes(*f), before);
            d.userClick(*d.Button1);
        });
        clickBox(kCongreve);
        EXPECT_EQ(thicknessBoxes(*f), row.offers ? withAllEnabled(before) : before);
        EXPECT_EQ(host.messages.size(), 1u);
    }
}

} // namespace
} // namespace kliche
