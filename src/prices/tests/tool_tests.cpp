// kliche-prices as a script sees it: exit status and output.

#include "convert/chars.h"
#include "convert/json_text.h"
#include "convert/path_text.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"
#include "testing/test_files.h"
#include "testing/test_names.h"
#include "testing/windows_user.h"
#include "testing/wine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kliche::testfiles::underWine;

// Why the cases of POSIX file system shapes cannot run under Wine.
constexpr const char* kPosixShapes =
    "named pipes and symbolic links in folders, file modes, /dev/stdin, folders entered by a "
    "descriptor: POSIX file system shapes that Windows (or Wine) has not got";

struct ToolRun {
    int status = -1;
    std::string output; // output and error output as a terminal shows them
};

// The locale is fixed: the decimal separator comes from it. Locales other than C.UTF-8
// come from the ones compiled for the tests.
kliche::testprocess::ChildSpec toolSpec(const std::vector<std::string>& arguments,
                                        const std::string& locale = "C.UTF-8") {
    kliche::testprocess::ChildSpec spec;
    spec.program = kliche::buildtree::pricesTool;
    spec.arguments = arguments;
    spec.environment = {"LC_ALL=" + locale, "LANG=" + locale};
    if (locale != "C.UTF-8")
        spec.environment.push_back(std::string("LOCPATH=") + kliche::buildtree::testLocales);
    spec.errorsIntoOut = true;
    return spec;
}

ToolRun runSpec(const kliche::testprocess::ChildSpec& spec) {
    const kliche::testprocess::ChildRun run = kliche::testprocess::runChild(spec);
    return {run.status, run.out};
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& locale = "C.UTF-8") {
    return runSpec(toolSpec(arguments, locale));
}

// A report that did not reach standard output (here a device that takes nothing) fails the
// run with status 74 and says why on standard error, whatever the workbook held.
TEST(PricesTool, OutputThatCannotBeWrittenFailsTheRun) {
    if (underWine()) GTEST_SKIP() << kPosixShapes << "; here /dev/full as standard output";
    const fs::path sample = KLICHE_SAMPLE_PRICE;
    const int full = kliche::testfiles::openForChildOutput("/dev/full");
    ASSERT_GE(full, 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{sample.string()}, {"--json", sample.string()}, {"--version"}}) {
        SCOPED_TRACE(arguments.front());
        kliche::testprocess::ChildSpec spec = toolSpec(arguments, "C.UTF-8");
        spec.outputFd = full;
        spec.errorsIntoOut = false;
        const kliche::testprocess::ChildRun run = kliche::testprocess::runChild(spec);
        EXPECT_EQ(run.status, 74);
        // The reason is the system's when the failing write is the last (a short report
        // kept whole until the exit); one line in Russian either way.
        EXPECT_EQ(run.err.rfind("kliche-prices: стандартный вывод не записать: ", 0), 0u)
            << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    ::close(full);
}

TEST(PricesTool, PrintsEveryCellOfTheSampleAndSucceeds) {
    const fs::path sample = KLICHE_SAMPLE_PRICE;
    const ToolRun text = runTool({sample.string()});
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find(" 1  M2   SS              \"30\"\n"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("42  A19  TP              0.5\n"), std::string::npos) << text.output;

    // A directory stands for the Price workbook in it.
    const ToolRun json = runTool({"--json", sample.parent_path().string()});
    EXPECT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"complete\": true"), std::string::npos);
    EXPECT_NE(
        json.output.find(
            R"j({"index": 42, "address": "A19", "field": "TP", "kind": "number", "read": true, "value": 0.5})j"),
        std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("\"error\": null"), std::string::npos);
    EXPECT_NE(json.output.find("\"warning\": null"), std::string::npos);
}

// A workbook saved with its help sheet active reads as all zeros: every cell is read, as
// the rules say, and the tool says why the prices are missing.
TEST(PricesTool, WarnsWhenTheSheetReadHoldsNoPrice) {
    const fs::path file = fs::path(kliche::buildtree::priceFixtures) / "ods_help_sheet_first.ods";
    const std::string warning =
        "Книга цен " + fs::absolute(file).lexically_normal().string() +
        ", лист «Справка»: ни в одной ячейке цен нет числа. Возможно, книга сохранена с другим "
        "активным листом: сделайте активным лист с ценами и сохраните книгу.";
    const ToolRun text = runTool({file.string()});
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Прочитаны все ячейки (42).\nВнимание: " + warning + "\n"),
              std::string::npos)
        << text.output;
    const ToolRun json = runTool({"--json", file.string()});
    EXPECT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"complete\": true"), std::string::npos) << json.output;
    std::string escaped; // a Windows path's separators, as JSON writes them
    for (const char c : warning)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(json.output.find("\"warning\": \"" + escaped + "\"\n}"), std::string::npos)
        << json.output;
}

TEST(PricesTool, NamesTheCellWhereReadingStopped) {
    if (const std::string why = kliche::testfiles::notARussianUser(); !why.empty())
        GTEST_SKIP() << why;
    // A Russian locale reads the text " 12,5 " in C3 as a number, so the reading gets to J5.
    const ToolRun r = runTool(
        {"--json", (fs::path(kliche::buildtree::priceFixtures) / "op_bad_j5.xlsx").string()},
        "ru_RU.UTF-8");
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
    const ToolRun r = runTool({empty.string()});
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
        {"bad cell", readFile(fs::path(kliche::buildtree::priceFixtures) / "op_bad_j5.xlsx")},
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
        const ToolRun tool = runTool({dir.path().string()});
        EXPECT_NE(tool.status, 0);
        EXPECT_EQ(toolMessage(tool.output), window);
    }
}

// Shops name their folders and workbooks in Russian: such a name reaches the reader and
// comes back in the JSON unchanged, on every system.
TEST(PricesTool, ReadsAWorkbookWithACyrillicNameInACyrillicFolder) {
    kliche::testfiles::TempDir dir;
    const fs::path folder = dir.path() / kliche::pathFromUtf8("Цены 2026");
    fs::create_directory(folder);
    const fs::path workbook = folder / kliche::pathFromUtf8("Прайс.xlsx");
    fs::copy_file(KLICHE_SAMPLE_PRICE, workbook);
    fs::copy_file(KLICHE_SAMPLE_PRICE, folder / "Price");
    const std::pair<fs::path, fs::path> rows[] = {{workbook, workbook}, {folder, folder / "Price"}};
    for (const auto& [named, read] : rows) {
        SCOPED_TRACE(kliche::utf8Of(named));
        const ToolRun r = runTool({"--json", kliche::utf8Of(named)});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\"file\": " + kliche::jsonString(kliche::utf8Of(read)) + ","),
                  std::string::npos)
            << r.output;
    }
}

// A file name in another encoding goes into the JSON as U+FFFD, as kliche-quote's JSON
// has it, so that the output stays UTF-8.
TEST(PricesTool, JsonIsUtf8WhateverTheFileIsCalled) {
    if (underWine())
        GTEST_SKIP() << "Windows keeps file names in UTF-16: there is no name in another "
                        "encoding to read";
    kliche::testfiles::TempDir dir;
    const fs::path latin1 = dir.path() / "Pr\xE9is";
    fs::copy_file(KLICHE_SAMPLE_PRICE, latin1);
    const ToolRun r = runTool({"--json", latin1.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    for (std::size_t i = 0; i < r.output.size();) {
        const auto sequence = kliche::chars::decodeUtf8(std::string_view(r.output).substr(i));
        ASSERT_TRUE(sequence.valid) << "byte " << i << " of " << r.output;
        i += sequence.length;
    }
    EXPECT_NE(r.output.find("\"file\": \"" + dir.path().string() + "/Pr\xEF\xBF\xBDis\""),
              std::string::npos)
        << r.output;
}

// ---- Names that are no workbook file ------------------------------------------------

struct FileShape {
    const char* name;
    // Puts the shape below `dir` and gives what the tool is told to read.
    std::function<fs::path(const fs::path& dir)> make;
    // The report after "Книга цен FILE ".
    std::string report;
    // Only file rights keep it from being read.
    bool rights = false;
    // Why the shape cannot be made or read as it is meant under Wine; null: it can.
    const char* notUnderWine = kPosixShapes;
};

void PrintTo(const FileShape& shape, std::ostream* os) {
    *os << shape.name;
}

const std::string kNotAFile =
    "не является книгой: это не обычный файл, а канал, устройство или сокет.";
const std::string kLoop = "не читается: в пути петля символических ссылок.";
const std::string kTooLong = "не читается: путь слишком длинный.";

std::vector<FileShape> fileShapes() {
    using namespace kliche::testfiles;
    auto inFolder = [](const fs::path& dir, void (*make)(const fs::path&)) {
        make(dir / "Price");
        return dir;
    };
    return {
        {"named pipe",
         [](const fs::path& d) {
             makeFifo(d / "prices");
             return d / "prices";
         },
         kNotAFile},
        {"folder whose Price is a named pipe",
         [inFolder](const fs::path& d) { return inFolder(d, makeFifo); }, kNotAFile},
        {"symbolic link loop",
         [](const fs::path& d) {
             makeSymlinkLoop(d / "prices");
             return d / "prices";
         },
         kLoop},
        {"folder whose Price is a symbolic link loop",
         [inFolder](const fs::path& d) { return inFolder(d, makeSymlinkLoop); }, kLoop},
        {"path longer than the system takes", [](const fs::path& d) { return tooLongPath(d); },
         kTooLong, false,
         "Wine takes paths longer than Windows' 260 characters: the name is looked up and found "
         "missing rather than refused as too long"},
        {"folder whose Price links to a name too long",
         [inFolder](const fs::path& d) { return inFolder(d, makeSymlinkToTooLongName); }, kTooLong},
        {"file without the right to read it",
         [](const fs::path& d) {
             fs::copy_file(KLICHE_SAMPLE_PRICE, d / "prices.xlsx");
             fs::permissions(d,
                             fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
             fs::permissions(d / "prices.xlsx", fs::perms::none);
             return d / "prices.xlsx";
         },
         "не читается: нет прав на чтение файла.", true},
        {"folder that may not be entered",
         [](const fs::path& d) {
             fs::create_directory(d / "closed");
             fs::copy_file(KLICHE_SAMPLE_PRICE, d / "closed" / "Price");
             fs::permissions(d,
                             fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
             fs::permissions(d / "closed", fs::perms::none);
             return d / "closed" / "Price";
         },
         "не читается: нет прав на вход в папку на пути к ней.", true},
    };
}

class PricesToolFileShape : public ::testing::TestWithParam<FileShape> {};

// Whatever the name stands for, the tool ends with a report of what it is, and never
// waits on it.
TEST_P(PricesToolFileShape, IsReportedForWhatItIs) {
    const FileShape& shape = GetParam();
    if (underWine() && shape.notUnderWine) GTEST_SKIP() << shape.notUnderWine;
    kliche::testfiles::TempDir dir;
    const fs::path given = shape.make(dir.path());
    std::error_code ec;
    const fs::path workbook = fs::is_directory(given, ec) ? given / "Price" : given;
    const auto spec = toolSpec({given.string()});
    const ToolRun r = runSpec(shape.rights ? kliche::testprocess::withoutRootsRights(spec) : spec);
    fs::permissions(dir.path(), fs::perms::owner_all);
    for (const char* closed : {"closed", "prices.xlsx"})
        fs::permissions(dir.path() / closed, fs::perms::owner_all, ec);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(toolMessage(r.output), "Книга цен " + workbook.string() + " " + shape.report);
}

INSTANTIATE_TEST_SUITE_P(Names, PricesToolFileShape, ::testing::ValuesIn(fileShapes()),
                         kliche::RowName());

// Standard input left open by a program that writes nothing is no workbook either.
TEST(PricesTool, AnIdlePipeOnStandardInputIsReportedNotWaitedOn) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    kliche::testfiles::TempDir dir;
    const kliche::testfiles::IdlePipe pipe(dir.path());
    auto spec = toolSpec({"/dev/stdin"});
    spec.inputFd = pipe.readingEnd();
    const ToolRun r = runSpec(spec);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(toolMessage(r.output), "Книга цен /dev/stdin " + kNotAFile);
}

// From a folder whose full path is longer than the system takes in one name, the
// Price workbook there is still read.
TEST(PricesTool, ReadsThePriceOfAFolderWithAPathTooLongToName) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    kliche::testfiles::TempDir dir;
    const kliche::testfiles::DeepFolder deep(dir.path());
    deep.copyIn(KLICHE_SAMPLE_PRICE, "Price");
    auto spec = toolSpec({});
    spec.directoryFd = deep.descriptor();
    const ToolRun r = runSpec(spec);
    EXPECT_EQ(r.status, 0) << r.output.substr(0, 500);
    EXPECT_NE(r.output.find("Прочитаны все ячейки (42)."), std::string::npos);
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
        const ToolRun a = runTool({"--json", xlsx.string()}, "ru_RU.UTF-8");
        const ToolRun b = runTool({"--json", twin.string()}, "ru_RU.UTF-8");
        EXPECT_EQ(b.status, a.status);
        EXPECT_NE(b.output.find("\"cells\": ["), std::string::npos) << b.output;
        EXPECT_EQ(withoutFile(b.output), withoutFile(a.output));
    }
}

} // namespace
