#pragma once
// A PDF page compared with the quote it was painted from. The page breaks lines and sets
// the amounts in a column of their own, and pdftotext writes the group separator as a
// space, so the two are compared word for word (wordsOf).
//
// On POSIX the page is read at once with poppler's pdftotext and pdfinfo. A Windows test
// (run under Wine) cannot start those: it reads the page count and size from the file
// itself, and leaves the file, with the words it must read, in the folder that
// KLICHE_PDF_CHECK_DIR names, where scripts/windows.sh reads it with pdftotext after the
// tests (pdf_text_posix.cpp, pdf_text_win.cpp).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kliche::testfiles {

// Expects the page of `pdf` to read `expected`, word for word.
void expectPdfReads(const std::filesystem::path& pdf, const std::string& expected);

// Expects `pdf` to be one page of A4 (595 × 842 points).
void expectOneA4Page(const std::filesystem::path& pdf);

// `text` with every run of blanks (line breaks, columns, the no-break spaces that group an
// amount's thousands) as one space, and none at either end.
std::string wordsOf(const std::string& text);

// What the file itself declares: whether it starts as a PDF does, the number of pages of
// its page tree, and each page's /MediaBox width and height in points. Read from the
// text of the file, where Qt writes its page objects uncompressed ("/Type /Page").
struct PdfPages {
    bool isPdf = false;
    int count = -1;                               // /Count of the page tree, -1 if none
    std::vector<std::pair<double, double>> sizes; // one per /Type /Page object
};
PdfPages pdfPages(const std::filesystem::path& pdf);

} // namespace kliche::testfiles
