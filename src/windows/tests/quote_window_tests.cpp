// The price item by item in the order window: the result label's hint, and the quote
// copied from the label's context menu or with Ctrl+C; both go with the price.

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "cost/quote.h"

namespace kliche {
namespace {

constexpr char16_t kCtrlC = 0x03;

class QuoteWindowTest : public WindowTest {
protected:
    void calculate() { click(*f->Button1); }

    // The quote as the user gets it: from the label's menu, then with Ctrl+C; both must
    // put the same text on the clipboard.
    std::u16string copied() {
        host.clipboard.clear();
        EXPECT_EQ(f->Label8->popupMenu.size(), 1u);
        if (f->Label8->popupMenu.size() == 1) {
            EXPECT_EQ(f->Label8->popupMenu[0].caption, u"Копировать расчет");
        }
        f->userPopupMenu(*f->Label8, 0);
        const std::u16string fromMenu = host.clipboard;
        host.clipboard.clear();
        type(std::u16string(1, kCtrlC));
        EXPECT_EQ(host.clipboard, fromMenu) << "Ctrl+C copies what the menu copies";
        return fromMenu;
    }

    // 3756 руб. with the test prices: magnesium, etching, foil stamping, 4 mm, file, 10 × 15 cm,
    // bevel cutting, shelf milling, 3 holes, urgent on weekdays.
    void orderEtchedFoil() {
        chooseMagnesiumEtching(k4mm);
        type(u"10,0");
        click(*f->Edit2);
        type(u"15,0");
        clickBox(kBevelCutting);
        clickBox(kMilling);
        answerCount(u"3");
        clickBox(kHoles);
        clickBox(kUrgentWeekdays);
        calculate();
    }
};

TEST_F(QuoteWindowTest, etched_foil_plate_shows_each_term_in_summing_order_and_copies_it) {
    orderEtchedFoil();
    ASSERT_EQ(f->Label8->caption(), u"3756 руб.");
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
    EXPECT_EQ(copied(), u"Расчет стоимости клише от " + todayText() +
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
    clickBox(kBrass);
    answerCount(u"2");
    clickBox(kCongreve);
    type(u"5,0");
    type(u"4,0");
    calculate();
    ASSERT_EQ(f->Label8->caption(), u"1700 руб.");
    const std::u16string buildUp =
        u"Клише: минимальная стоимость 900 руб. (6 × 5 = 30 см² × 20 руб. = 600 руб.)\n"
        u"Контрматрицы: минимальная стоимость 800 руб. (2 × 30 см² × 3 руб. = 180 руб.)\n"
        u"Итого: 1700 руб.";
    EXPECT_EQ(f->Label8->hint(), buildUp);
    // "Файл" is ticked by the window under engraving and costs nothing: no file line.
    EXPECT_EQ(copied(), u"Расчет стоимости клише от " + todayText() +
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
    QuoteWindowRoundingTest() {
        prices.Zena_ot_1_5 = 0.123456L;
        prices.Zena_Sr_Vihodn = 0.123456L;
        session.decimalSeparator = u'.';
    }
};

TEST_F(QuoteWindowRoundingTest,
       minimum_charge_line_rounds_for_display_only_with_the_users_separator) {
    // Magnesium etched at 3 mm from film, 5,5 × 4,0: 6.5 × 5 = 32.5 cm² × 11 = 357.5,
    // raised to 1200; deep and urgent on days off each add 12.3456 % of it, 148.1472.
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
    // The lines show 148.15 twice, yet the total is the label's 1496.29, not their sum.
    ASSERT_EQ(f->Label8->caption(), u"1496.29 руб.");
    EXPECT_EQ(f->Label8->hint(),
              u"Клише: минимальная стоимость 1200 руб. (площадь менее 101 см², 6.5 × 5 = 32.5 "
              u"см² × 11 руб. = 357.5 руб.)\n"
              u"Глубина 1,5–4 мм: 12.35 % от 1200 руб. = 148.15 руб.\n"
              u"Срочно (выходные): 12.35 % от 1200 руб. = 148.15 руб.\n"
              u"Итого: 1496.29 руб.");
    const std::u16string quote = copied();
    EXPECT_NE(quote.find(u"Тип клише: Блинт\nТолщина пластины: 3 мм\nИсходное изображение: "
                         u"Пленка\nСопутствующие услуги: Глубина травления (гравировки) 1,5 - 4 "
                         u"мм, Срочный заказ менее чем за одну рабочую смену в выходные дни\n"
                         u"Размер клише: 5,5 × 4,0 см, с технологическим припуском 6.5 × 5 см\n\n"),
              std::u16string::npos)
        << toUtf8(quote);
}

TEST_F(QuoteWindowTest, reset_leaves_nothing_to_show_or_copy) {
    orderEtchedFoil();
    ASSERT_TRUE(f->Label8->visible());
    ASSERT_FALSE(f->Label8->hint().empty());
    reset();
    EXPECT_FALSE(f->quote.has_value());
    EXPECT_EQ(f->Label8->hint(), u"");
    EXPECT_TRUE(f->Label8->popupMenu.empty());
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
    f->Edit1->setFocus();
    host.clipboard = u"из другой программы";
    type(std::u16string(1, kCtrlC));
    EXPECT_EQ(host.clipboard, u"из другой программы");
    EXPECT_EQ(f->Edit1->text(), u"10,0");
}

} // namespace
} // namespace kliche
