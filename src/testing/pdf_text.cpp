/*
 * Reduces text to single-spaced words for comparison, and reads page facts from a PDF by searching
 * its raw bytes rather than parsing its objects. The search stops at each page type marker, cuts
 * out the dictionary around it and takes the numbers after a key there. Page tree nodes supply the
 * count, page objects their sizes.
 */
#include "testing/pdf_text.h"

#include "testing/test_files.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace kliche::testfiles {

std::string wordsOf(const std::string& text) {
    std::string spaced = text;
    // These spaces take several bytes in UTF-8, so they are replaced before the loop below, which
    // looks at one byte at a time.
    for (const std::string group : {"\u202F", "\u00A0"})
        for (std::size_t at = spaced.find(group); at != std::string::npos;
             at = spaced.find(group, at))
            spaced.replace(at, group.size(), " ");
    std::string words;
    for (const char c : spaced) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r') {
            // Nothing is added while `words` is empty, which drops leading blanks; at most one
            // trailing space is left to remove.
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += c;
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

namespace {

// The dictionary "<< … >>" around `at`, without the dictionaries nested in it.
std::string_view dictionaryAround(std::string_view bytes, std::size_t at) {
    const std::size_t open = bytes.rfind("<<", at);
    const std::size_t close = bytes.find(">>", at);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    return bytes.substr(open, close - open);
}

// The numbers after `key` in `dictionary` (a /MediaBox's four, a /Count's one).
std::vector<double> numbersAfter(std::string_view dictionary, std::string_view key,
                                 std::size_t count) {
    std::vector<double> numbers;
    std::size_t at = dictionary.find(key);
    if (at == std::string_view::npos) return numbers;
    // strtod needs a terminated string, which a view doesn't promise; the copy also stops it from
    // reading past the dictionary.
    std::string rest(dictionary.substr(at + key.size()));
    const char* p = rest.c_str();
    while (numbers.size() < count) {
        while (*p == ' ' || *p == '[' || *p == '\n' || *p == '\r')
            ++p;
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        // No number could be read, so the result is shorter than `count`; callers check its size.
        if (end == p) break;
        numbers.push_back(value);
        p = end;
    }
    return numbers;
}

} // namespace

PdfPages pdfPages(const std::filesystem::path& pdf) {
    const std::string file = readFile(pdf);
    const std::string_view bytes = file;
    PdfPages pages;
    pages.isPdf = bytes.substr(0, 5) == "%PDF-";
    constexpr std::string_view kPage = "/Type /Page";
    for (std::size_t at = bytes.find(kPage); at != std::string_view::npos;
         at = bytes.find(kPage, at + kPage.size())) {
        const std::string_view dictionary = dictionaryAround(bytes, at);
        // The marker also matches the start of "/Type /Pages", so the next character tells the two
        // apart.
        if (bytes.substr(at + kPage.size(), 1) == "s") { // the page tree
            if (const auto n = numbersAfter(dictionary, "/Count", 1); n.size() == 1)
                pages.count = static_cast<int>(n[0]);
            continue;
        }
        const auto box = numbersAfter(dictionary, "/MediaBox", 4);
        // The box holds two opposite corners: [0 0 595 842] gives 595 by 842. A page without four
        // numbers still gets an entry, 0 by 0.
        if (box.size() == 4)
            pages.sizes.emplace_back(box[2] - box[0], box[3] - box[1]);
        else
            pages.sizes.emplace_back(0, 0);
    }
    return pages;
}

} // namespace kliche::testfiles
