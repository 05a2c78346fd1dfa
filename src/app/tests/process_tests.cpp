// The real program started the way a shop starts it: with a workbook file, with a
// folder, or with nothing from a folder, and with wrong command lines. A probe
// preloaded into the process (window_probe.cpp) prints what the first window shows
// and ends the run, so these run on the offscreen platform without a display.

#include "kliche_config.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"
#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSampleLabel5 = "label Label5: Максимальный размер для гравировки - 30x40 см";

// `out` is the probe's report.
using ProgramRun = kliche::testprocess::ChildRun;
using Arguments = std::vector<std::string>;

std::string joined(const Arguments& arguments) {
    std::string line;
    for (const std::string& a : arguments)
        line += (line.empty() ? "" : " ") + a;
    return line;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "empty"); }

    // How a run is started besides its folder and arguments.
    struct Start {
        bool display = true;         // false: no display of any kind, so the run must end before Qt
        bool terminal = false;       // standard input is a terminal, as in a shell
        bool answerMessages = false; // the probe answers message boxes and goes on
    };

    // Starts kliche in `cwd`, its standard input and error not a terminal (as a file
    // manager or a menu starts it); with `display` false there is no display of any kind,
    // so the run must end before Qt starts.
    ProgramRun run(const fs::path& cwd, const Arguments& arguments, bool display = true) const {
        Start start;
        start.display = display;
        return run(cwd, arguments, start);
    }

    ProgramRun run(const fs::path& cwd, const Arguments& arguments, const Start& start) const {
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        // The probe comes before the sanitizer run-time in a sanitizer build.
        asan += ":verify_asan_link_order=0";
        kliche::testprocess::ChildSpec spec;
        spec.program = kliche::buildtree::program;
        spec.arguments = arguments;
        spec.directory = cwd;
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        spec.environment = {"LC_ALL=C.UTF-8", "ASAN_OPTIONS=" + asan};
        if (start.display)
            spec.environment.insert(spec.environment.end(),
                                    {"QT_QPA_PLATFORM=offscreen",
                                     std::string("LD_PRELOAD=") + kliche::buildtree::windowProbe});
        if (start.answerMessages) spec.environment.push_back("KLICHE_PROBE_ANSWER_MESSAGES=1");
        if (!choose_.empty()) spec.environment.push_back("KLICHE_PROBE_CHOOSE=" + choose_);
        int terminal = -1;
        if (start.terminal) {
            // The terminal's other end stays open while the program runs, so that the
            // terminal is there for it to see.
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master, 0);
            if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
                terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            EXPECT_GE(terminal, 0);
            spec.inputFd = terminal;
            ProgramRun r = kliche::testprocess::runChild(spec);
            if (terminal >= 0) ::close(terminal);
            if (master >= 0) ::close(master);
            return r;
        }
        return kliche::testprocess::runChild(spec);
    }

    void copySample(const fs::path& to) const {
        fs::create_directories(to.parent_path());
        fs::copy_file(KLICHE_SAMPLE_PRICE, to);
    }

    // The button the probe chooses in a message box instead of OK, where there is one.
    std::string choose_;
    kliche::testfiles::TempDir tempDir_{"kliche-run"};
    fs::path dir_ = fs::canonical(tempDir_.path());
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ProgramTest, ReadsTheWorkbookFileFolderOrCurrentFolder) {
    copySample(dir_ / "orders" / "prices 2026.xlsx");
    copySample(dir_ / "shop" / "Price.xlsx");
    copySample(dir_ / "here" / "Price");
    struct Case {
        const char* what;
        fs::path cwd;
        Arguments arguments;
    };
    for (const Case& c : {
             Case{"a file", dir_ / "empty", {dir_ / "orders" / "prices 2026.xlsx"}},
             Case{"a relative file", dir_ / "orders", {"prices 2026.xlsx"}},
             Case{"a folder", dir_ / "empty", {dir_ / "shop"}},
             Case{"no argument", dir_ / "here", {}},
             Case{"a Qt option and a file",
                  dir_ / "empty",
                  {"-style", "Fusion", dir_ / "orders" / "prices 2026.xlsx"}},
         }) {
        const ProgramRun r = run(c.cwd, c.arguments);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
        // The main window, with the title and icon it always has, and the sample's prices.
        EXPECT_TRUE(has(r.out, "window Form1 \"Расчет стоимости клише\" icon 48 128 256\n"))
            << c.what << "\n"
            << r.out;
        EXPECT_TRUE(has(r.out, kSampleLabel5 + "\n")) << c.what << "\n" << r.out;
    }
}

TEST_F(ProgramTest, WithoutAWorkbookTheReportSaysWhereItLooked) {
    fs::create_directories(dir_ / "shop");
    for (const auto& [cwd, arguments, looked] : {
             std::tuple{dir_ / "empty", Arguments{}, dir_ / "empty"},
             std::tuple{dir_ / "empty", Arguments{dir_ / "shop"}, dir_ / "shop"},
         }) {
        const ProgramRun r = run(cwd, arguments);
        EXPECT_EQ(r.status, 3) << r.out << r.err; // the probe ends the run at the report
        EXPECT_TRUE(
            has(r.out, "icon 48 128 256\nmessage: Книга цен " + (looked / "Price").string() +
                           " не найдена (нет и файлов Price.xlsx, Price.xlsm, Price.ods, Price.xls "
                           "в той же папке).\nОбразец книги цен: " +
                           kliche::samplePlace + "."))
            << r.out;
    }
}

// Started with no workbook, the message offers to open one; choosing that opens the
// workbook dialog straight from the message.
TEST_F(ProgramTest, WithoutAWorkbookTheMessageOpensTheWorkbookDialog) {
    Start start;
    start.answerMessages = true;
    choose_ = "Открыть книгу цен…";
    const ProgramRun r = run(dir_ / "empty", {}, start);
    EXPECT_EQ(r.status, 5) << r.out << r.err; // the probe ends the run at the next window
    EXPECT_TRUE(
        has(r.out, "message: Книга цен " + (dir_ / "empty" / "Price").string() + " не найдена"))
        << r.out;
    const std::size_t message = r.out.find("message: ");
    const std::size_t dialog = r.out.find("\"Открыть книгу цен\"");
    ASSERT_NE(dialog, std::string::npos) << r.out;
    EXPECT_GT(dialog, message);
    EXPECT_FALSE(has(r.out, "window Form1")) << r.out; // the dialog comes before the window
}

// A named pipe as Price is reported as no workbook and the window opens all the same:
// nothing waits for a writer that never comes.
TEST_F(ProgramTest, APipeAsPriceIsReportedNotWaitedOn) {
    fs::create_directories(dir_ / "shop");
    for (const fs::path& folder : {dir_ / "empty", dir_ / "shop"})
        ASSERT_EQ(::mkfifo((folder / "Price").c_str(), 0600), 0);
    for (const auto& [cwd, arguments, folder] : {
             std::tuple{dir_ / "empty", Arguments{}, dir_ / "empty"},
             std::tuple{dir_ / "empty", Arguments{(dir_ / "shop").string()}, dir_ / "shop"},
         }) {
        const ProgramRun r = run(cwd, arguments);
        EXPECT_EQ(r.status, 3) << r.out << r.err; // the probe ends the run at the report
        EXPECT_TRUE(has(r.out, "icon 48 128 256\nmessage: Книга цен " +
                                   (folder / "Price").string() +
                                   " не является книгой: это не обычный файл, а канал, "
                                   "устройство или сокет."))
            << r.out;
    }
}

// A wrong command line ends the run with its status and a line on standard error; from a
// terminal, or where no window can be shown, that is all, but started from the desktop
// (nothing reads its error output) the line comes up in a message box first.
TEST_F(ProgramTest, WrongCommandLinesEndBeforeAnyWindow) {
    copySample(dir_ / "orders" / "a.xlsx");
    copySample(dir_ / "orders" / "b.xlsx");
    struct Case {
        Arguments arguments;
        int status;
        std::string message;
    };
    struct Way {
        const char* name;
        Start start;
        bool messageBox;
    };
    for (const Case& c : {
             Case{{"a.xlsx", "b.xlsx"},
                  64,
                  "kliche: укажите одну книгу цен или одну папку, а не две: a.xlsx и b.xlsx\n"},
             Case{{"--print", "a.xlsx"}, 64, "kliche: неизвестный параметр --print\n"},
         }) {
        for (const Way& way : {
                 Way{"from a terminal", Start{true, true, true}, false},
                 Way{"without a display", Start{false, false, true}, false},
                 Way{"from the desktop", Start{true, false, true}, true},
             }) {
            SCOPED_TRACE(joined(c.arguments) + ", " + way.name);
            const ProgramRun r = run(dir_ / "orders", c.arguments, way.start);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_TRUE(r.err.starts_with(c.message)) << r.err;
            if (way.messageBox) {
                std::string shown = c.message;
                shown.pop_back(); // the box shows the lines without the last line break
                EXPECT_TRUE(has(r.out, "icon 48 128 256\nmessage: " + shown +
                                           "\nСправка: kliche "
                                           "--help\n"))
                    << r.out;
                EXPECT_FALSE(has(r.out, "window Form1")) << r.out;
            } else {
                EXPECT_EQ(r.out, ""); // no window was shown
            }
        }
    }
}

// A workbook named on the command line that is not there, or is no file, is reported the
// way a missing Price is, naming the path, and the window opens all the same: started
// from the desktop, the shop sees why the prices are empty.
TEST_F(ProgramTest, AMissingOrUnusableWorkbookFileIsReportedThenTheWindowOpens) {
    fs::create_directories(dir_ / "orders");
    ASSERT_EQ(::mkfifo((dir_ / "orders" / "pipe.xlsx").c_str(), 0600), 0);
    // A workbook that is not there at all: the report says where the sample is too.
    const std::string sample = std::string("\nОбразец книги цен: ") + kliche::samplePlace + ".";
    for (const auto& [arguments, report] : {
             std::pair{Arguments{"c.xlsx"}, "Книга цен " + (dir_ / "orders" / "c.xlsx").string() +
                                                " не найдена." + sample},
             std::pair{Arguments{(dir_ / "gone" / "Price.ods").string()},
                       "Книга цен " + (dir_ / "gone" / "Price.ods").string() + " не найдена." +
                           sample},
             std::pair{Arguments{"pipe.xlsx"},
                       "Книга цен " + (dir_ / "orders" / "pipe.xlsx").string() +
                           " не является книгой: это не обычный файл, а канал, устройство или "
                           "сокет."},
         }) {
        SCOPED_TRACE(joined(arguments));
        Start start;
        start.answerMessages = true;
        const ProgramRun r = run(dir_ / "orders", arguments, start);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.out, "message: " + report + "\nwindow Form1 \"Расчет стоимости клише\""))
            << r.out;
        EXPECT_TRUE(has(r.out, "label Label5: \n")) << r.out; // nothing was read
    }
}

TEST_F(ProgramTest, HelpAndVersionNeedNoDisplay) {
    const ProgramRun help = run(dir_ / "empty", {"--help"}, false);
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Использование: kliche [ФАЙЛ | ПАПКА]\n")) << help.out;
    const ProgramRun version = run(dir_ / "empty", {"--version"}, false);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kliche ") + kliche::version + "\n");
}

} // namespace
