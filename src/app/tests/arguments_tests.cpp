// The command line of kliche, read without starting the program.

#include "app/arguments.h"

#include "kliche_config.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"
#include "testing/test_files.h"
#include "testing/wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kliche::app::Arguments;
using kliche::app::parseArguments;
using Command = Arguments::Command;
using kliche::testfiles::underWine;

// Why the cases of POSIX file system shapes cannot run under Wine.
constexpr const char* kPosixShapes =
    "a symbolic link loop and a named pipe: POSIX file system shapes that Windows (or Wine) has "
    "not got";

class ArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "shop");
        std::ofstream(dir_ / "prices 2026.xlsx") << "x";
        std::ofstream(dir_ / "-dash.xlsx") << "x";
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    kliche::testfiles::TempDir tempDir_{"kliche-args"};
    const fs::path& dir_ = tempDir_.path();
};

TEST_F(ArgumentsTest, NoArgumentReadsTheCurrentFolder) {
    const Arguments a = parseArguments({});
    EXPECT_EQ(a.command, Command::Run);
    EXPECT_FALSE(a.workbookFile);
    EXPECT_FALSE(a.workbookFolder);
}

TEST_F(ArgumentsTest, AFileIsTheWorkbookAndAFolderHoldsIt) {
    const Arguments file = parseArguments({at("prices 2026.xlsx")});
    EXPECT_EQ(file.command, Command::Run);
    EXPECT_EQ(file.workbookFile, fs::path(at("prices 2026.xlsx")));
    EXPECT_FALSE(file.workbookFolder);

    const Arguments folder = parseArguments({at("shop")});
    EXPECT_EQ(folder.command, Command::Run);
    EXPECT_EQ(folder.workbookFolder, fs::path(at("shop")));
    EXPECT_FALSE(folder.workbookFile);
}

// A name that is missing, cannot be looked at or is no regular file is the workbook's to
// report, in the window, where it is seen also when the program was started from the
// desktop; the run goes on to the window.
TEST_F(ArgumentsTest, AMissingOrUnusableNameIsLeftToTheWorkbooksReport) {
    const std::string tooLong = at(std::string(300, 'n'));
    for (const std::string& path : {tooLong, at("Price"), at("no folder/Price.xlsx"), at("pipe")}) {
        const Arguments a = parseArguments({path});
        EXPECT_EQ(a.command, Command::Run) << a.error;
        EXPECT_EQ(a.workbookFile, fs::path(path));
        EXPECT_FALSE(a.workbookFolder);
    }
}

// A symbolic link that points at itself likewise (a shape of the POSIX file systems).
TEST_F(ArgumentsTest, ASymbolicLinkLoopIsLeftToTheWorkbooksReport) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    fs::create_symlink("loop", dir_ / "loop");
    const Arguments a = parseArguments({at("loop")});
    EXPECT_EQ(a.command, Command::Run) << a.error;
    EXPECT_EQ(a.workbookFile, fs::path(at("loop")));
    EXPECT_FALSE(a.workbookFolder);
}

TEST_F(ArgumentsTest, QtOptionsPassAndDoubleDashEndsTheOptions) {
    const Arguments a = parseArguments({"-platform", "offscreen", "--style", "Fusion", "-reverse",
                                        "-stylesheet=a.qss", at("shop")});
    EXPECT_EQ(a.command, Command::Run) << a.error;
    EXPECT_EQ(a.workbookFolder, fs::path(at("shop")));

    const fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    const Arguments dashed = parseArguments({"--", "-dash.xlsx"});
    fs::current_path(cwd);
    EXPECT_EQ(dashed.command, Command::Run) << dashed.error;
    EXPECT_EQ(dashed.workbookFile, fs::path("-dash.xlsx"));
}

TEST_F(ArgumentsTest, HelpAndVersionWinOverTheRest) {
    EXPECT_EQ(parseArguments({"--help"}).command, Command::Help);
    EXPECT_EQ(parseArguments({at("shop"), "-h"}).command, Command::Help);
    EXPECT_EQ(parseArguments({"--version"}).command, Command::Version);
    EXPECT_EQ(kliche::app::versionText(), std::string("kliche ") + kliche::version + "\n");
    EXPECT_NE(kliche::app::helpText().find("kliche [ФАЙЛ | ПАПКА]"), std::string::npos);
}

TEST_F(ArgumentsTest, HelpNamesEveryFormatAndEveryNameTriedInAFolder) {
    const std::string help = kliche::app::helpText();
    EXPECT_NE(help.find("(" + kliche::listedExtensions() + ")"), std::string::npos) << help;
    EXPECT_NE(help.find("(или " + kliche::listedFallbackNames() + ")"), std::string::npos) << help;
    for (const kliche::WorkbookFormat& format : kliche::kWorkbookFormats)
        EXPECT_NE(help.find(std::string("Price") + std::string(format.extension)),
                  std::string::npos)
            << format.extension;
}

TEST_F(ArgumentsTest, WrongCommandLinesFailWithAMessage) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    kliche::testfiles::makeFifo(dir_ / "pipe");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{at("prices 2026.xlsx"), at("shop")},
         64,
         "kliche: укажите одну книгу цен или одну папку, а не две: " + at("prices 2026.xlsx") +
             " и " + at("shop") + "\nСправка: kliche --help\n"},
        {{"--open", at("shop")},
         64,
         "kliche: неизвестный параметр --open\nСправка: kliche --help\n"},
        {{"-x"}, 64, "kliche: неизвестный параметр -x\nСправка: kliche --help\n"},
        {{at("shop"), "-platform"},
         64,
         "kliche: после параметра -platform нужно значение\nСправка: kliche --help\n"},
        {{""}, 64, "kliche: пустое имя книги цен или папки\nСправка: kliche --help\n"},
    };
    for (const Case& c : cases) {
        const Arguments a = parseArguments(c.args);
        EXPECT_EQ(a.command, Command::Fail) << c.message;
        EXPECT_EQ(a.exitStatus, c.status) << c.message;
        EXPECT_EQ(a.error, c.message);
        EXPECT_FALSE(a.workbookFile);
        EXPECT_FALSE(a.workbookFolder);
    }
}

// The workbook of a run: where the command line points until the window's menu chooses
// another file; the file a reading used, for the menu's dialog and "О программе"; and the
// window's report when a reading fails.
TEST_F(ArgumentsTest, ThePriceSourceFollowsTheCommandLineThenTheChosenFile) {
    using kliche::app::PriceSource;
    kliche::PriceList prices;
    PriceSource source(parseArguments({at("shop")}));
    EXPECT_EQ(source.current(), fs::path(kliche::workbookDisplayName(at("shop"))));
    try {
        source.load(prices, u',', {});
        ADD_FAILURE() << "a folder without a workbook was read";
    } catch (const kliche::PriceError& e) {
        // Named with the system's own separator, as the reader joins the folder and the name.
        const std::string price = (dir_ / "shop" / "Price").string();
        EXPECT_EQ(std::string(e.what()).rfind("Книга цен " + price + " не найдена", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(source.current(), fs::path(at("shop/Price")));

    source.choose(KLICHE_SAMPLE_PRICE);
    EXPECT_EQ(source.current(), fs::path(kliche::workbookDisplayName(KLICHE_SAMPLE_PRICE)));
    bool sizeTextsRead = false;
    EXPECT_NO_THROW(source.load(prices, u',', [&] { sizeTextsRead = true; }));
    EXPECT_TRUE(sizeTextsRead);
    EXPECT_EQ(prices.SS, u"30");

    source.choose(at("prices 2026.xlsx")); // one byte, no workbook
    EXPECT_THROW(source.load(prices, u',', {}), kliche::PriceError);
    EXPECT_EQ(source.current(), fs::path(at("prices 2026.xlsx")));
}

} // namespace
