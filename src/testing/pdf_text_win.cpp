// pdftotext and pdfinfo are Linux programs, which a Windows test cannot start: the page's
// count and size are read from the file here, and its words by scripts/windows.sh after
// the tests, from the copy left in the folder KLICHE_PDF_CHECK_DIR names.

#include "testing/pdf_text.h"

#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kliche::testfiles {

void expectPdfReads(const std::filesystem::path& pdf, const std::string& expected) {
    namespace fs = std::filesystem;
    const char* folder = std::getenv("KLICHE_PDF_CHECK_DIR");
    if (!folder || !*folder) {
        ADD_FAILURE() << "KLICHE_PDF_CHECK_DIR names no folder to leave " << pdf.string()
                      << " in for pdftotext (scripts/windows.sh sets it)";
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(pdf)) << pdf.string();
    // Named after the test, one number for each page it leaves.
    static int left = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(++left);
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    const fs::path kept = fs::path(folder) / (name + ".pdf");
    fs::create_directories(kept.parent_path());
    fs::copy_file(pdf, kept, fs::copy_options::overwrite_existing);
    writeFile(fs::path(folder) / (name + ".txt"), wordsOf(expected));
}

void expectOneA4Page(const std::filesystem::path& pdf) {
    const PdfPages read = pdfPages(pdf);
    EXPECT_TRUE(read.isPdf) << pdf.string();
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.sizes, (std::vector<std::pair<double, double>>{{595, 842}}));
}

} // namespace kliche::testfiles
