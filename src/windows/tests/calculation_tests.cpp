// "Рассчитать": the size checks that send the user back to a size field, and the
// priced result with the lock-out of the remaining options.

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "testing/test_names.h"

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

// The first number of the largest engraved plate is an empty text.
class CalculationWithUnreadableLimit : public CalculationTest {
protected:
    CalculationWithUnreadableLimit() { prices.SS = u""; }
};

TEST_F(CalculationWithUnreadableLimit, unreadable_limit_is_reported_and_calculate_stays_enabled) {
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

// A user whose decimal separator is the period, with limits the workbook wrote so.
class CalculationOnAPeriodSystem : public CalculationTest {
protected:
    CalculationOnAPeriodSystem() {
        prices.SS = u"30.5";
        prices.SSS = u"40.5";
        session.decimalSeparator = u'.';
    }
};

TEST_F(CalculationOnAPeriodSystem, limits_are_read_with_the_users_decimal_separator) {
    chooseBrassFoil();
    typeSizesAndCalculate(u"30,5", u"40,5");
    EXPECT_TRUE(f->Label8->visible()) << "typed sizes keep the comma, limits use the locale";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CalculationTest, lock_out_disables_exactly_the_sixteen_later_boxes) {
    for (int n = 1; n <= kOptionBoxCount; ++n) {
        box(n).setEnabled(true);
    }
    std::vector<int> handlersRun;
    for (int n = 1; n <= kOptionBoxCount; ++n)
        box(n).onClick = [&handlersRun, n] { handlersRun.push_back(n); };
    box(kEngraving).setState(ui::CheckState::Checked);
    box(kBrass).setState(ui::CheckState::Checked);
    handlersRun.clear();
    f->Shir = 5;
    f->Vis = 4;
    f->CalculatePrice();
    // The material, method and plate type boxes are numbered before the thickness group.
    for (int n = kBrass; n <= kBlind; ++n)
        EXPECT_TRUE(box(n).enabled()) << n;
    for (int n = k7mm; n <= kOptionBoxCount; ++n)
        EXPECT_FALSE(box(n).enabled()) << n;
    EXPECT_TRUE(handlersRun.empty());
    EXPECT_EQ(checkedBoxes(), "1 3");
    EXPECT_TRUE(f->Label7->visible());
    EXPECT_TRUE(f->Label8->visible());
    EXPECT_FALSE(f->Button1->enabled());
    EXPECT_EQ(f->component(13).name(), "Label3");
}

// What the price reads from the window: each checked box as its own option; grayed and
// unchecked boxes, and "Тиснение", "Блинт" and "Пленка", as no option at all.
TEST_F(CalculationTest, each_checked_box_reaches_the_price_as_its_own_option) {
    struct Row {
        int box;
        bool CostOrder::*option; // nullptr: the box changes no price
    };
    const Row rows[] = {
        {kBrass, &CostOrder::brass},
        {kMagnesium, &CostOrder::magnesium},
        {kEngraving, &CostOrder::engraving},
        {kEtching, &CostOrder::etching},
        {kCongreve, &CostOrder::congreve},
        {kFoil, nullptr},
        {kBlind, nullptr},
        {k7mm, &CostOrder::thickness7},
        {k4mm, &CostOrder::thickness4},
        {k3mm, &CostOrder::thickness3},
        {k2mm, &CostOrder::thickness2},
        {kFile, &CostOrder::file},
        {kFilm, nullptr},
        {kBevelCutting, &CostOrder::bevelCutting},
        {kMilling, &CostOrder::milling},
        {kHoles, &CostOrder::holes},
        {kDeep, &CostOrder::deep},
        {kUrgentWeekdays, &CostOrder::urgentWeekdays},
        {kUrgentDaysOff, &CostOrder::urgentDaysOff},
        {k6_35mm, &CostOrder::thickness6_35},
        {k5mm, &CostOrder::thickness5},
        {k1_75mm, &CostOrder::thickness1_75},
        {k1mm, &CostOrder::thickness1},
    };
    // The boxes of the options the order holds, by this table.
    auto chosen = [&rows](const CostOrder& order) {
        std::string out;
        for (const Row& r : rows)
            if (r.option && order.*r.option)
                out += (out.empty() ? "" : " ") + std::to_string(r.box);
        return out;
    };
    // Each box is ticked alone, without the handlers that would tick others with it.
    for (int n = 1; n <= kOptionBoxCount; ++n)
        box(n).onClick = [] {};
    EXPECT_EQ(chosen(f->costOrder()), "");
    box(kMagnesium).setState(ui::CheckState::Unchecked);
    EXPECT_EQ(chosen(f->costOrder()), "");
    for (const Row& row : rows) {
        SCOPED_TRACE("CheckBox" + std::to_string(row.box));
        box(row.box).setState(ui::CheckState::Checked);
        EXPECT_EQ(chosen(f->costOrder()), row.option ? std::to_string(row.box) : "");
        box(row.box).setState(ui::CheckState::Grayed);
    }

    // The sizes the last calculation read and the counts of the dialogs go with it.
    f->Shir = 12.5L;
    f->Vis = 8;
    session.Kol_KM = 3;
    session.Kol_Otv = 7;
    const CostOrder order = f->costOrder();
    EXPECT_EQ(order.Shir, 12.5L);
    EXPECT_EQ(order.Vis, 8);
    EXPECT_EQ(order.Kol_KM, 3);
    EXPECT_EQ(order.Kol_Otv, 7);
}

TEST_F(CalculationTest, result_counts_and_tariff_land_in_the_order_state) {
    // Brass Congreve with 2 counter-matrices, 5 × 4 cm: plate 30 cm² × 20 = 600 → 900,
    // counter-matrices 2 × 30 × 3 = 180 → 800; the file adds nothing under engraving.
    session.Kol_Otv = 9;
    clickBox(kBrass);
    answerCount(u"2");
    clickBox(kCongreve);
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
    clickBox(kBrass);
    answerCount(u"2");
    clickBox(kCongreve);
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

// ---- Large amounts ---------------------------------------------------------------

struct LargeAmount {
    const char* name;
    long double Zena_L, Zena_L_min;
    std::u16string width, height;
    std::u16string label;
};

void PrintTo(const LargeAmount& row, std::ostream* os) {
    *os << row.name;
}

// A brass plate priced from a rate or from a minimum charge far beyond any real price.
class LargeAmountTest : public WindowTest, public ::testing::WithParamInterface<LargeAmount> {
protected:
    void SetUp() override {
        prices.Zena_L = GetParam().Zena_L;
        prices.Zena_L_min = GetParam().Zena_L_min;
        start(pricesInMemory(prices));
    }
};

// Every amount is shown in plain fixed notation, to at most 15 significant digits.
TEST_P(LargeAmountTest, is_shown_in_fixed_notation) {
    const LargeAmount& row = GetParam();
    chooseBrassFoil();
    type(row.width);
    type(row.height);
    click(*f->Button1);
    EXPECT_EQ(toUtf8(f->Label8->caption()), toUtf8(row.label));
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, LargeAmountTest,
    ::testing::Values(
        // 31 × 41 = 1271 cm² with the margins.
        LargeAmount{"rate of 1e12 per cm2", 1e12L, 900, u"30,0", u"40,0", u"1271000000000000 руб."},
        LargeAmount{"minimum just below 1e15 rounds down", 20, 999999999999999.4L, u"5,0", u"4,0",
                    u"999999999999999 руб."},
        LargeAmount{"minimum just below 1e15 rounds up to it", 20, 999999999999999.5L, u"5,0",
                    u"4,0", u"1000000000000000 руб."},
        LargeAmount{"minimum of 1e15", 20, 1e15L, u"5,0", u"4,0", u"1000000000000000 руб."},
        LargeAmount{"minimum of 1e20", 20, 1e20L, u"5,0", u"4,0", u"100000000000000000000 руб."},
        LargeAmount{"minimum with kopecks below 1e15", 20, 123456789012.34L, u"5,0", u"4,0",
                    u"123456789012,34 руб."}),
    RowName());

} // namespace
} // namespace kliche
