// "Рассчитать": the size checks that send the user back to a size field, and the
// priced result with the lock-out of the remaining options.

#include "window_fixture.h"

#include "convert.h"

namespace kliche {
namespace {

const std::u16string kZero = u"Ноль - не размер клише!!!";
const std::u16string kTooLarge = u"Превышен максимальный\n\r          размер клише!!!";

class CalculationTest : public WindowTest {
protected:
    // Types both sizes the way a user does (each complete with its decimal, so the
    // filters move on by themselves) and presses "Рассчитать".
    void typeSizesAndCalculate(const std::u16string& width, const std::u16string& height) {
        type(width);
        type(height);
        click(*f->Button1);
    }
    void chooseMethod(bool etching) {
        if (etching)
            chooseMagnesiumEtching();
        else
            chooseBrassFoil();
    }
};

TEST_F(CalculationTest, zero_sizes_send_the_user_back_to_the_right_field) {
    struct Row {
        std::u16string width, height;
        std::uint8_t iiBefore, iiAfter;
        const char* focus;
        bool edit1Reset, edit2Reset;
    };
    const Row rows[] = {
        {u"5,0", u"00,0", 7, 7, "Edit2", false, true},
        {u"00,0", u"5,0", 7, 1, "Edit1", true, false},
        {u"00,0", u"00,0", 7, 0, "Edit1", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(toUtf8(r.width) + " x " + toUtf8(r.height));
        reset();
        host.modalsOpened.clear();
        errorMessages.clear();
        f->II = r.iiBefore;
        chooseBrassFoil();
        answerError();
        typeSizesAndCalculate(r.width, r.height);
        EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form5"});
        EXPECT_EQ(errorMessages, std::vector<std::u16string>{kZero});
        EXPECT_EQ(f->II, r.iiAfter);
        EXPECT_EQ(focusName(), r.focus);
        EXPECT_FALSE(f->Button1->enabled());
        EXPECT_FALSE(f->Label8->visible());
        if (r.edit1Reset) {
            EXPECT_TRUE(f->Edit1->enabled());
            EXPECT_EQ(f->Edit1->text(), u"00,0");
        } else {
            EXPECT_EQ(f->Edit1->text(), r.width);
        }
        if (r.edit2Reset)
            EXPECT_EQ(f->Edit2->text(), u"00,0");
        else
            EXPECT_EQ(f->Edit2->text(), r.height);
        // The field to type again has its whole text selected.
        auto* focused = static_cast<ui::Edit*>(f->focused());
        EXPECT_EQ(focused->selStart(), 0);
        EXPECT_EQ(focused->selLength(), 4);
    }
}

TEST_F(CalculationTest, each_method_is_checked_against_its_own_largest_plate) {
    // Engraving 30 × 40, etching 40 × 60 (the test prices).
    struct Row {
        bool etching;
        std::u16string width, height;
        bool accepted;
    };
    const Row rows[] = {
        {false, u"30,0", u"40,0", true},  {false, u"40,0", u"30,0", true},
        {false, u"25,0", u"35,0", true},  {false, u"35,0", u"35,0", false},
        {false, u"45,0", u"10,0", false}, {false, u"40,0", u"10,0", true},
        {false, u"40,1", u"10,0", false}, {false, u"30,1", u"25,0", true},
        {false, u"30,1", u"30,1", false}, {true, u"40,0", u"60,0", true},
        {true, u"60,0", u"40,0", true},   {true, u"45,0", u"45,0", false},
        {true, u"60,1", u"10,0", false},  {true, u"35,0", u"35,0", true},
    };
    // Alternate the methods so that every order follows one of the other method.
    for (const bool firstEtching : {false, true}) {
        for (const auto& r : rows) {
            if (r.etching == firstEtching) continue;
            SCOPED_TRACE(std::string(r.etching ? "etching " : "engraving ") + toUtf8(r.width) +
                         " x " + toUtf8(r.height));
            reset();
            errorMessages.clear();
            chooseMethod(!r.etching);
            typeSizesAndCalculate(u"10,0", u"10,0");
            ASSERT_TRUE(f->Label8->visible()) << "the order of the other method is priced";
            reset();
            chooseMethod(r.etching);
            if (!r.accepted) answerError();
            const std::uint8_t ii = f->II;
            typeSizesAndCalculate(r.width, r.height);
            EXPECT_EQ(f->Label8->visible(), r.accepted);
            EXPECT_FALSE(f->Button1->enabled());
            if (!r.accepted) {
                EXPECT_EQ(errorMessages, std::vector<std::u16string>{kTooLarge});
                EXPECT_EQ(kTooLarge.size(), 48u);
                EXPECT_EQ(focusName(), "Edit1");
                EXPECT_EQ(f->Edit1->text(), u"00,0");
                EXPECT_EQ(f->Edit2->text(), u"00,0");
                EXPECT_FALSE(f->Edit2->enabled()) << "its enabled state is left as it was";
                EXPECT_EQ(f->Edit2->selLength(), 4);
                EXPECT_EQ(f->II, ii);
            }
        }
    }
}

TEST_F(CalculationTest, unreadable_limit_is_reported_and_calculate_stays_enabled) {
    prices.SS = u"";
    start();
    chooseBrassFoil();
    typeSizesAndCalculate(u"12,0", u"8,0");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"'' is not a valid floating point value.");
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Error);
    EXPECT_TRUE(f->Button1->enabled());
    EXPECT_FALSE(f->Label8->visible());
    EXPECT_EQ(f->Vis, 8.0L);
    EXPECT_EQ(f->Shir, 12.0L);
    EXPECT_TRUE(host.modalsOpened.empty());
}

TEST_F(CalculationTest, limits_are_read_with_the_users_decimal_separator) {
    prices.SS = u"30.5";
    prices.SSS = u"40.5";
    session.decimalSeparator = u'.';
    start();
    chooseBrassFoil();
    typeSizesAndCalculate(u"30,5", u"40,5");
    EXPECT_TRUE(f->Label8->visible()) << "typed sizes keep the comma, limits use the locale";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CalculationTest, lock_out_disables_exactly_the_sixteen_later_boxes) {
    for (int n = 1; n <= 23; ++n) {
        box(n).setEnabled(true);
    }
    std::vector<int> handlersRun;
    for (int n = 1; n <= 23; ++n)
        box(n).onClick = [&handlersRun, n] { handlersRun.push_back(n); };
    box(3).setState(ui::CheckState::Checked);
    box(1).setState(ui::CheckState::Checked);
    handlersRun.clear();
    f->Shir = 5;
    f->Vis = 4;
    f->CalculatePrice();
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(box(n).enabled()) << n;
    for (int n = 8; n <= 23; ++n)
        EXPECT_FALSE(box(n).enabled()) << n;
    EXPECT_TRUE(handlersRun.empty());
    EXPECT_EQ(checkedBoxes(), "1 3");
    EXPECT_TRUE(f->Label7->visible());
    EXPECT_TRUE(f->Label8->visible());
    EXPECT_FALSE(f->Button1->enabled());
    EXPECT_EQ(f->component(13).name(), "Label3");
}

TEST_F(CalculationTest, result_counts_and_tariff_land_in_the_order_state) {
    // Brass Congreve with 2 counter-matrices, 5 × 4 cm: plate 30 cm² × 20 = 600 → 900,
    // counter-matrices 2 × 30 × 3 = 180 → 800; the file adds nothing under engraving.
    session.Kol_Otv = 9;
    clickBox(1);
    answerCount(u"2");
    clickBox(5);
    EXPECT_EQ(session.Kol_KM, 2);
    typeSizesAndCalculate(u"5,0", u"4,0");
    EXPECT_EQ(f->Label8->caption(), u"1700 руб.");
    EXPECT_EQ(f->Zena, 20);
    EXPECT_EQ(f->Zena_min, 900);
    EXPECT_EQ(f->Zena_pl, 1700);
    EXPECT_EQ(session.Kol_KM, 2);
    EXPECT_EQ(session.Kol_Otv, 0) << "no hole drilling: the count is cleared";
    EXPECT_EQ(f->FVivod, 0) << "no file charge under engraving";
}

TEST_F(CalculationTest, second_order_after_reset_keeps_prices_and_counts) {
    clickBox(1);
    answerCount(u"2");
    clickBox(5);
    typeSizesAndCalculate(u"5,0", u"4,0");
    const std::u16string first = f->Label8->caption();
    reset();
    EXPECT_EQ(session.Kol_KM, 2);
    chooseBrassFoil();
    typeSizesAndCalculate(u"5,0", u"4,0");
    EXPECT_EQ(first, u"1700 руб.");
    EXPECT_EQ(f->Label8->caption(), u"900 руб.");
    EXPECT_EQ(session.Kol_KM, 0);
}

} // namespace
} // namespace kliche
