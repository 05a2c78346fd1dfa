// Whole orders from start-up to the result, with the prices read from a real
// workbook file rather than set in code.

#include "windows/tests/window_fixture.h"

#include "windows/tests/price_cells_writer.h"

#include "convert/convert.h"
#include "prices/price_loader.h"
#include "testing/test_files.h"

#include <xlsxwriter.h>

#include <filesystem>

namespace kliche {
namespace {

// Writes `p` as the shop would keep it: the prices on the second sheet, which is
// the active one, and a notes sheet in front of it.
void writeWorkbook(const std::filesystem::path& file, const PriceList& p) {
    lxw_workbook* book = workbook_new(file.string().c_str());
    lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
    worksheet_write_number(notes, 2, 1, 99999, nullptr); // B3 of the wrong sheet
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Price");
    worksheet_activate(sheet);
    worksheet_write_string(sheet, 0, 0, "Прайс-лист на клише", nullptr);
    writePriceCells(sheet, p);
    worksheet_write_number(sheet, 1, 12, std::stod(toUtf8(p.SS)), nullptr);
    worksheet_write_number(sheet, 2, 12, std::stod(toUtf8(p.SSS)), nullptr);
    worksheet_write_number(sheet, 1, 13, std::stod(toUtf8(p.zz)), nullptr);
    worksheet_write_number(sheet, 2, 13, std::stod(toUtf8(p.zzz)), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

class OrderFromWorkbookTest : public WindowTest {
protected:
    testfiles::TempDir tempDir{"kliche-order"};
    const std::filesystem::path& dir = tempDir.path();

    void SetUp() override {
        writePrice(dir / "Price");
        // The window under test reads this file, not the prices in code.
        start([this](PriceList& out, const std::function<void()>& sizeTextsRead) {
            loadPrices(dir, out, session.decimalSeparator, sizeTextsRead);
        });
        host.modalsOpened.clear();
    }

    // The shop's workbook with the test prices.
    virtual void writePrice(const std::filesystem::path& price) {
        writeWorkbook(price, testPrices());
    }

    void calculate() { click(*f->Button1); }
};

TEST_F(OrderFromWorkbookTest, start_up_shows_the_largest_sizes_of_the_workbook) {
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(f->Label5->caption(), u"Максимальный размер для гравировки - 30x40 см");
    EXPECT_EQ(f->Label6->caption(), u"Максимальный размер для травления - 40x60 см");
    EXPECT_EQ(f->prices.Zena_M4_2, 12);
    EXPECT_EQ(f->prices.TP, 0.5L);
}

// Magnesium, etching, foil stamping, 4 mm, file, bevel cutting, shelf milling,
// 3 holes, urgent on weekdays; 10,0 × 15,0 cm.
TEST_F(OrderFromWorkbookTest, etched_foil_plate_with_works_and_urgency) {
    clickBox(kMagnesium);
    clickBox(kEtching);
    clickBox(kFoil);
    clickBox(k4mm);
    clickBox(kFile);
    EXPECT_EQ(focusName(), "Edit1");
    type(u"10,0");
    EXPECT_EQ(focusName(), "Edit2");
    click(*f->Edit2);
    EXPECT_EQ(enabledBoxes(), "14 16 17 18 19");
    type(u"15,0");
    clickBox(kBevelCutting);
    clickBox(kMilling);
    answerCount(u"3");
    clickBox(kHoles);
    clickBox(kUrgentWeekdays);
    calculate();
    EXPECT_EQ(host.modalsOpened, std::vector<std::string>{"Form3"});
    EXPECT_TRUE(f->Label7->visible());
    EXPECT_EQ(f->Label8->caption(), u"3756 руб.");
    EXPECT_EQ(enabledBoxes(), "");
    EXPECT_TRUE(host.messages.empty());
}

// Brass (so engraving), Congreve with 2 counter-matrices, 5,0 × 4,0 cm.
TEST_F(OrderFromWorkbookTest, brass_congreve_raised_to_both_minimums) {
    clickBox(kBrass);
    answerCount(u"2");
    clickBox(kCongreve);
    EXPECT_EQ(focusName(), "Edit1");
    type(u"5,0");
    type(u"4,0");
    calculate();
    EXPECT_EQ(f->Label8->caption(), u"1700 руб.");
}

TEST_F(OrderFromWorkbookTest, brass_foil_stamping_path) {
    clickBox(kBrass);
    clickBox(kDeep); // deep engraving: 900 × 0,25, chosen before the size fields take the focus
    clickBox(kFoil);
    type(u"5,0");
    type(u"4,0");
    calculate();
    EXPECT_EQ(checkedBoxes(), "1 3 6 8 12 17");
    EXPECT_EQ(f->Label8->caption(), u"1125 руб.");
}

// Magnesium, etching, Congreve (1 counter-matrix), 7 mm, file; 10,0 × 15,0 cm:
// 176 cm² in band 2 × 14 = 2464, counter-matrix 528 raised to 800, one A4 sheet 150.
TEST_F(OrderFromWorkbookTest, magnesium_etched_congreve_path) {
    clickBox(kMagnesium);
    clickBox(kEtching);
    answerCount(u"1");
    clickBox(kCongreve);
    EXPECT_EQ(enabledBoxes(), "8 9 10 11 20 21 22 23");
    clickBox(k7mm);
    clickBox(kFile);
    type(u"10,0");
    click(*f->Edit2);
    type(u"15,0");
    calculate();
    EXPECT_EQ(f->Label8->caption(), u"3414 руб.");
    EXPECT_EQ(session.Kol_KM, 1);
}

// A file named Price that holds no workbook at all.
class NoWorkbookTest : public OrderFromWorkbookTest {
protected:
    void writePrice(const std::filesystem::path& price) override {
        std::FILE* out = std::fopen(price.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("not a workbook", out);
        std::fclose(out);
    }
};

TEST_F(NoWorkbookTest, a_price_file_that_is_no_workbook_is_reported_and_the_window_still_opens) {
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(host.messages[0].caption, u"Kliche");
    EXPECT_TRUE(f->visible());
    EXPECT_EQ(f->II, 0);
    EXPECT_EQ(f->prices.Zena_L, 0);
    EXPECT_EQ(f->Label5->caption(), u"");
    EXPECT_EQ(f->color(), 11383481u);
    EXPECT_EQ(f->Label8->color(), ui::colors::clWhite);
}

} // namespace
} // namespace kliche
