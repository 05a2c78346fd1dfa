// The report of a reading that stopped at a cell: the workbook, its active sheet, the
// cell and what the cell holds, before the conversion's own text, for every format the
// reader takes. The workbooks keep an older price sheet first, with a text in its B3, so
// a report that named the first sheet instead of the active one would show.

#include "prices/price_loader.h"
#include "testing/build_tree.h"
#include "testing/test_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kliche {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = kliche::buildtree::priceFixtures;
const fs::path kXls = KLICHE_XLS_FIXTURES;

const std::string kTextToDouble = "Could not convert variant of type (OleStr) into type (Double)";
const std::string kErrorToDouble = "Could not convert variant of type (Error) into type (Double)";
const std::string kErrorToText = "Could not convert variant of type (Error) into type (OleStr)";

struct ReportCase {
    const char* name;
    fs::path workbook;
    char16_t separator;
    std::string where; // what comes between the file's name and the conversion's text
    std::string platformText;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(LoadReport, SaysWhereTheReadingStoppedBeforeThePlatformsText) {
    const ReportCase& c = GetParam();
    PriceList prices;
    const PriceLoad load = loadPriceWorkbook(c.workbook, prices, c.separator);
    // The loading's own error stays the platform's text, word for word.
    ASSERT_EQ(load.error, c.platformText);
    EXPECT_EQ(priceLoadReport(load),
              "Книга цен " + workbookDisplayName(c.workbook) + c.where + " " + c.platformText);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoadReport,
    ::testing::Values(
        ReportCase{"xlsx_text_in_a_price", kFixtures / "op_bad_j5.xlsx", u',',
                   ", лист «Цены», ячейка J5: текст «двадцать» вместо числа.", kTextToDouble},
        ReportCase{"xlsx_error_in_a_size", kFixtures / "op_error_m3.xlsx", u',',
                   ", лист «Цены», ячейка M3: значение ошибки «#N/A» вместо текста.", kErrorToText},
        ReportCase{"xlsx_point_where_the_separator_is_a_comma", kFixtures / "xw_kinds.xlsx", u'.',
                   ", лист «Цены», ячейка C3: текст « 12,5 » вместо числа.", kTextToDouble},
        ReportCase{"ods_text_in_a_price", kFixtures / "ods_bad_j5.ods", u',',
                   ", лист «Цены», ячейка J5: текст «двадцать» вместо числа.", kTextToDouble},
        ReportCase{"ods_error_in_a_price", kFixtures / "ods_error_b12.ods", u',',
                   ", лист «Цены», ячейка B12: значение ошибки «#DIV/0!» вместо числа.",
                   kErrorToDouble},
        ReportCase{"xls_libreoffice_error_in_a_price", kXls / "libreoffice_kinds.xls", u',',
                   ", лист «Цены», ячейка D11: значение ошибки «#DIV/0!» вместо числа.",
                   kErrorToDouble},
        ReportCase{"xls_gnumeric_text_in_a_price", kXls / "gnumeric_kinds.xls", u'.',
                   ", лист «Цены», ячейка C3: текст « 12,5 » вместо числа.", kTextToDouble},
        // Gnumeric wrote the Cyrillic sheet name into its Excel 95 file as question marks.
        ReportCase{"xls_excel95_error_in_a_price", kXls / "gnumeric_kinds_biff7.xls", u',',
                   ", лист «????», ячейка D11: значение ошибки «#DIV/0!» вместо числа.",
                   kErrorToDouble}),
    RowName{});

// A report that is not about one cell's value stays as it was: the file that cannot be
// used, and the formula without a result, whose own report names its cell.
TEST(LoadReport, OtherFailuresKeepTheirOwnReport) {
    for (const fs::path& workbook :
         {kFixtures / "op_formula_c3.xlsx", kFixtures / "ods_formula_c3.ods",
          kFixtures / "no such workbook.xlsx"}) {
        SCOPED_TRACE(workbook.filename().string());
        PriceList prices;
        const PriceLoad load = loadPriceWorkbook(workbook, prices, u',');
        ASSERT_FALSE(load.error.empty());
        EXPECT_EQ(priceLoadReport(load), load.error);
    }
    PriceList prices;
    const PriceLoad complete = loadPriceWorkbook(KLICHE_SAMPLE_PRICE, prices, u',');
    EXPECT_EQ(priceLoadReport(complete), "");
}

// An overlong text is cut in the report, and a line break in it does not break the line.
TEST(LoadReport, QuotesALongOrMultiLineTextOnOneShortLine) {
    PriceList prices;
    PriceLoad load = loadPriceWorkbook(kFixtures / "ods_bad_j5.ods", prices, u',');
    ASSERT_EQ(load.error, kTextToDouble);
    load.stoppedAt.text = u"первая строка\nвторая строка, и за ней ещё много слов";
    const std::string report = priceLoadReport(load);
    // 40 characters are quoted.
    EXPECT_NE(report.find("ячейка J5: текст «первая строка вторая строка, и за ней ещ…» вместо "
                          "числа. " +
                          kTextToDouble),
              std::string::npos)
        << report;
}

} // namespace
} // namespace kliche
