// The price item by item in the order window: the result label's hint, and the quotes
// copied from the label's context menu (the customer's also with Ctrl+C), printed or saved;
// all go with the price.

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "cost/quote.h"
#include "prices/price_loader.h"
#include "testing/test_names.h"

namespace kliche {
namespace {

// Code 3 is the control character that Ctrl+C yields as character input. The tests send it through
// type(), so what happens to it depends on where the focus is.
constexpr char16_t kCtrlC = 0x03;

// Orders are entered by clicks and typed characters, so each step depends on the focus and the
// enabled boxes left by the step before. Reordering the lines of an order helper can send text to
// another field. The order helpers end with calculate(), so a test starts from a priced window.
class QuoteWindowTest : public WindowTest {
protected:
    void calculate() { click(*f->Button1); }

    // The customer's quote as the user gets it: from the label's menu, then with Ctrl+C;
    // both must put the same text on the clipboard.
    std::u16string copied() {
        // Emptied before each of the two ways, so that a way that copies nothing leaves an empty
        // string instead of passing on the earlier text. If both copied nothing they would still
        // compare equal here; the caller's comparison with the expected quote catches that.
        host.clipboard.clear();
        // The two entries are the two copies. A test that gives the session print or PDF callbacks
        // gets four entries and would fail here, so such tests pick menu entries themselves.
        EXPECT_EQ(f->Label8->popupMenu.size(), 2u) << "no printing in this session";
        // An EXPECT does not stop the function, so the size is tested again before the entry is
        // indexed.
        if (f->Label8->popupMenu.size() >= 1) {
            EXPECT_EQ(f->Label8->popupMenu[0].caption, u"Копировать расчет");
        }
        f->userPopupMenu(*f->Label8, 0);
        const std::u16string fromMenu = host.clipboard;
        host.clipboard.clear();
        // Sent with no click first: it copies because no size field has the focus after a
        // calculation. A focused size field would swallow the character.
        type(std::u16string(1, kCtrlC));
        EXPECT_EQ(host.clipboard, fromMenu) << "Ctrl+C copies what the menu copies";
        return fromMenu;
    }

    // The shop's quote with the derivation, from the label's second entry.
    std::u16string copiedDetailed() {
        host.clipboard.clear();
        // GoogleTest's ASSERT macros return without a value and so cannot be used in a function
        // that returns a string. The failure is recorded by hand and the empty result keeps entry
        // 1 from being indexed.
        if (f->Label8->popupMenu.size() < 2) {
            ADD_FAILURE() << "no second entry in the label's menu";
            return {};
        }
        EXPECT_EQ(f->Label8->popupMenu[1].caption, u"Копировать расчет с выкладками");
        f->userPopupMenu(*f->Label8, 1);
        return host.clipboard;
    }

    // 3756 руб. with the test prices: magnesium, etching, foil stamping, 4 mm, file, 10 × 15 cm,
    // bevel cutting, shelf milling, 3 holes, urgent on weekdays.
    void orderEtchedFoil() {
        // The first size is typed without a click, so the focus must already be in Edit1 when this
        // returns; the height then needs the click on Edit2.
        chooseMagnesiumEtching(k4mm);
        type(u"10,0");
        click(*f->Edit2);
        type(u"15,0");
        clickBox(kBevelCutting);
        clickBox(kMilling);
        // The answer has to be ready before the box is ticked, because the count dialog opens and
        // is answered within that click.
        answerCount(u"3");
        clickBox(kHoles);
        clickBox(kUrgentWeekdays);
        calculate();
    }

    // 1700 руб.: brass Congreve, 5 × 4 cm, 2 counter-matrices.
    void orderBrassCongreve() {
        // Only the material and the plate type are clicked. The engraving, the 7 mm plate and the
        // file that the quote lists are filled in by the window.
        clickBox(kBrass);
        answerCount(u"2");
        clickBox(kCongreve);
        type(u"5,0");
        // No click on Edit2 here, unlike in the etched orders: in this flow the height field has
        // the focus once the width is typed.
        type(u"4,0");
        calculate();
    }

    // Magnesium blind etched at 3 mm from film, 5,5 × 4 cm, deep, urgent on days off: raised
    // to the plate's minimum charge.
    void orderMinimumCharge() {
        clickBox(kMagnesium);
        clickBox(kEtching);
        clickBox(kBlind);
        clickBox(k3mm);
        clickBox(kFilm);
        type(u"5,5");
        click(*f->Edit2);
        type(u"4,0");
        clickBox(kDeep);
        clickBox(kUrgentDaysOff);
        calculate();
    }
};

TEST_F(QuoteWindowTest, etched_foil_plate_shows_each_term_in_summing_order_and_copies_it) {
    orderEtchedFoil();
    ASSERT_EQ(f->Label8->caption(), u"3756 руб.");
    // The plate is charged with 1 cm added to each side: 10 × 15 becomes 11 × 16 = 176 cm², and
    // the 54 cm of edge is 2 × (11 + 16). The urgency surcharge is taken from the plate's 2112
    // alone, not from the running sum. The terms add up as 2112 + 150 + 270 + 1056 + 60 + 108 =
    // 3756.
    const std::u16string buildUp =
        u"Клише: 11 × 16 = 176 см² × 12 руб. = 2112 руб. (площадь от 101 до 501 см², минимум "
        u"1500 руб.)\n"
        u"Вывод файла: 1 лист A4 × 150 руб. = 150 руб.\n"
        u"Резка фасок: 54 см × 5 руб. = 270 руб.\n"
        u"Срочно (будни): 50 % от 2112 руб. = 1056 руб.\n"
        u"Сверление отверстий: 3 × 20 руб. = 60 руб.\n"
        u"Фрезерование полок: 54 см × 0,5 × 4 руб. = 108 руб.\n"
        u"Итого: 3756 руб.";
    EXPECT_EQ(f->Label8->hint(), buildUp);
    // The options follow a different order from the sums below them: milling stands before the
    // holes in the list of works but after them in the build-up. The hint text closes the copy
    // unchanged, with one newline added.
    EXPECT_EQ(copiedDetailed(),
              u"Расчет стоимости клише от " + todayText() +
                  u"\n"
                  u"Материал клише: Магний\n"
                  u"Метод изготовления: Травление\n"
                  u"Тип клише: Тиснение\n"
                  u"Толщина пластины: 4 мм\n"
                  u"Исходное изображение: Файл\n"
                  u"Сопутствующие работы: Резка фасок, Фрезерование полок по "
                  u"периметру, Сверление отверстий\n"
                  u"Сопутствующие услуги: Срочный заказ менее чем за одну рабочую "
                  u"смену в будние дни\n"
                  u"Размер клише: 10,0 × 15,0 см, с технологическим припуском 11 × 16 "
                  u"см\n"
                  u"Количество отверстий: 3\n"
                  u"\n" +
                  buildUp + u"\n");
}

TEST_F(QuoteWindowTest, brass_congreve_shows_both_minimums_and_the_count) {
    orderBrassCongreve();
    ASSERT_EQ(f->Label8->caption(), u"1700 руб.");
    // Each minimum applies to its own charge before summing: 600 is raised to 900 and 2 × 30 × 3 =
    // 180 to 800, which gives 1700. The raw amounts stay in brackets so that the derivation can
    // still be followed.
    const std::u16string buildUp =
        u"Клише: минимальная стоимость 900 руб. (6 × 5 = 30 см² × 20 руб. = 600 руб.)\n"
        u"Контрматрицы: минимальная стоимость 800 руб. (2 × 30 см² × 3 руб. = 180 руб.)\n"
        u"Итого: 1700 руб.";
    EXPECT_EQ(f->Label8->hint(), buildUp);
    // "Файл" is ticked by the window under engraving and costs nothing: no file line.
    EXPECT_EQ(copiedDetailed(),
              u"Расчет стоимости клише от " + todayText() +
                  u"\n"
                  u"Материал клише: Латунь\n"
                  u"Метод изготовления: Гравировка\n"
                  u"Тип клише: Конгрев\n"
                  u"Толщина пластины: 7 мм\n"
                  u"Исходное изображение: Файл\n"
                  u"Размер клише: 5,0 × 4,0 см, с технологическим припуском 6 × 5 см\n"
                  u"Количество контрматриц: 2\n"
                  u"\n" +
                  buildUp + u"\n");
}

// Surcharges whose lines round, and a point for the decimal separator.
class QuoteWindowRoundingTest : public QuoteWindowTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so prices and separator are already
    // changed when SetUp runs.
    QuoteWindowRoundingTest() {
        // Surcharges are stored as fractions: 0.123456 is 12.3456 %, and 1200 × 0.123456 =
        // 148.1472. Both the percentage and the amount need rounding to two decimals, which a
        // round figure such as 0.5 would not show.
        prices.Zena_ot_1_5 = 0.123456L;
        prices.Zena_Sr_Vihodn = 0.123456L;
        // This separator governs output. The sizes are still typed with a comma, so "5,5" goes in
        // and 5.5 comes out.
        session.decimalSeparator = u'.';
    }
};

TEST_F(QuoteWindowRoundingTest,
       minimum_charge_line_rounds_for_display_only_with_the_users_separator) {
    // Magnesium etched at 3 mm from film, 5,5 × 4,0: 6.5 × 5 = 32.5 cm² × 11 = 357.5,
    // raised to 1200; deep and urgent on days off each add 12.3456 % of it, 148.1472.
    orderMinimumCharge();
    // The lines show 148.15 twice, yet the total is the label's 1496.29, not their sum.
    ASSERT_EQ(f->Label8->caption(), u"1496.29 руб.");
    // The fixed caption "1,5–4 мм" keeps its comma in the hint while the calculated numbers have
    // the point. In the copied quote below, the same caption has the point too.
    EXPECT_EQ(f->Label8->hint(),
              u"Клише: минимальная стоимость 1200 руб. (площадь менее 101 см², 6.5 × 5 = 32.5 "
              u"см² × 11 руб. = 357.5 руб.)\n"
              u"Глубина 1,5–4 мм: 12.35 % от 1200 руб. = 148.15 руб.\n"
              u"Срочно (выходные): 12.35 % от 1200 руб. = 148.15 руб.\n"
              u"Итого: 1496.29 руб.");
    // Every number of the quote has the user's point, the window's captions and the typed
    // size included.
    const std::u16string quote = copiedDetailed();
    // Searches for one continuous stretch, from the plate type to the depth line, so the order of
    // the lines and the blank line between options and sums are checked as well. The heading and
    // the closing lines are left to the other tests.
    EXPECT_NE(
        quote.find(u"Тип клише: Блинт\nТолщина пластины: 3 мм\nИсходное изображение: "
                   u"Пленка\nСопутствующие услуги: Глубина травления (гравировки) 1.5 - 4 "
                   u"мм, Срочный заказ менее чем за одну рабочую смену в выходные дни\n"
                   u"Размер клише: 5.5 × 4.0 см, с технологическим припуском 6.5 × 5 см\n\n"
                   u"Клише: минимальная стоимость 1200 руб. (площадь менее 101 см², 6.5 × 5 = "
                   u"32.5 см² × 11 руб. = 357.5 руб.)\n"
                   u"Глубина 1.5–4 мм: 12.35 % от 1200 руб. = 148.15 руб.\n"),
        std::u16string::npos)
        << toUtf8(quote);
}

// The customer's quote word for word: the two worked orders and one raised to its minimum
// charge whose surcharges round, under a comma locale (Russian: a narrow no-break space
// groups the thousands) and a point locale (grouping with a comma).
enum class QuotedOrder { EtchedFoil, BrassCongreve, MinimumCharge };

struct CustomerQuoteRow {
    const char* name;
    QuotedOrder order;
    // The group separator shows from four digits before the decimal separator on: 900,00 has none,
    // 1700 becomes 1 700,00.
    char16_t separator, group;
    std::u16string afterDate; // the text from the line after the date on
};

// QuoteWindowTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CustomerQuoteTest : public QuoteWindowTest,
                          public ::testing::WithParamInterface<CustomerQuoteRow> {
protected:
    CustomerQuoteTest() {
        // Set for all rows, but only the minimum-charge order ticks deep etching and days-off
        // urgency, so the totals of the other two orders do not move.
        prices.Zena_ot_1_5 = 0.123456L;
        prices.Zena_Sr_Vihodn = 0.123456L;
        // GetParam() can be used in the constructor because GoogleTest sets the parameter before
        // it creates the fixture.
        session.decimalSeparator = GetParam().separator;
        session.groupSeparator = GetParam().group;
    }

    void enterOrder(QuotedOrder order) {
        switch (order) {
        case QuotedOrder::EtchedFoil:
            orderEtchedFoil();
            break;
        case QuotedOrder::BrassCongreve:
            orderBrassCongreve();
            break;
        case QuotedOrder::MinimumCharge:
            orderMinimumCharge();
            break;
        }
    }
};

TEST_P(CustomerQuoteTest, copies_options_size_counts_and_charges_that_add_up) {
    enterOrder(GetParam().order);
    // Without a quote the label's menu is empty, so stopping here gives one clear failure instead
    // of several from copied().
    ASSERT_TRUE(f->quote.has_value());
    // The date is made when the test runs, so the rows hold only what follows it. Here it has a
    // line of its own, while the detailed copy puts it in the heading.
    EXPECT_EQ(copied(), u"Расчет стоимости клише\nДата расчета: " + todayText() + u"\n" +
                            GetParam().afterDate);
}

// Shared by the comma and the point row, which works because no line here contains a decimal
// number. The size line has one and is therefore written out in each row.
const std::u16string etchedFoilOptions =
    u"Материал клише: Магний\n"
    u"Метод изготовления: Травление\n"
    u"Тип клише: Тиснение\n"
    u"Толщина пластины: 4 мм\n"
    u"Исходное изображение: Файл\n"
    u"Сопутствующие работы: Резка фасок, Фрезерование полок по периметру, Сверление "
    u"отверстий\n"
    u"Сопутствующие услуги: Срочный заказ менее чем за одну рабочую смену в будние дни\n";
// This order has no additional works or services, and their lines are missing altogether rather
// than printed with nothing after the colon.
const std::u16string brassCongreveOptions = u"Материал клише: Латунь\n"
                                            u"Метод изготовления: Гравировка\n"
                                            u"Тип клише: Конгрев\n"
                                            u"Толщина пластины: 7 мм\n"
                                            u"Исходное изображение: Файл\n";
// The services line is left out on purpose: it names the depth range as 1,5 or 1.5 depending on
// the locale, so each row adds its own.
const std::u16string minimumChargeOptions = u"Материал клише: Магний\n"
                                            u"Метод изготовления: Травление\n"
                                            u"Тип клише: Блинт\n"
                                            u"Толщина пластины: 3 мм\n"
                                            u"Исходное изображение: Пленка\n";

INSTANTIATE_TEST_SUITE_P(
    Orders, CustomerQuoteTest,
    ::testing::Values(
        CustomerQuoteRow{"etched_foil_comma", QuotedOrder::EtchedFoil, u',', u'\u202F',
                         etchedFoilOptions +
                             u"Размер клише: 10,0 × 15,0 см, с технологическим припуском 11 × 16 "
                             u"см\n"
                             u"Количество отверстий: 3\n"
                             u"\n"
                             u"Изготовление клише: 2\u202F112,00 руб.\n"
                             u"Вывод файла, 1 лист A4: 150,00 руб.\n"
                             u"Резка фасок: 270,00 руб.\n"
                             u"Срочный заказ в будние дни: 1\u202F056,00 руб.\n"
                             u"Сверление отверстий, 3 шт.: 60,00 руб.\n"
                             u"Фрезерование полок по периметру: 108,00 руб.\n"
                             u"Итого: 3\u202F756,00 руб.\n"},
        CustomerQuoteRow{"etched_foil_point", QuotedOrder::EtchedFoil, u'.', u',',
                         etchedFoilOptions +
                             u"Размер клише: 10.0 × 15.0 см, с технологическим припуском 11 × 16 "
                             u"см\n"
                             u"Количество отверстий: 3\n"
                             u"\n"
                             u"Изготовление клише: 2,112.00 руб.\n"
                             u"Вывод файла, 1 лист A4: 150.00 руб.\n"
                             u"Резка фасок: 270.00 руб.\n"
                             u"Срочный заказ в будние дни: 1,056.00 руб.\n"
                             u"Сверление отверстий, 3 шт.: 60.00 руб.\n"
                             u"Фрезерование полок по периметру: 108.00 руб.\n"
                             u"Итого: 3,756.00 руб.\n"},
        CustomerQuoteRow{"brass_congreve_comma", QuotedOrder::BrassCongreve, u',', u'\u202F',
                         brassCongreveOptions +
                             u"Размер клише: 5,0 × 4,0 см, с технологическим припуском 6 × 5 см\n"
                             u"Количество контрматриц: 2\n"
                             u"\n"
                             u"Изготовление клише: 900,00 руб.\n"
                             u"Контрматрицы, 2 шт.: 800,00 руб.\n"
                             u"Итого: 1\u202F700,00 руб.\n"},
        CustomerQuoteRow{"brass_congreve_point", QuotedOrder::BrassCongreve, u'.', u',',
                         brassCongreveOptions +
                             u"Размер клише: 5.0 × 4.0 см, с технологическим припуском 6 × 5 см\n"
                             u"Количество контрматриц: 2\n"
                             u"\n"
                             u"Изготовление клише: 900.00 руб.\n"
                             u"Контрматрицы, 2 шт.: 800.00 руб.\n"
                             u"Итого: 1,700.00 руб.\n"},
        // 1200 + 148.1472 + 148.1472 = 1496.2944: each surcharge alone rounds to 148.15,
        // which would make 1496.30; the kopeck goes to the earlier one only.
        CustomerQuoteRow{"minimum_charge_comma", QuotedOrder::MinimumCharge, u',', u'\u202F',
                         minimumChargeOptions +
                             u"Сопутствующие услуги: Глубина травления (гравировки) 1,5 - 4 мм, "
                             u"Срочный заказ менее чем за одну рабочую смену в выходные дни\n"
                             u"Размер клише: 5,5 × 4,0 см, с технологическим припуском 6,5 × 5 "
                             u"см\n"
                             u"\n"
                             u"Изготовление клише: 1\u202F200,00 руб.\n"
                             u"Глубина травления 1,5–4 мм: 148,15 руб.\n"
                             u"Срочный заказ в выходные дни: 148,14 руб.\n"
                             u"Итого: 1\u202F496,29 руб.\n"},
        CustomerQuoteRow{"minimum_charge_point", QuotedOrder::MinimumCharge, u'.', u',',
                         minimumChargeOptions +
                             u"Сопутствующие услуги: Глубина травления (гравировки) 1.5 - 4 мм, "
                             u"Срочный заказ менее чем за одну рабочую смену в выходные дни\n"
                             u"Размер клише: 5.5 × 4.0 см, с технологическим припуском 6.5 × 5 "
                             u"см\n"
                             u"\n"
                             u"Изготовление клише: 1,200.00 руб.\n"
                             u"Глубина травления 1.5–4 мм: 148.15 руб.\n"
                             u"Срочный заказ в выходные дни: 148.14 руб.\n"
                             u"Итого: 1,496.29 руб.\n"}),
    RowName());

// Printing and saving are offered when the session can do them, and get the shown quote.
TEST_F(QuoteWindowTest, print_and_pdf_entries_hand_the_shown_quote_on) {
    std::vector<std::pair<std::string, std::u16string>> handed;
    // The callbacks are set before the order is priced, because the entries that call them must be
    // in the menu that comes with the price. Each records its own name and the total it was
    // handed.
    session.printQuote = [&](const PricedOrder& q) { handed.emplace_back("print", q.total); };
    session.saveQuoteAsPdf = [&](const PricedOrder& q) { handed.emplace_back("pdf", q.total); };
    orderEtchedFoil();
    // Fatal, since entries 2 and 3 are indexed next.
    ASSERT_EQ(f->Label8->popupMenu.size(), 4u);
    EXPECT_EQ(f->Label8->popupMenu[2].caption, u"Печать…");
    EXPECT_EQ(f->Label8->popupMenu[3].caption, u"Сохранить в PDF…");
    f->userPopupMenu(*f->Label8, 2);
    f->userPopupMenu(*f->Label8, 3);
    const std::vector<std::pair<std::string, std::u16string>> expected = {{"print", u"3756 руб."},
                                                                          {"pdf", u"3756 руб."}};
    // Comparing the whole list also shows that each entry called its own callback, once and in the
    // order clicked.
    EXPECT_EQ(handed, expected);
    reset();
    EXPECT_TRUE(f->Label8->popupMenu.empty());
}

// A reading that stopped at a cell: the window goes on with what was read and prices from
// it, but no quote of that price leaves for a customer.
class QuoteAfterIncompleteReadTest : public QuoteWindowTest {
protected:
    // The text the loader throws. The tests look for it word for word in the refusal and in the
    // warning, so the cell named by the reader must reach the user unchanged.
    static constexpr const char* kReport =
        "Книга цен /магазин/Price, лист «Цены», ячейка J8: текст «срочно» вместо числа. Could "
        "not convert variant of type (OleStr) into type (Double)";
    std::vector<std::string> handed;

    // Replaces the inherited SetUp without calling it, so that the window is started here with a
    // loader that fails.
    void SetUp() override {
        session.printQuote = [this](const PricedOrder&) { handed.push_back("print"); };
        session.saveQuoteAsPdf = [this](const PricedOrder&) { handed.push_back("pdf"); };
        start([this](PriceList& out, const std::function<void()>& sizeTextsRead) {
            // The prices are filled in completely before the throw. The order therefore still
            // comes to 3756, and what blocks the quote is the failed reading, not a missing price.
            pricesInMemory(prices)(out, sizeTextsRead);
            throw PriceError(kReport);
        });
        // The later message counts build on this one report. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_EQ(host.messages.size(), 1u); // start-up's own report
        orderEtchedFoil();
        ASSERT_EQ(f->Label8->caption(), u"3756 руб.") << "the window prices from what was read";
        // A marker standing for another program's text: a refused copy has to leave it in place,
        // neither replaced nor emptied.
        host.clipboard = u"из другой программы";
    }
};

TEST_F(QuoteAfterIncompleteReadTest, copy_ctrl_c_print_and_pdf_refuse_the_customers_quote) {
    ASSERT_EQ(f->Label8->popupMenu.size(), 4u);
    // Entry 1, the shop's own copy, is missing from the list because it is still allowed and
    // carries a warning instead.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"menu copy", [&] { f->userPopupMenu(*f->Label8, 0); }},
        {"ctrl+c", [&] { type(std::u16string(1, kCtrlC)); }},
        {"print", [&] { f->userPopupMenu(*f->Label8, 2); }},
        {"pdf", [&] { f->userPopupMenu(*f->Label8, 3); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        // Counted anew for each way, so that each must add exactly one message. A single total at
        // the end could hide one silent way and one that reports twice.
        const std::size_t before = host.messages.size();
        way();
        ASSERT_EQ(host.messages.size(), before + 1);
        const std::string text = toUtf8(host.messages.back().text);
        EXPECT_TRUE(text.starts_with("Расчет для заказчика не составлен: книга цен прочитана не "
                                     "полностью"))
            << text;
        EXPECT_NE(text.find(kReport), std::string::npos) << "names the workbook and the cell";
        EXPECT_EQ(host.messages.back().icon, ui::MessageIcon::Error);
    }
    // Checked after all four ways: none of them touched the clipboard or reached a callback, even
    // though each showed its message.
    EXPECT_EQ(host.clipboard, u"из другой программы");
    EXPECT_TRUE(handed.empty());
}

TEST_F(QuoteAfterIncompleteReadTest, the_shops_copy_says_so_on_its_first_line) {
    f->userPopupMenu(*f->Label8, 1);
    const std::u16string copied = host.clipboard;
    // If there were no line break, find would return npos and substr the whole text, so the
    // comparison below would fail rather than throw.
    const std::u16string firstLine = copied.substr(0, copied.find(u'\n'));
    EXPECT_EQ(toUtf8(firstLine),
              std::string("Внимание: книга цен прочитана не полностью, расчет может быть "
                          "неверным. ") +
                  kReport);
    // The warning is put in front of the usual detailed text, which must follow complete and
    // unaltered.
    EXPECT_TRUE(copied.ends_with(detailedQuoteText(*f->quote))) << toUtf8(copied);
    // Still only the report from start-up: this copy warns within its text and opens no message
    // box.
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(QuoteWindowTest, reset_leaves_nothing_to_show_or_copy) {
    orderEtchedFoil();
    // These two checks make sure there was something to clear; without them the test would also
    // pass if no price had ever been shown.
    ASSERT_TRUE(f->Label8->visible());
    ASSERT_FALSE(f->Label8->hint().empty());
    reset();
    EXPECT_FALSE(f->quote.has_value());
    EXPECT_EQ(f->Label8->hint(), u"");
    EXPECT_TRUE(f->Label8->popupMenu.empty());
    // With a marker on the clipboard, a copy of an empty text would be noticed too, which an empty
    // clipboard would not reveal.
    host.clipboard = u"из другой программы";
    f->userPopupMenu(*f->Label8, 0);
    type(std::u16string(1, kCtrlC));
    EXPECT_EQ(host.clipboard, u"из другой программы");
}

TEST_F(QuoteWindowTest, a_focused_size_field_keeps_ctrl_c_to_itself) {
    orderEtchedFoil();
    ASSERT_TRUE(f->quote.has_value());
    // No path of the option flow leaves a size field focused beside a price, so the
    // field is given the focus directly. Its key filter drops Ctrl+C, as it always has;
    // the quote is not copied over it.
    f->Edit1->setEnabled(true);
    // The field is enabled first, since a disabled control cannot hold the focus and the character
    // would then go past it.
    f->Edit1->setFocus();
    host.clipboard = u"из другой программы";
    type(std::u16string(1, kCtrlC));
    EXPECT_EQ(host.clipboard, u"из другой программы");
    // The control character must not end up in the field either: the width is still as typed.
    EXPECT_EQ(f->Edit1->text(), u"10,0");
}

} // namespace
} // namespace kliche
