// kliche-quote as a script sees it (exit status, output), and checked against the
// window itself: for random orders and random price workbooks, the tool prints the very
// quote that the headless window copies for the same clicks. A batch answers each line as
// one run of the tool would; the PDF page holds the customer's quote.

#include "windows/tests/window_fixture.h"

#include "windows/tests/price_cells_writer.h"

#include "convert/convert.h"
#include "cost/quote.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"
#include "testing/pdf_text.h"
#include "testing/test_files.h"
#include "testing/windows_user.h"
#include "testing/wine.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace kliche {
namespace {

namespace fs = std::filesystem;

using ToolRun = testprocess::ChildRun;
using testfiles::underWine;

// Why the cases of POSIX file system shapes cannot run under Wine.
constexpr const char* kPosixShapes =
    "named pipes, devices, disks of their own (tmpfs), /dev/full as standard output, a pipe "
    "whose reader has gone with SIGPIPE ignored, folders entered by a descriptor: POSIX shapes "
    "that Windows (or Wine) has not got";

// Runs kliche-quote in `dir` with a fixed locale ("C.UTF-8": the point is the
// separator; "ru_RU.UTF-8" from the locales compiled for the tests: the comma).
// `directoryFd`, when given, is a folder too deep to name to start in instead of `dir`.
// A tool that waits for input that never comes is killed after a minute instead of
// holding the tests up.
ToolRun runQuote(const std::vector<std::string>& args, const fs::path& dir,
                 const std::string& locale = "C.UTF-8", int directoryFd = -1) {
    testprocess::ChildSpec spec;
    spec.program = kliche::buildtree::quoteTool;
    spec.arguments = args;
    spec.directory = dir;
    spec.directoryFd = directoryFd;
    spec.environment = {"LC_ALL=" + locale, "LANG=" + locale};
    if (locale != "C.UTF-8")
        spec.environment.push_back(std::string("LOCPATH=") + kliche::buildtree::testLocales);
    return testprocess::runChild(spec);
}

// The largest sizes are written as numbers; the reader turns them into the size texts.
void writeWorkbook(const fs::path& file, const PriceList& p, const std::array<double, 4>& limits) {
    lxw_workbook* book = workbook_new(file.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Price");
    writePriceCells(sheet, p);
    worksheet_write_number(sheet, 1, 12, limits[0], nullptr); // M2
    worksheet_write_number(sheet, 2, 12, limits[1], nullptr); // M3
    worksheet_write_number(sheet, 1, 13, limits[2], nullptr); // N2
    worksheet_write_number(sheet, 2, 13, limits[3], nullptr); // N3
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

// An order in the tool's words, and the same order as clicks and keys in the window.
struct Order {
    std::string material = "magnesium", method = "etching", type = "stamping";
    std::string thickness, source; // empty: not given
    std::string width, height;
    bool bevel = false, milling = false, deep = false;
    int holes = -1, counterMatrices = -1; // -1: not given
    std::string urgent;

    std::vector<std::string> args() const {
        std::vector<std::string> a = {"--material", material, "--method", method, "--type", type};
        if (!thickness.empty()) a.insert(a.end(), {"--thickness", thickness});
        if (!source.empty()) a.insert(a.end(), {"--source", source});
        a.insert(a.end(), {"--size", width + "x" + height});
        if (bevel) a.push_back("--bevel");
        if (milling) a.push_back("--milling");
        if (holes >= 0) a.insert(a.end(), {"--holes", std::to_string(holes)});
        if (counterMatrices >= 0)
            a.insert(a.end(), {"--counter-matrices", std::to_string(counterMatrices)});
        if (deep) a.push_back("--deep");
        if (!urgent.empty()) a.insert(a.end(), {"--urgent", urgent});
        return a;
    }
};

// What the window shows for an order: the copied quote, or the message that rejected it.
struct WindowOutcome {
    std::u16string quote;    // the customer's, as Ctrl+C copies it
    std::u16string detailed; // "Копировать расчет с выкладками"
    std::u16string label;
    std::u16string rejection;
};

class QuoteToolTest : public WindowTest {
protected:
    testfiles::TempDir dir;
    fs::path workbook = dir.path() / "Price.xlsx";

    // Starts the window on `workbook`, read as the tool reads it.
    void startOnWorkbook(char16_t separator, char16_t group) {
        session.decimalSeparator = separator;
        session.groupSeparator = group;
        session.priceLoader = [this](PriceList& out, const std::function<void()>& sizeTextsRead) {
            loadPrices(workbook, out, session.decimalSeparator, sizeTextsRead);
        };
        f = &startUp(session);
    }

    void typeKeys(const std::string& keys) {
        for (const char c : keys)
            f->userChar(static_cast<char16_t>(c));
    }

    // The order entered by hand: material, method, (deep before the plate type under
    // engraving), type, thickness, source, width, a click into the height, height, the
    // works and services, "Рассчитать"; then Ctrl+C.
    WindowOutcome enter(const Order& o) {
        WindowOutcome result;
        host.defaultModal = [&result](ui::Form& form) {
            auto& dialog = dynamic_cast<TForm5&>(form);
            result.rejection = dialog.Label1->caption();
            dialog.userClick(*dialog.BitBtn1);
        };
        const bool engraving = o.method == "engraving";
        clickBox(o.material == "brass" ? kBrass : kMagnesium);
        if (o.material == "magnesium") clickBox(engraving ? kEngraving : kEtching);
        if (engraving && o.deep) clickBox(kDeep);
        if (o.type == "congreve") {
            answerCount(o.counterMatrices > 0 ? fromUtf8(std::to_string(o.counterMatrices)) : u"");
            clickBox(kCongreve);
        } else {
            clickBox(o.type == "blind" ? kBlind : kFoil);
        }
        if (!engraving) {
            const std::map<std::string, int> thickness = {
                {"7", k7mm}, {"6.35", k6_35mm}, {"5", k5mm},       {"4", k4mm},
                {"3", k3mm}, {"2", k2mm},       {"1.75", k1_75mm}, {"1", k1mm}};
            clickBox(thickness.at(o.thickness));
            clickBox(o.source == "film" ? kFilm : kFile);
        }
        typeKeys(o.width);
        click(*f->Edit2);
        typeKeys(o.height);
        if (o.bevel) clickBox(kBevelCutting);
        if (o.milling) clickBox(kMilling);
        if (o.holes >= 0) {
            answerCount(o.holes > 0 ? fromUtf8(std::to_string(o.holes)) : u"");
            clickBox(kHoles);
        }
        if (!engraving && o.deep) clickBox(kDeep);
        if (!o.urgent.empty()) clickBox(o.urgent == "weekdays" ? kUrgentWeekdays : kUrgentDaysOff);
        click(*f->Button1);
        if (f->Label8->visible()) {
            result.label = f->Label8->caption();
            host.clipboard.clear();
            f->userChar(0x03);
            result.quote = host.clipboard;
            host.clipboard.clear();
            f->userPopupMenu(*f->Label8, 1);
            result.detailed = host.clipboard;
        }
        host.defaultModal = nullptr;
        return result;
    }
};

// The date is the day the tool and the window each price on: the detailed quote has it on
// its first line, the customer's on its second; the rest is compared.
std::string withoutDate(const std::string& quote) {
    const std::string customer = "Расчет стоимости клише\nДата расчета: ";
    const std::size_t from = quote.rfind(customer, 0) == 0 ? customer.size() : 0;
    return quote.substr(std::min(quote.size(), quote.find('\n', from)));
}

// The Russian locale groups thousands with a narrow no-break space; "C.UTF-8" groups none.
constexpr char16_t kRussianGroup = u'\u202F';

Order etchedFoil() { // 3756 руб. with the test prices
    Order o;
    o.thickness = "4";
    o.source = "file";
    o.width = "10,0";
    o.height = "15.0";
    o.bevel = o.milling = true;
    o.holes = 3;
    o.urgent = "weekdays";
    return o;
}

Order brassCongreve() { // 1700 руб. with the test prices
    Order o;
    o.material = "brass";
    o.method = "engraving";
    o.type = "congreve";
    o.counterMatrices = 2;
    o.width = "5";
    o.height = "4";
    return o;
}

TEST_F(QuoteToolTest, etched_foil_and_brass_congreve_print_the_windows_quote_and_their_terms) {
    if (const std::string why = testfiles::notARussianUser(); !why.empty()) GTEST_SKIP() << why;
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    startOnWorkbook(u',', kRussianGroup);
    const WindowOutcome window = enter(etchedFoil());
    ASSERT_EQ(window.label, u"3756 руб.");

    const ToolRun customer = runQuote(etchedFoil().args(), dir.path(), "ru_RU.UTF-8");
    EXPECT_EQ(customer.status, 0) << customer.err;
    EXPECT_EQ(customer.err, "");
    EXPECT_EQ(withoutDate(customer.out), withoutDate(toUtf8(window.quote)));
    EXPECT_NE(customer.out.find("\nИтого: 3\u202F756,00 руб.\n"), std::string::npos)
        << customer.out;

    std::vector<std::string> detailedArgs = etchedFoil().args();
    detailedArgs.push_back("--detailed");
    const ToolRun plain = runQuote(detailedArgs, dir.path(), "ru_RU.UTF-8");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(withoutDate(plain.out), withoutDate(toUtf8(window.detailed)));
    EXPECT_NE(plain.out.find("\nИтого: 3756 руб.\n"), std::string::npos) << plain.out;

    std::vector<std::string> args = etchedFoil().args();
    args.insert(args.end(), {"--json", "--prices", workbook.string()});
    const ToolRun json = runQuote(args, fs::path("/"));
    EXPECT_EQ(json.status, 0) << json.err;
    for (const char* key : {
             R"("ticked": ["Магний", "Травление", "Тиснение", "4 мм", "Файл", "Резка фасок", )"
             R"("Фрезерование полок по периметру", "Сверление отверстий", )"
             R"("Срочный заказ менее чем за одну рабочую смену в будние дни"])",
             R"("width": "10,0")",
             R"("height": "15,0")",
             R"("counterMatrices": 0)",
             R"("holes": 3)",
             R"("terms": {"plate": 2112, "counterMatrices": 0, "fileOutput": 150, )"
             R"("bevelCutting": 270, "deep": 0, "urgentWeekdays": 1056, "urgentDaysOff": 0, )"
             R"("holes": 60, "milling": 108})",
             R"("total": 3756)",
             R"("text": "3756 руб.")",
         })
        EXPECT_NE(json.out.find(key), std::string::npos) << key << "\n" << json.out;
    // Both quotes, each as the window copies it (the JSON run has the point locale; on
    // Windows every run has the user's separators, a Russian user's here).
    for (const char* key : {"\"customerText\": \"Расчет стоимости клише\\nДата расчета: ",
                            "\"detailedText\": \"Расчет стоимости клише от ",
                            "\"quote\": \"Расчет стоимости клише от "})
        EXPECT_NE(json.out.find(key), std::string::npos) << key << "\n" << json.out;
    const std::string jsonTotal = testfiles::separatorsAreTheUsers()
                                      ? "Итого: 3\u202F756,00 руб.\\n\""
                                      : "Итого: 3756.00 руб.\\n\"";
    EXPECT_NE(json.out.find(jsonTotal), std::string::npos) << json.out;

    std::vector<std::string> congreveArgs = brassCongreve().args();
    congreveArgs.push_back("--detailed");
    const ToolRun congreve = runQuote(congreveArgs, dir.path());
    EXPECT_EQ(congreve.status, 0) << congreve.err;
    EXPECT_NE(congreve.out.find("Количество контрматриц: 2\n"), std::string::npos);
    EXPECT_NE(congreve.out.find("\nИтого: 1700 руб.\n"), std::string::npos) << congreve.out;
    args = brassCongreve().args();
    args.push_back("--json");
    const ToolRun congreveJson = runQuote(args, dir.path());
    EXPECT_NE(congreveJson.out.find(R"("terms": {"plate": 900, "counterMatrices": 800, )"),
              std::string::npos)
        << congreveJson.out;
    EXPECT_NE(congreveJson.out.find(R"("counterMatrices": 2)"), std::string::npos);
    EXPECT_NE(congreveJson.out.find(R"("text": "1700 руб.")"), std::string::npos);
}

// The help names the workbook formats and the fallback names from the reader's lists, as
// `kliche --help` does, so that a format added to the reader shows there too.
TEST_F(QuoteToolTest, help_lists_the_workbook_formats_and_the_fallback_names) {
    const ToolRun run = runQuote({"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("(" + listedExtensions() + ")"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(listedFallbackNames()), std::string::npos);
}

TEST_F(QuoteToolTest, options_the_window_would_not_take_are_refused_by_name) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const std::vector<std::string> brass = {"--material", "brass",    "--method", "engraving",
                                            "--type",     "stamping", "--size",   "5x4"};
    const std::vector<std::string> etched = {"--material", "magnesium", "--method",    "etching",
                                             "--type",     "blind",     "--thickness", "3",
                                             "--source",   "film",      "--size",      "5x4"};
    struct Row {
        std::vector<std::string> base, extra;
        std::string message;
    };
    const Row rows[] = {
        {brass, {"--method", "etching"}, "--method: задан дважды"},
        {{"--material", "brass", "--method", "etching", "--type", "stamping", "--size", "5x4"},
         {},
         "--method etching: латунь окно всегда гравирует (--method engraving)"},
        {brass,
         {"--thickness", "4"},
         "--thickness 4: при гравировке окно само ставит толщину 7 мм"},
        {brass, {"--source", "film"}, "--source film: при гравировке окно само выбирает"},
        {brass, {"--bevel"}, "--bevel: окно предлагает это только при травлении"},
        {brass,
         {"--holes", "2"},
         "--holes: сверление отверстий окно предлагает это только при травлении"},
        {brass,
         {"--urgent", "weekdays"},
         "--urgent weekdays: окно предлагает это только при травлении"},
        {brass,
         {"--counter-matrices", "2"},
         "--counter-matrices: число контрматриц окно спрашивает только для --type congreve"},
        {etched,
         {"--milling"},
         "--milling: фрезерование полок окно предлагает только после резки фасок"},
        {etched, {"--holes", "100"}, "--holes 100: окно принимает число от 0 до 99"},
        // The count field takes two characters.
        {etched,
         {"--holes", "007"},
         "--holes 007: окно принимает число от 0 до 99, одну или две цифры, как в поле "
         "количества"},
        {{"--material", "brass", "--method", "engraving", "--type", "congreve", "--size", "5x4"},
         {"--counter-matrices", "002"},
         "--counter-matrices 002: окно принимает число от 0 до 99, одну или две цифры"},
        {etched, {"--urgent", "sunday"}, "--urgent sunday: допустимо weekdays, days-off"},
        {etched, {"--colour", "red"}, "--colour: неизвестный параметр"},
        {{"--material", "magnesium", "--method", "etching", "--type", "blind", "--size", "5x4"},
         {},
         "--thickness: при травлении толщину пластины нужно указать"},
        {{"--material", "brass", "--method", "engraving", "--type", "stamping", "--size", "1234x4"},
         {},
         "--size 1234x4: ширину «1234» поле не принимает в таком виде"},
        {{"--material", "brass", "--method", "engraving", "--type", "stamping", "--size", "5x,5"},
         {},
         "--size 5x,5: высоту «,5» поле не принимает в таком виде"},
        {{"--material", "brass", "--method", "engraving", "--type", "stamping"},
         {},
         "--size: не задан"},
    };
    for (const Row& r : rows) {
        std::vector<std::string> args = r.base;
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        const ToolRun run = runQuote(args, dir.path());
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("kliche-quote: " + r.message, 0), 0u);
    }
    // Two digits with a leading zero are what the field holds after typing "7".
    std::vector<std::string> holes = etched;
    holes.insert(holes.end(), {"--holes", "07"});
    const ToolRun twoDigits = runQuote(holes, dir.path());
    EXPECT_EQ(twoDigits.status, 0) << twoDigits.err;
    EXPECT_NE(twoDigits.out.find("Количество отверстий: 7\n"), std::string::npos) << twoDigits.out;

    std::vector<std::string> args = brass;
    args.insert(args.end(), {"--bevel", "--json"});
    const ToolRun json = runQuote(args, dir.path());
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.out, "{\"error\": \"--bevel: окно предлагает это только при травлении\"}\n");
}

TEST_F(QuoteToolTest, sizes_the_window_rejects_give_its_message_and_status_1) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const std::string tooLarge = "Превышен максимальный\\n\\r          размер клише!!!";
    struct Row {
        std::string method, size, message;
    };
    const Row rows[] = {
        {"engraving", "0x4", "Ноль - не размер клише!!!"},
        {"engraving", "5x0,0", "Ноль - не размер клише!!!"},
        {"engraving", "35x35", tooLarge},
        {"etching", "45x45", tooLarge},
        {"etching", "60,1x10", tooLarge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method + " " + r.size);
        std::vector<std::string> args = {"--json", "--material", "magnesium", "--method", r.method,
                                         "--type", "stamping",   "--size",    r.size};
        if (r.method == "etching")
            args.insert(args.end(), {"--thickness", "7", "--source", "file"});
        const ToolRun run = runQuote(args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "{\"error\": \"" + r.message + "\"}\n");
    }
    // The plain error keeps the window's message on one line.
    const ToolRun plain = runQuote(
        {"--material", "brass", "--method", "engraving", "--type", "blind", "--size", "45x10"},
        dir.path());
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "kliche-quote: Превышен максимальный размер клише!!!\n");

    // The same order that the window accepts at 40 × 60 under etching.
    const ToolRun fits =
        runQuote({"--material", "magnesium", "--method", "etching", "--type", "stamping",
                  "--thickness", "7", "--source", "file", "--size", "60x40"},
                 dir.path());
    EXPECT_EQ(fits.status, 0) << fits.err;
}

TEST_F(QuoteToolTest, an_unreadable_workbook_gives_its_loading_report_and_status_1) {
    const std::vector<std::string> order = {"--material", "brass",    "--method", "engraving",
                                            "--type",     "stamping", "--size",   "5x4"};
    const ToolRun missing = runQuote(order, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Price"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");

    testfiles::writeFile(dir.path() / "broken.xlsx", "not a workbook");
    std::vector<std::string> args = order;
    args.insert(args.end(), {"--prices", (dir.path() / "broken.xlsx").string(), "--json"});
    const ToolRun broken = runQuote(args, dir.path());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out.rfind("{\"error\": \"", 0), 0u) << broken.out;
}

// Totals far beyond any real price come out as the window shows them: plain digits.
TEST_F(QuoteToolTest, large_totals_are_shown_in_fixed_notation) {
    const struct {
        const char* name;
        double Zena_L, Zena_L_min;
        std::string size, text;
    } rows[] = {
        // 31 × 41 = 1271 cm² with the margins.
        {"rate of 1e12 per cm2", 1e12, 900, "30x40", "1271000000000000 руб."},
        {"minimum just below 1e15", 20, 999999999999999.4, "5x4", "999999999999999 руб."},
        {"minimum rounding up to 1e15", 20, 999999999999999.5, "5x4", "1000000000000000 руб."},
        {"minimum of 1e15", 20, 1e15, "5x4", "1000000000000000 руб."},
        {"minimum of 1e20", 20, 1e20, "5x4", "100000000000000000000 руб."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PriceList prices = testPrices();
        prices.Zena_L = row.Zena_L;
        prices.Zena_L_min = row.Zena_L_min;
        writeWorkbook(workbook, prices, {30, 40, 40, 60});
        const std::vector<std::string> order = {"--material", "brass",    "--method", "engraving",
                                                "--type",     "stamping", "--size",   row.size};
        std::vector<std::string> detailed = order;
        detailed.push_back("--detailed");
        const ToolRun plain = runQuote(detailed, dir.path(), "ru_RU.UTF-8");
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_NE(plain.out.find("\nИтого: " + row.text + "\n"), std::string::npos) << plain.out;
        std::vector<std::string> args = order;
        args.push_back("--json");
        const ToolRun json = runQuote(args, dir.path(), "ru_RU.UTF-8");
        EXPECT_NE(json.out.find("\"text\": \"" + row.text + "\""), std::string::npos) << json.out;
    }
}

// A named pipe in place of the workbook is reported as no workbook, never waited on,
// whether it is named with --prices or is the Price of the current folder.
TEST_F(QuoteToolTest, a_named_pipe_for_the_workbook_is_reported_not_waited_on) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    const std::vector<std::string> order = {"--material", "brass",    "--method", "engraving",
                                            "--type",     "stamping", "--size",   "5x4"};
    const std::string notAFile =
        " не является книгой: это не обычный файл, а канал, устройство или сокет.";
    testfiles::makeFifo(dir.path() / "Price");
    const ToolRun here = runQuote(order, dir.path());
    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.err,
              "kliche-quote: Книга цен " + (dir.path() / "Price").string() + notAFile + "\n");

    std::vector<std::string> args = order;
    args.insert(args.end(), {"--prices", (dir.path() / "Price").string(), "--json"});
    const ToolRun named = runQuote(args, fs::path("/tmp"));
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out,
              "{\"error\": \"Книга цен " + (dir.path() / "Price").string() + notAFile + "\"}\n");
}

// A price cell that does not read stops the quote with the window's own report, which names
// the sheet and the cell, in the message and in the JSON error alike.
TEST_F(QuoteToolTest, a_bad_price_cell_is_reported_as_the_window_reports_it) {
    if (const std::string why = testfiles::notARussianUser(); !why.empty()) GTEST_SKIP() << why;
    {
        lxw_workbook* book = workbook_new(workbook.string().c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Price");
        writePriceCells(sheet, testPrices());
        worksheet_write_string(sheet, 2, 1, "12.5", nullptr); // B3, a point under ru_RU
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    const std::string report = "Книга цен " + workbook.string() +
                               ", лист «Price», ячейка B3: текст «12.5» вместо числа. Could not "
                               "convert variant of type (OleStr) into type (Double)";
    std::vector<std::string> args = {"--material", "brass",    "--method", "engraving",
                                     "--type",     "stamping", "--size",   "5x4"};
    const ToolRun plain = runQuote(args, dir.path(), "ru_RU.UTF-8");
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "kliche-quote: " + report + "\n");
    args.push_back("--json");
    const ToolRun json = runQuote(args, dir.path(), "ru_RU.UTF-8");
    EXPECT_EQ(json.status, 1);
    std::string jsonReport; // a Windows name's backslashes escaped
    for (const char c : report)
        jsonReport += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(json.out, "{\"error\": \"" + jsonReport + "\"}\n");
}

// A folder whose full path is longer than the system takes in one name still has its
// Price read, as kliche-prices reads it there.
TEST_F(QuoteToolTest, the_price_of_a_folder_with_a_path_too_long_to_name_is_read) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const ToolRun near = runQuote(brassCongreve().args(), dir.path());
    ASSERT_EQ(near.status, 0) << near.err;
    const testfiles::DeepFolder folder(dir.path());
    folder.copyIn(workbook, "Price");
    const ToolRun deep =
        runQuote(brassCongreve().args(), dir.path(), "C.UTF-8", folder.descriptor());
    EXPECT_EQ(deep.status, 0) << deep.err.substr(0, 300);
    EXPECT_EQ(withoutDate(deep.out), withoutDate(near.out));
}

// The --json object of one run on one line, as a batch writes it; an error object gets the
// run's exit status beside its message.
std::string asBatchLine(const ToolRun& run) {
    std::string line = run.out;
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"{\n  ", "{"}, {",\n  ", ", "}, {"\n}\n", "}\n"}})
        for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at))
            line.replace(at, from.size(), to);
    if (run.status != 0 && line.size() >= 2 && line.ends_with("}\n"))
        line.insert(line.size() - 2, ", \"status\": " + std::to_string(run.status));
    return line;
}

// The output lines of kliche-quote --batch run in `dir` with `lines` as its standard input.
struct BatchRun {
    int status = -1;
    std::vector<std::string> lines; // each with its line feed
    std::string err;
};

BatchRun runBatch(const std::vector<std::string>& lines, const std::vector<std::string>& args,
                  const fs::path& dir) {
    const fs::path input = dir / "orders.jsonl";
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    testfiles::writeFile(input, text);
    const int fd = open(input.string().c_str(), O_RDONLY);
    testprocess::ChildSpec spec;
    spec.program = kliche::buildtree::quoteTool;
    spec.arguments = args;
    spec.arguments.insert(spec.arguments.begin(), "--batch");
    spec.directory = dir;
    spec.environment = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"};
    spec.inputFd = fd;
    const ToolRun run = testprocess::runChild(spec);
    close(fd);
    BatchRun batch{run.status, {}, run.err};
    for (std::size_t from = 0; from < run.out.size();) {
        const std::size_t end = run.out.find('\n', from);
        const std::size_t next = end == std::string::npos ? run.out.size() : end + 1;
        batch.lines.push_back(run.out.substr(from, next - from));
        from = next;
    }
    return batch;
}

// One batch line and the same order as the tool's options.
struct BatchOrder {
    const char* name;
    std::string line;
    std::vector<std::string> args;
};

TEST_F(QuoteToolTest, a_batch_answers_each_line_as_one_run_of_the_tool_would) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const std::vector<std::string> brass = {"--material", "brass",    "--method", "engraving",
                                            "--type",     "stamping", "--size",   "5x4"};
    std::vector<std::string> blindDeep = {
        "--material", "magnesium", "--method", "etching", "--type", "blind", "--thickness",
        "6.35",       "--source",  "film",     "--size",  "12,5x8", "--deep"};
    const BatchOrder orders[] = {
        {"brass foil",
         R"({"material": "brass", "method": "engraving", "type": "stamping", )"
         R"("size": "5x4"})",
         brass},
        {"etched foil, numbers and flags",
         R"({"material": "magnesium", "method": "etching", "type": "stamping", "thickness": 4, )"
         R"("source": "file", "size": "10,0x15.0", "bevel": true, "milling": true, )"
         R"("holes": 3, "urgent": "weekdays"})",
         etchedFoil().args()},
        {"refused: brass is engraved",
         R"({"material": "brass", "method": "etching", "type": "stamping", "size": "5x4"})",
         {"--material", "brass", "--method", "etching", "--type", "stamping", "--size", "5x4"}},
        {"rejected: too large",
         R"({"material": "brass", "method": "engraving", )"
         R"("type": "stamping", "size": "99x99"})",
         {"--material", "brass", "--method", "engraving", "--type", "stamping", "--size", "99x99"}},
        {"false and null leave options out",
         R"({"material": "brass", "method": "engraving", "type": "stamping", "size": "5x4", )"
         R"("bevel": false, "urgent": null})",
         brass},
        {"counter-matrices",
         R"({"material": "brass", "method": "engraving", )"
         R"("type": "congreve", "counter-matrices": 2, "size": "5x4"})",
         brassCongreve().args()},
        {"a thickness with decimals, after refused and rejected lines",
         R"({"material": "magnesium", "method": "etching", "type": "blind", "thickness": 6.35, )"
         R"("source": "film", "size": "12,5x8", "deep": true})",
         blindDeep},
        {"a required option missing",
         R"({"material": "brass", "type": "stamping"})",
         {"--material", "brass", "--type", "stamping"}},
    };
    std::vector<std::string> lines;
    for (const BatchOrder& order : orders)
        lines.push_back(order.line);
    // Lines that are no order of the tool's, each between two good ones.
    const std::vector<std::pair<std::size_t, std::string>> bad = {
        {1, R"({"material": "brass", "method": )"},
        {3, "not json at all"},
        {5, R"({"material": "brass", "colour": "red"})"},
        {7, R"({"material": "brass", "prices": "Other.xlsx"})"},
        {8, R"({"material": "brass", "bevel": "yes"})"},
        {9, ""},
    };
    std::vector<std::string> batchLines = lines;
    // Each bad line goes in at its place in the batch, so in ascending order.
    for (const auto& [place, line] : bad)
        batchLines.insert(batchLines.begin() + static_cast<std::ptrdiff_t>(place), line);

    const BatchRun batch = runBatch(batchLines, {"--prices", workbook.string()}, dir.path());
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    ASSERT_EQ(batch.lines.size(), batchLines.size()) << "one answer a line";
    std::size_t at = 0;
    for (std::size_t i = 0; i < batchLines.size(); ++i) {
        SCOPED_TRACE(batchLines[i]);
        const auto badLine =
            std::find_if(bad.begin(), bad.end(), [i](const auto& b) { return b.first == i; });
        if (badLine != bad.end()) {
            EXPECT_EQ(batch.lines[i].rfind("{\"error\": \"", 0), 0u) << batch.lines[i];
            EXPECT_TRUE(batch.lines[i].ends_with("\", \"status\": 2}\n")) << batch.lines[i];
            continue;
        }
        const BatchOrder& order = orders[at++];
        SCOPED_TRACE(order.name);
        std::vector<std::string> args = order.args;
        args.insert(args.end(), {"--json", "--prices", workbook.string()});
        EXPECT_EQ(batch.lines[i], asBatchLine(runQuote(args, dir.path())));
    }
    EXPECT_EQ(at, std::size(orders));
    // What the bad lines say.
    EXPECT_EQ(batch.lines[1], "{\"error\": \"не JSON: ожидалось значение (знак 33)\", "
                              "\"status\": 2}\n");
    EXPECT_NE(batch.lines[5].find("colour: неизвестное имя"), std::string::npos);
    EXPECT_NE(batch.lines[7].find("prices: задается для всего пакета"), std::string::npos);
    EXPECT_NE(batch.lines[8].find("bevel: нужно true или false"), std::string::npos);
}

// A workbook that cannot be read is read once, and every order gets its report; an order
// the tool refuses is refused first, as one run refuses it before reading.
TEST_F(QuoteToolTest, a_batch_on_an_unreadable_workbook_reports_it_for_every_order) {
    testfiles::writeFile(dir.path() / "broken.xlsx", "not a workbook");
    const std::vector<std::string> good = {"--material", "brass",    "--method", "engraving",
                                           "--type",     "stamping", "--size",   "5x4"};
    const std::vector<std::string> refused = {"--material", "brass",    "--method", "etching",
                                              "--type",     "stamping", "--size",   "5x4"};
    const BatchRun batch = runBatch(
        {R"({"material": "brass", "method": "engraving", "type": "stamping", "size": "5x4"})",
         R"({"material": "brass", "method": "etching", "type": "stamping", "size": "5x4"})",
         R"({"material": "brass", "method": "engraving", "type": "stamping", "size": "5x4"})"},
        {"--prices", (dir.path() / "broken.xlsx").string()}, dir.path());
    EXPECT_EQ(batch.status, 0);
    ASSERT_EQ(batch.lines.size(), 3u);
    std::vector<std::string> args = good;
    args.insert(args.end(), {"--json", "--prices", (dir.path() / "broken.xlsx").string()});
    const ToolRun one = runQuote(args, dir.path());
    ASSERT_EQ(one.status, 1);
    EXPECT_EQ(batch.lines[0], asBatchLine(one));
    EXPECT_EQ(batch.lines[2], asBatchLine(one));
    args = refused;
    args.insert(args.end(), {"--json", "--prices", (dir.path() / "broken.xlsx").string()});
    EXPECT_EQ(batch.lines[1], asBatchLine(runQuote(args, dir.path())));
}

TEST_F(QuoteToolTest, a_batch_takes_no_order_options_on_its_command_line) {
    const ToolRun run = runQuote({"--batch", "--material", "brass"}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kliche-quote: --material: с --batch заказы читаются из строк ввода, в "
                       "командной строке задается только --prices\n");
}

// The PDF page says what the customer's quote says, on one A4 page, and needs no display.
TEST_F(QuoteToolTest, the_pdf_page_holds_the_customers_quote_on_a4) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    Order minimumCharge; // raised to its minimum, with the depth's caption
    minimumCharge.type = "blind";
    minimumCharge.thickness = "3";
    minimumCharge.source = "film";
    minimumCharge.width = "5,5";
    minimumCharge.height = "4";
    minimumCharge.deep = true;
    minimumCharge.urgent = "days-off";
    const struct {
        const char* name;
        Order order;
        const char* locale;
    } rows[] = {
        {"etched foil, comma", etchedFoil(), "ru_RU.UTF-8"},
        {"etched foil, point", etchedFoil(), "C.UTF-8"},
        {"brass congreve, comma", brassCongreve(), "ru_RU.UTF-8"},
        {"minimum charge, point", minimumCharge, "C.UTF-8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path pdf = dir.path() / "Расчет клише.pdf";
        fs::remove(pdf);
        testprocess::ChildSpec spec;
        spec.program = kliche::buildtree::quoteTool;
        spec.arguments = row.order.args();
        spec.arguments.insert(spec.arguments.end(), {"--pdf", pdf.string()});
        spec.directory = dir.path();
        spec.environment = {std::string("LC_ALL=") + row.locale,
                            std::string("LOCPATH=") + kliche::buildtree::testLocales,
                            "QT_QPA_PLATFORM=xcb"};
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
        const ToolRun run = testprocess::runChild(spec);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ASSERT_TRUE(fs::exists(pdf));

        testfiles::expectPdfReads(pdf, run.out);
        testfiles::expectOneA4Page(pdf);
    }
}

TEST_F(QuoteToolTest, a_pdf_that_cannot_be_written_gives_the_reason_and_status_1) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    std::vector<std::string> args = brassCongreve().args();
    const fs::path pdf = dir.path() / "no such folder" / "quote.pdf";
    args.insert(args.end(), {"--pdf", pdf.string()});
    const ToolRun run = runQuote(args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("kliche-quote: файл " + pdf.string() + " не записать", 0), 0u)
        << run.err;
    EXPECT_FALSE(fs::exists(pdf));
}

// A PDF is written whole or not at all: a place that is no regular file is refused before
// anything is written, a failed write leaves an old file as it was and nothing beside it,
// and each failure is one line in Russian naming the file, with status 1 and no quote.
TEST_F(QuoteToolTest, a_pdf_is_written_whole_or_not_at_all) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const std::string oldQuote = "%PDF-1.4 an old quote\n";
    struct Row {
        const char* name;
        std::function<fs::path(const fs::path& place)> make; // the target, made in `place`
        std::string reason;                                  // empty: the file is written
        bool keepsOldQuote = false;
        int diskKb = 0; // a disk of its own for the place: 4 is one page, the old quote's
        bool readOnly = false;
    };
    const Row rows[] = {
        {"a new name", [](const fs::path& place) { return place / "Расчет.pdf"; }, ""},
        {"over an old quote",
         [&](const fs::path& place) {
             testfiles::writeFile(place / "Расчет.pdf", oldQuote);
             return place / "Расчет.pdf";
         },
         ""},
        {"a folder in its place",
         [](const fs::path& place) {
             fs::create_directory(place / "Расчет.pdf");
             return place / "Расчет.pdf";
         },
         "на этом месте папка"},
        {"a named pipe",
         [](const fs::path& place) {
             testfiles::makeFifo(place / "pipe");
             return place / "pipe";
         },
         "это не обычный файл, а канал, устройство или сокет"},
        {"a device that takes nothing",
         [](const fs::path& place) {
             // The system's own /dev/full only where it cannot be replaced by a fault.
             if (!testfiles::runningAsSuperuser()) return fs::path("/dev/full");
             EXPECT_TRUE(testfiles::makeFullDevice(place / "full"));
             return place / "full";
         },
         "это не обычный файл, а канал, устройство или сокет"},
        {"a folder that is not there",
         [](const fs::path& place) { return place / "нет" / "Расчет.pdf"; }, "нет папки "},
        {"a full disk, over an old quote",
         [&](const fs::path& place) {
             testfiles::writeFile(place / "Расчет.pdf", oldQuote);
             return place / "Расчет.pdf";
         },
         "на диске не хватило места", true, 4},
        {"a read-only disk", [](const fs::path& place) { return place / "Расчет.pdf"; },
         "диск доступен только для чтения", false, 64, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testfiles::TempDir folder;
        std::optional<testfiles::ScratchDisk> disk;
        fs::path place = folder.path();
        if (row.diskKb > 0) {
            disk.emplace(place / "disk", row.diskKb, row.readOnly);
            if (!disk->mounted()) {
                std::cout << "[ SKIPPED  ] " << row.name << ": only root may mount a disk\n";
                continue;
            }
            place = disk->path();
        }
        const fs::path pdf = row.make(place);
        std::vector<std::string> args = brassCongreve().args();
        args.insert(args.end(), {"--prices", workbook.string(), "--pdf", pdf.string()});
        const ToolRun run = runQuote(args, dir.path());
        if (row.reason.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            testfiles::expectPdfReads(pdf, run.out);
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(pdf.parent_path()))
                ++files;
            EXPECT_EQ(files, 1u) << "nothing left beside the quote";
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "") << "no quote without its page";
        const std::string message = "kliche-quote: файл " + pdf.string() + " не записать: ";
        EXPECT_EQ(run.err.rfind(message + row.reason, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        if (row.keepsOldQuote) {
            EXPECT_TRUE(testfiles::readFile(pdf) == oldQuote) << "the old quote was changed";
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(pdf.parent_path()))
                ++files;
            EXPECT_EQ(files, 1u) << "nothing left beside the old quote";
        }
        if (row.name == std::string("a device that takes nothing")) {
            EXPECT_TRUE(fs::is_character_file(pdf));
        }
    }

    // No name at all; with --json the error is the one object written.
    std::vector<std::string> args = brassCongreve().args();
    args.insert(args.end(), {"--prices", workbook.string(), "--json", "--pdf", ""});
    const ToolRun run = runQuote(args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "{\"error\": \"PDF не записать: не задано имя файла\"}\n");
}

// Output that does not reach standard output fails the run with status 1 and a line on
// standard error, for a quote, its JSON, a batch and the help alike.
TEST_F(QuoteToolTest, output_that_cannot_be_written_fails_the_run) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const fs::path orders = dir.path() / "orders.jsonl";
    testfiles::writeFile(orders, R"({"material": "brass", "method": "engraving", )"
                                 R"("type": "stamping", "size": "5x4"})"
                                 "\n");
    std::vector<std::string> json = brassCongreve().args();
    json.push_back("--json");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {"the quote", brassCongreve().args(), 1},
        {"its JSON", json, 1},
        {"a batch", {"--batch"}, 1},
        {"the help", {"--help"}, 1},
        {"a rejected size keeps its status",
         {"--material", "brass", "--method", "engraving", "--type", "stamping", "--size", "99x99",
          "--json"},
         1},
        {"a refused option keeps its status", {"--bogus", "--json"}, 2},
    };
    const int full = testfiles::openForChildOutput("/dev/full");
    ASSERT_GE(full, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int input = testfiles::openForChildInput(orders);
        testprocess::ChildSpec spec;
        spec.program = kliche::buildtree::quoteTool;
        spec.arguments = row.args;
        spec.arguments.insert(spec.arguments.end(), {"--prices", workbook.string()});
        spec.directory = dir.path();
        spec.environment = {"LC_ALL=C.UTF-8"};
        spec.inputFd = input;
        spec.outputFd = full;
        const ToolRun run = testprocess::runChild(spec);
        ::close(input);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err,
                  "kliche-quote: стандартный вывод не записать: на диске не хватило места\n");
    }
    ::close(full);
}

// With SIGPIPE ignored, as some launchers leave it, a batch whose reader has gone (as
// `| head -1` goes) stops at the answers that could not be written instead of pricing the
// rest for nobody, and says so.
TEST_F(QuoteToolTest, a_batch_stops_when_its_reader_has_gone) {
    if (underWine()) GTEST_SKIP() << kPosixShapes;
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const fs::path orders = dir.path() / "orders.jsonl";
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += R"({"material": "brass", "method": "engraving", "type": "stamping", )"
                R"("size": "5x4"})"
                "\n";
    testfiles::writeFile(orders, text);
    const int output = testfiles::pipeWithoutReader(); // the reader has gone
    ASSERT_GE(output, 0);
    const int input = testfiles::openForChildInput(orders);
    std::optional<testfiles::BrokenPipeIgnored> ignored(std::in_place); // inherited by the tool
    testprocess::ChildSpec spec;
    spec.program = kliche::buildtree::quoteTool;
    spec.arguments = {"--batch", "--prices", workbook.string()};
    spec.directory = dir.path();
    spec.environment = {"LC_ALL=C.UTF-8"};
    spec.inputFd = input;
    spec.outputFd = output;
    const ToolRun run = testprocess::runChild(spec);
    ignored.reset();
    ::close(output);
    // The tool shared the input's offset: how far it read.
    const off_t read = ::lseek(input, 0, SEEK_CUR);
    ::close(input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "kliche-quote: стандартный вывод не записать: читающая программа закрыла канал\n");
    EXPECT_LT(read, static_cast<off_t>(text.size() / 10)) << "the batch went on";
}

// A batch line longer than an order is ever written is refused with a line that quotes
// only its start, costs no memory for its length, and the batch goes on; a line of the
// longest length taken is read as an order.
TEST_F(QuoteToolTest, a_batch_line_too_long_is_refused_by_its_start) {
    writeWorkbook(workbook, testPrices(), {30, 40, 40, 60});
    const std::string order =
        R"({"material": "brass", "method": "engraving", "type": "stamping", "size": "5x4"})";
    const std::size_t longest = 64 * 1024;
    // Blanks inside the object keep it an order.
    const auto padded = [&](std::size_t length) {
        return order.substr(0, 1) + std::string(length - order.size(), ' ') + order.substr(1);
    };
    const std::string huge(32 * 1024 * 1024, 'x');
    const BatchRun batch = runBatch({padded(longest), padded(longest + 1), huge, order},
                                    {"--prices", workbook.string()}, dir.path());
    EXPECT_EQ(batch.status, 0) << batch.err;
    ASSERT_EQ(batch.lines.size(), 4u);
    EXPECT_EQ(batch.lines[0].rfind("{\"ticked\": ", 0), 0u) << batch.lines[0].substr(0, 200);
    EXPECT_EQ(batch.lines[0], batch.lines[3]);
    for (const std::size_t i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batch.lines[i].rfind("{\"error\": \"строка длиннее 65536 байт", 0), 0u)
            << batch.lines[i].substr(0, 200);
        EXPECT_TRUE(batch.lines[i].ends_with("…\", \"status\": 2}\n")) << batch.lines[i].size();
        EXPECT_LT(batch.lines[i].size(), 200u);
    }
}

// Random orders on random price workbooks: the tool's quote (or its rejection) is the
// window's, for the same clicks.
TEST_F(QuoteToolTest, random_orders_on_random_workbooks_quote_what_the_window_shows) {
    if (const std::string why = testfiles::notARussianUser(); !why.empty()) GTEST_SKIP() << why;
    std::mt19937 rng(20261216);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto chance = [&pick](int percent) { return pick(100) < percent; };
    auto randomSize = [&] {
        const std::string digits = "0123456789";
        auto d = [&] { return std::string(1, digits[static_cast<std::size_t>(pick(10))]); };
        auto nz = [&] { return std::string(1, digits[static_cast<std::size_t>(1 + pick(9))]); };
        switch (pick(7)) {
        case 0:
            return nz();
        case 1:
            return nz() + d();
        case 2:
            return nz() + d() + d();
        case 3:
            return nz() + "," + d();
        case 4:
            return nz() + d() + (chance(50) ? "," : ".") + d();
        case 5:
            return nz() + d() + ",";
        default:
            return std::string(chance(50) ? "0" : "0,0");
        }
    };
    const int runs = 60;
    int priced = 0, rejected = 0;
    for (int run = 0; run < runs; ++run) {
        PriceList p;
        // Kopecks, and factors with several decimals, so that the shown figures round.
        for (const auto& c : kPriceCells)
            p.*c.field = pick(300000) / 100.0L;
        p.Zena_ot_1_5 = pick(15000) / 10000.0L;
        p.Zena_Sr_budni = pick(15000) / 10000.0L;
        p.Zena_Sr_Vihodn = pick(15000) / 10000.0L;
        p.TP = pick(5) * 0.25L;
        const std::array<double, 4> limits = {10.0 + pick(90), 10.0 + pick(200), 10.0 + pick(90),
                                              10.0 + pick(200)};
        writeWorkbook(workbook, p, limits);

        Order o;
        o.material = chance(40) ? "brass" : "magnesium";
        o.method = o.material == "brass" || chance(40) ? "engraving" : "etching";
        o.type = std::array<const char*, 3>{"stamping", "blind", "congreve"}[pick(3)];
        if (o.type == "congreve" && chance(80)) o.counterMatrices = pick(100);
        o.deep = chance(40);
        if (o.method == "etching") {
            o.thickness =
                std::array<const char*, 8>{"7", "6.35", "5", "4", "3", "2", "1.75", "1"}[pick(8)];
            o.source = chance(50) ? "file" : "film";
            o.bevel = chance(50);
            o.milling = o.bevel && chance(50);
            if (chance(40)) o.holes = pick(100);
            o.urgent = std::array<const char*, 3>{"", "weekdays", "days-off"}[pick(3)];
        } else {
            if (chance(30)) o.thickness = "7";
            if (chance(30)) o.source = "file";
        }
        o.width = randomSize();
        o.height = randomSize();
        // On Windows every run has the user's separators, a Russian user's here.
        const bool comma = chance(50) || testfiles::separatorsAreTheUsers();

        std::vector<std::string> args = o.args();
        args.insert(args.end(), {"--prices", workbook.string()});
        const ToolRun tool = runQuote(args, dir.path(), comma ? "ru_RU.UTF-8" : "C.UTF-8");

        ui::Application windowApp(u"Kliche", host);
        Session windowSession(windowApp);
        windowSession.decimalSeparator = comma ? u',' : u'.';
        windowSession.groupSeparator = comma ? kRussianGroup : 0;
        windowSession.priceLoader = [&](PriceList& out, const std::function<void()>& read) {
            loadPrices(workbook, out, windowSession.decimalSeparator, read);
        };
        f = &startUp(windowSession);
        const WindowOutcome window = enter(o);

        std::string trace;
        for (const std::string& a : args)
            trace += a + " ";
        SCOPED_TRACE(trace + (comma ? "(comma)" : "(point)") + "\n" + tool.err);
        if (!window.rejection.empty()) {
            ++rejected;
            EXPECT_EQ(tool.status, 1);
            EXPECT_EQ(tool.out, "");
            std::string oneLine;
            for (const char c : toUtf8(window.rejection))
                if (c != '\n' && c != '\r' &&
                    !(c == ' ' && !oneLine.empty() && oneLine.back() == ' '))
                    oneLine += c;
            EXPECT_EQ(tool.err, "kliche-quote: " + oneLine + "\n");
        } else {
            ++priced;
            ASSERT_FALSE(window.quote.empty()) << "the window priced the order";
            EXPECT_EQ(tool.status, 0);
            EXPECT_EQ(withoutDate(tool.out), withoutDate(toUtf8(window.quote)));
            // The customer's total is the label's, written as money.
            const std::u16string label = window.label.substr(0, window.label.size() - 5);
            const std::optional<long double> total = textToFloat(label, comma ? u',' : u'.');
            ASSERT_TRUE(total) << toUtf8(window.label);
            const std::u16string money = kopecksToText(
                std::nearbyint(*total * 100), comma ? u',' : u'.', comma ? kRussianGroup : 0);
            EXPECT_NE(tool.out.find("\nИтого: " + toUtf8(money) + " руб.\n"), std::string::npos)
                << tool.out;
        }
        f = nullptr;
    }
    // Both outcomes must have been compared, or the test proves little.
    EXPECT_GT(priced, runs / 4);
    EXPECT_GT(rejected, 0);
}

} // namespace
} // namespace kliche
