// .xls on Windows, where the program has no .xls module: every legacy workbook is refused
// with the way out, saving it as .xlsx, and what is not an .xls reads as before.

#include "prices/price_loader.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kXls = KLICHE_XLS_FIXTURES;

TEST(XlsOnWindows, EveryXlsIsRefusedWithTheAdviceToSaveItAsXlsx) {
    const std::string advice = "сохранена в формате Excel 97–2003 (.xls), который Kliche для "
                               "Windows не читает. Сохраните книгу как книгу Excel (.xlsx).";
    for (const char* name : {"gnumeric_sample.xls", "libreoffice_sample.xls",
                             "gnumeric_kinds_biff7.xls", "libreoffice_kinds.xls"}) {
        SCOPED_TRACE(name);
        kliche::PriceList prices;
        const kliche::PriceLoad load = kliche::loadPriceWorkbook(kXls / name, prices, u'.');
        EXPECT_FALSE(load.workbookRead);
        EXPECT_EQ(load.cellsRead, 0u);
        EXPECT_NE(load.error.find(advice), std::string::npos) << load.error;

        kliche::testprocess::ChildSpec spec;
        spec.program = kliche::buildtree::pricesTool;
        spec.arguments = {(kXls / name).string()};
        spec.errorsIntoOut = true;
        const kliche::testprocess::ChildRun tool = kliche::testprocess::runChild(spec);
        EXPECT_EQ(tool.status, 2) << tool.out;
        EXPECT_NE(tool.out.find(advice), std::string::npos) << tool.out;
    }
    kliche::PriceList prices;
    const kliche::PriceLoad xlsx = kliche::loadPriceWorkbook(KLICHE_SAMPLE_PRICE, prices, u'.');
    EXPECT_TRUE(xlsx.workbookRead);
    EXPECT_EQ(xlsx.error, "");
}

} // namespace
