// The manual pages (in English and in Russian) and the README list the workbook formats and
// the fallback names of the Price workbook by hand. Wherever one of their sentences names
// more than one of either, it names them all, and the fallback names in the order they are
// tried, so that a format added to the reader cannot be forgotten there.

#include "prices/workbook_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kliche;

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A full stop ends a sentence when it follows a word and is followed by a space or the
// end; a blank line ends one too. Dots in names (Price.xlsx, .ods) are not full stops.
std::vector<std::string> sentences(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool stop =
            text[i] == '.' && i > 0 && !std::isspace(static_cast<unsigned char>(text[i - 1])) &&
            text[i - 1] != '(' &&
            (i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1])));
        const bool blankLine = text.compare(i, 2, "\n\n") == 0;
        if (stop || blankLine) {
            out.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    out.push_back(current);
    return out;
}

std::string wordAt(const std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isWordChar(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// Spreadsheet extensions named on their own (".xlsx", ".ods"; not "Price.xlsx"), in order.
std::vector<std::string> extensionsIn(const std::string& sentence) {
    std::vector<std::string> found;
    for (std::size_t at = sentence.find('.'); at != std::string::npos;
         at = sentence.find('.', at + 1)) {
        if (at > 0 && isWordChar(sentence[at - 1])) continue;
        const std::string word = wordAt(sentence, at + 1);
        if (word.starts_with("xl") || word.starts_with("od")) found.push_back("." + word);
    }
    return found;
}

// Fallback names ("Price.xlsx") in the order they are named.
std::vector<std::string> fallbackNamesIn(const std::string& sentence) {
    const std::string stem = std::string(kPriceWorkbookName) + ".";
    std::vector<std::string> found;
    for (std::size_t at = sentence.find(stem); at != std::string::npos;
         at = sentence.find(stem, at + 1)) {
        if (at > 0 && (isWordChar(sentence[at - 1]) || sentence[at - 1] == '/')) continue;
        found.push_back(stem + wordAt(sentence, at + stem.size()));
    }
    return found;
}

std::vector<std::string> distinctInOrder(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

struct ListsFound {
    int fallbackLists = 0;
    int formatLists = 0;
    std::vector<std::string> faults; // one line for each list that differs from the reader's
};

// Looks at every sentence of `text` that names more than one format or fallback name.
ListsFound checkLists(const std::string& text) {
    std::vector<std::string> extensions;
    for (const WorkbookFormat& format : kWorkbookFormats)
        extensions.emplace_back(format.extension);
    const std::set<std::string> allExtensions(extensions.begin(), extensions.end());
    const auto fallbackArray = priceFallbackNames();
    const std::vector<std::string> fallbacks(fallbackArray.begin(), fallbackArray.end());

    ListsFound found;
    for (const std::string& sentence : sentences(text)) {
        const std::vector<std::string> formats = distinctInOrder(extensionsIn(sentence));
        if (formats.size() > 1) {
            ++found.formatLists;
            if (std::set<std::string>(formats.begin(), formats.end()) != allExtensions)
                found.faults.push_back("names " + joined(formats) + " where the reader takes " +
                                       joined(extensions) + ": " + sentence);
        }
        const std::vector<std::string> names = distinctInOrder(fallbackNamesIn(sentence));
        if (names.size() > 1) {
            ++found.fallbackLists;
            if (names != fallbacks)
                found.faults.push_back("names " + joined(names) + " where the reader tries " +
                                       joined(fallbacks) + ": " + sentence);
        }
    }
    return found;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FormatLists, ManualPagesAndReadmeNameEveryFormatAndFallbackName) {
    const fs::path source = KLICHE_SOURCE_DIR;
    const struct {
        fs::path file;
        bool listsFormats; // describes the formats, not only where the workbook is found
    } documents[] = {
        {"README.md", true},
        {"data/man/kliche.1.in", true},
        {"data/man/kliche-prices.1.in", false},
        {"data/man/kliche-quote.1.in", false},
        {"data/man/ru/kliche.1.in", true},
        {"data/man/ru/kliche-prices.1.in", false},
        {"data/man/ru/kliche-quote.1.in", false},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.file.string());
        const std::string text = readText(source / d.file);
        ASSERT_FALSE(text.empty());
        const ListsFound found = checkLists(text);
        for (const std::string& fault : found.faults)
            ADD_FAILURE() << fault;
        // Each says where the workbook of a folder is looked for.
        EXPECT_GT(found.fallbackLists, 0);
        if (d.listsFormats) {
            EXPECT_GT(found.formatLists, 0);
        }
    }
}

// The check itself: a list that forgot a format, or names the fallbacks out of order, is
// caught; an example that names one file is no list.
TEST(FormatLists, TheCheckCatchesAShortOrReorderedList) {
    const struct {
        const char* text;
        int lists;
        int faults;
    } cases[] = {
        {"Excel .xlsx/.xlsm, or OpenDocument .ods. Next.", 1, 1},
        {"Excel .xlsx/.xlsm/.xls, or OpenDocument .ods. Next.", 1, 0},
        {"Tried: Price.xlsx, Price.xlsm, Price.xls, Price.ods.", 1, 1},
        {"Tried: Price.xlsx, Price.xlsm, Price.ods, Price.xls.", 1, 0},
        {"Tried: Price.xlsx, Price.xlsm, Price.ods.\n\nExcel .xlsx or .ods.", 2, 2},
        {"cp examples/Price.xlsx ~/Price.xlsx and kliche ~/prices/2026.xlsx.", 0, 0},
        {"Saved as .xls. Then as .ods.", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ListsFound found = checkLists(c.text);
        EXPECT_EQ(found.formatLists + found.fallbackLists, c.lists);
        EXPECT_EQ(static_cast<int>(found.faults.size()), c.faults);
    }
}

} // namespace
