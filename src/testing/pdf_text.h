#pragma once
// The text of a PDF page as pdftotext lays it out, and the words of a text, so that a page
// can be compared with the quote it was painted from: the page breaks lines and sets the
// amounts in a column of their own, and pdftotext writes the group separator as a space.

#include <filesystem>
#include <string>

namespace kliche::testfiles {

// `pdftotext -layout` of `pdf`, in UTF-8; a run that fails fails the calling test.
std::string pdfText(const std::filesystem::path& pdf);

// `text` with every run of blanks (line breaks, columns, the no-break spaces that group an
// amount's thousands) as one space, and none at either end.
std::string wordsOf(const std::string& text);

} // namespace kliche::testfiles
