// The page read with poppler's pdftotext and pdfinfo, started from the test.

#include "testing/pdf_text.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

namespace kliche::testfiles {

namespace {

// `pdftotext -layout` of `pdf`, in UTF-8; a run that fails fails the calling test.
std::string pdfText(const std::filesystem::path& pdf) {
    testprocess::ChildSpec spec;
    spec.program = KLICHE_PDFTOTEXT;
    spec.arguments = {"-layout", "-enc", "UTF-8", pdf.string(), "-"};
    const testprocess::ChildRun run = testprocess::runChild(spec);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

} // namespace

void expectPdfReads(const std::filesystem::path& pdf, const std::string& expected) {
    const std::string shown = pdfText(pdf);
    EXPECT_EQ(wordsOf(shown), wordsOf(expected)) << shown;
}

void expectOneA4Page(const std::filesystem::path& pdf) {
    testprocess::ChildSpec info;
    info.program = KLICHE_PDFINFO;
    info.arguments = {pdf.string()};
    const testprocess::ChildRun page = testprocess::runChild(info);
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_NE(page.out.find("\nPages:           1\n"), std::string::npos) << page.out;
    EXPECT_NE(page.out.find("\nPage size:       595 x 842 pts (A4)\n"), std::string::npos)
        << page.out;
    // What Windows tests read from the file itself says the same as poppler.
    const PdfPages read = pdfPages(pdf);
    EXPECT_TRUE(read.isPdf);
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.sizes, (std::vector<std::pair<double, double>>{{595, 842}}));
}

} // namespace kliche::testfiles
