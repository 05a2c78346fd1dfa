// Every manual page (English and Russian, all three programs) lists in its exit-status
// section exactly the codes the program returns, so that a page cannot promise a code
// the program never gives (or leave out one it gives).

#include "app/arguments.h"
#include "prices/tool/exit_status.h"
#include "quote/quote_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kliche;

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The codes of the exit-status section: each paragraph ".TP" whose tag is ".B code".
std::set<int> documentedCodes(const std::string& page, const std::string& heading) {
    std::set<int> codes;
    std::istringstream lines(page);
    std::string line;
    bool inSection = false;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        if (line.starts_with(".SH")) {
            inSection = line == ".SH " + heading;
            continue;
        }
        if (!inSection) continue;
        if (tagNext && line.starts_with(".B ")) codes.insert(std::stoi(line.substr(3)));
        tagNext = line == ".TP";
    }
    return codes;
}

TEST(ManualPages, ExitStatusSectionsListTheProgramsOwnCodes) {
    const fs::path source = KLICHE_SOURCE_DIR;
    const struct {
        const char* page;
        std::set<int> codes;
    } programs[] = {
        {"kliche.1.in", {0, app::exitUsage}},
        {"kliche-quote.1.in", {kQuoteOk, kQuoteRejected, kQuoteRefused}},
        {"kliche-prices.1.in",
         {kPricesComplete, kPricesStopped, kPricesUnusable, kPricesUsage, kPricesOutputLost}},
    };
    const struct {
        const char* folder;
        const char* heading;
    } languages[] = {{"data/man", "EXIT STATUS"}, {"data/man/ru", "КОД ВЫХОДА"}};
    for (const auto& program : programs)
        for (const auto& language : languages) {
            const fs::path file = source / language.folder / program.page;
            SCOPED_TRACE(file.string());
            const std::string page = readText(file);
            ASSERT_FALSE(page.empty());
            EXPECT_EQ(documentedCodes(page, language.heading), program.codes);
        }
}

} // namespace
