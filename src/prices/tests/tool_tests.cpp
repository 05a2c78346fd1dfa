// kliche-prices as a script sees it: exit status and output.

#include "child_process.h"
#include "test_files.h"
#include <price_loader.h>
#include <workbook_formats.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string output; // output and error output as a terminal shows them
};

// The locale is fixed: the decimal separator comes from it. Locales other than C.UTF-8
// come from the ones compiled for the tests.
ToolRun runTool(const std::vector<std::string>& arguments, const std::string& locale = "C.UTF-8") {
    kliche::testprocess::ChildSpec spec;
    spec.program = KLICHE_PRICES_TOOL;
    spec.arguments = arguments;
    spec.environment = {"LC_ALL=" + locale, "LANG=" + locale};
    if (locale != "C.UTF-8") spec.environment.push_back("LOCPATH=" KLICHE_TEST_LOCPATH);
    spec.errorsIntoOut = true;
    const kliche::testprocess::ChildRun run = kliche::testprocess::runChild(spec);
    return {run.status, run.out};
}

TEST(PricesTool, PrintsEveryCellOfTheSampleAndSucceeds) {
    const fs::path sample = KLICHE_SAMPLE_PRICE;
    const ToolRun text = runTool({sample});
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find(" 1  M2   SS              \"30\"\n"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("42  A19  TP              0.5\n"), std::string::npos) << text.output;

    // A directory stands for the Price workbook in it.
    const ToolRun json = runTool({"--json", sample.parent_path()});
    EXPECT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"complete\": true"), std::string::npos);
    EXPECT_NE(
        json.output.find(
            R"j({"index": 42, "address": "A19", "field": "TP", "kind": "number", "read": true, "value": 0.5})j"),
        std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\"error\": null"), std::string::npos);
}

TEST(PricesTool, NamesTheCellWhereReadingStopped) {
    // A Russian locale reads the text " 12,5 " in C3 as a number, so the reading gets to J5.
    const ToolRun r =
        runTool({"--json", fs::path(KLICHE_PRICE_FIXTURES) / "op_bad_j5.xlsx"}, "ru_RU.UTF-8");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(
        r.output.find(
            R"j("error": {"cell": "J5", "field": "Zena_Otv", "message": "Could not convert variant of type (OleStr) into type (Double)"})j"),
        std::string::npos)
        << r.output;
    EXPECT_NE(
        r.output.find(
            R"j("address": "J6", "field": "Zena_Frezer", "kind": "number", "read": true, "value": 6})j"),
        std::string::npos);
    EXPECT_NE(
        r.output.find(
            R"j("address": "J5", "field": "Zena_Otv", "kind": "number", "read": false, "value": null})j"),
        std::string::npos);
}

TEST(PricesTool, ReportsAnUnusableFileAndArguments) {
    const kliche::testfiles::TempDir dir("kliche-prices-empty");
    const fs::path empty = dir.path() / "empty";
    std::ofstream(empty).close();
    const ToolRun r = runTool({empty});
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(
        r.output.find("Книгу цен прочитать не удалось: Книга цен " + empty.string() + " пуста"),
        std::string::npos)
        << r.output;

    EXPECT_EQ(runTool({"--bogus"}).status, 64);
}

TEST(PricesTool, HelpNamesEveryNameTriedInAFolder) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_NE(help.output.find("(или " + kliche::listedFallbackNames() + ");"), std::string::npos)
        << help.output;
    for (const std::string& name : kliche::priceFallbackNames())
        EXPECT_NE(help.output.find(name), std::string::npos) << name;
}

// The message of a run: the rest of the line that says where the reading stopped.
std::string toolMessage(const std::string& output) {
    for (const std::string prefix :
         {"Книгу цен прочитать не удалось: ", "Чтение остановилось на "}) {
        const std::size_t at = output.find(prefix);
        if (at == std::string::npos) continue;
        const std::size_t from =
            prefix.starts_with("Книгу") ? at + prefix.size() : output.find("): ", at) + 3;
        return output.substr(from, output.find('\n', from) - from);
    }
    return "no message in: " + output;
}

// The tool exists to show what the window would read, so for the same folder it gives
// the window's message word for word: the window's loader is loadPrices on its folder.
TEST(PricesTool, GivesTheWindowsMessageForTheSameFolder) {
    using namespace kliche;
    using namespace kliche::testfiles;
    const std::string sample = readFile(KLICHE_SAMPLE_PRICE);
    const struct {
        const char* name;
        std::string bytes; // the folder's Price; empty for none
    } cases[] = {
        {"missing workbook", ""},
        {"damaged workbook", sample.substr(0, sample.size() / 2)},
        {"bad cell", readFile(fs::path(KLICHE_PRICE_FIXTURES) / "op_bad_j5.xlsx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.bytes.empty()) writeFile(dir.path() / "Price", c.bytes);
        std::string window;
        PriceList prices;
        try {
            loadPrices(dir.path(), prices, u'.', {});
        } catch (const PriceError& e) {
            window = e.what();
        }
        ASSERT_FALSE(window.empty());
        const ToolRun tool = runTool({dir.path()});
        EXPECT_NE(tool.status, 0);
        EXPECT_EQ(toolMessage(tool.output), window);
    }
}

} // namespace

namespace {

// A workbook saved as .xls prints exactly what its .xlsx twin prints, but for the file name.
TEST(PricesTool, AnXlsPrintsWhatItsXlsxTwinPrints) {
    const fs::path xls = KLICHE_XLS_FIXTURES;
    auto withoutFile = [](std::string json) {
        const auto at = json.find("\"file\": ");
        return at == std::string::npos ? json : json.erase(at, json.find('\n', at) - at);
    };
    const std::vector<std::pair<fs::path, fs::path>> twins = {
        {fs::path(KLICHE_SAMPLE_PRICE), xls / "libreoffice_sample.xls"},
        {fs::path(KLICHE_SAMPLE_PRICE), xls / "gnumeric_sample.xls"},
        {xls / "gnumeric_kinds.xlsx", xls / "gnumeric_kinds.xls"},
        {xls / "gnumeric_kinds.xlsx", xls / "gnumeric_kinds_biff7.xls"},
        {xls / "libreoffice_kinds.xlsx", xls / "libreoffice_kinds.xls"},
    };
    for (const auto& [xlsx, twin] : twins) {
        SCOPED_TRACE(twin.filename().string());
        const ToolRun a = runTool({"--json", xlsx}, "ru_RU.UTF-8");
        const ToolRun b = runTool({"--json", twin}, "ru_RU.UTF-8");
        EXPECT_EQ(b.status, a.status);
        EXPECT_NE(b.output.find("\"cells\": ["), std::string::npos) << b.output;
        EXPECT_EQ(withoutFile(b.output), withoutFile(a.output));
    }
}

} // namespace
