// The window's own menu through a working day: another workbook opened, the same one
// read again after the shop edited it, and "О программе". After either reading the
// window must stand exactly as a window just started on that workbook stands, so every
// check compares it with such a window, started beside it in a session of its own.

#include "windows/tests/window_fixture.h"

#include "windows/tests/price_cells_writer.h"

#include "convert/convert.h"
#include "prices/price_loader.h"
#include "testing/test_files.h"

#include <xlsxwriter.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace kliche {
namespace {

namespace fs = std::filesystem;

// Writes `p` as the shop keeps it, on a sheet "Цены"; `j5Text`, when given, stands in
// J5 instead of the price of a hole.
void writeWorkbook(const fs::path& file, const PriceList& p, const char* j5Text = nullptr) {
    // libxlsxwriter opens its file by a narrow name, which a MinGW build takes in the ANSI
    // code page: it writes under a plain name in a folder of its own in the temporary
    // folder (tests run side by side), and the workbook is then given its own name, in
    // whatever letters.
    const testfiles::TempDir plainDir{"kliche-workbook"};
    const fs::path plain = plainDir.path() / "Price.xlsx";
    lxw_workbook* book = workbook_new(plain.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Цены");
    writePriceCells(sheet, p);
    worksheet_write_number(sheet, 1, 12, std::stod(toUtf8(p.SS)), nullptr);
    worksheet_write_number(sheet, 2, 12, std::stod(toUtf8(p.SSS)), nullptr);
    worksheet_write_number(sheet, 1, 13, std::stod(toUtf8(p.zz)), nullptr);
    worksheet_write_number(sheet, 2, 13, std::stod(toUtf8(p.zzz)), nullptr);
    if (j5Text) worksheet_write_string(sheet, 4, 9, j5Text, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    fs::rename(plain, file);
}

// The test prices with every amount doubled and other largest sizes: what the shop's
// edit of its workbook might give.
PriceList editedPrices() {
    PriceList p = testPrices();
    for (const CellOf& cell : kPriceCells)
        p.*cell.field *= 2;
    p.SS = u"35";
    p.zzz = u"65";
    return p;
}

// The program's way of reading a workbook, as the window's menu reaches it: a source
// that the file dialog's choice replaces, the file last read, the located report.
struct TestSource {
    fs::path source;
    fs::path read;

    PriceLoader loader(const Session& session) {
        return [this, &session](PriceList& out, const std::function<void()>& sizeTextsRead) {
            const PriceLoad load =
                loadPriceWorkbook(source, out, session.decimalSeparator, sizeTextsRead);
            read = load.file;
            if (!load.error.empty()) throw PriceError(priceLoadReport(load));
        };
    }
    WorkbookAccess access() {
        WorkbookAccess a;
        a.current = [this] { return read.empty() ? source : read; };
        a.choose = [this](const fs::path& file) {
            source = file;
            read.clear();
        };
        a.tryRead = [this](const std::optional<fs::path>& file, PriceList& out) {
            requireWholePriceList(loadPriceWorkbook(file ? *file : source, out, u','));
        };
        a.patterns = {u"*.xlsx", u"*.ods"};
        return a;
    }
};

// Everything a user could see or a later calculation could use, one line a control.
std::string windowState(const TForm1& f, const Session& s) {
    std::ostringstream out;
    out << "form caption=" << toUtf8(f.caption()) << " color=" << f.color()
        << " focus=" << (f.focused() ? f.focused()->name() : "-") << " menu=";
    for (const auto& item : f.popupMenu)
        out << toUtf8(item.caption) << ";";
    out << "\n";
    for (int i = 0; i < f.componentCount(); ++i) {
        const ui::Control& c = f.component(i);
        out << c.name() << " caption=" << toUtf8(c.caption()) << " enabled=" << c.enabled()
            << " visible=" << c.visible() << " color=" << c.color() << " hint=" << toUtf8(c.hint())
            << " menu=" << c.popupMenu.size();
        if (c.kind() == ui::Control::Kind::CheckBox)
            out << " state=" << static_cast<int>(static_cast<const ui::CheckBox&>(c).state());
        if (c.kind() == ui::Control::Kind::Edit) {
            const auto& e = static_cast<const ui::Edit&>(c);
            out << " text=" << toUtf8(e.text()) << " sel=" << e.selStart() << "+" << e.selLength();
        }
        out << "\n";
    }
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        const auto field = priceField(f.prices, i);
        out << priceCells()[i].field << "=";
        if (std::holds_alternative<long double>(field))
            out << static_cast<double>(std::get<long double>(field));
        else
            out << toUtf8(std::get<std::u16string>(field));
        out << "\n";
    }
    out << "Draging=" << f.Draging << " Vis=" << static_cast<double>(f.Vis)
        << " Shir=" << static_cast<double>(f.Shir) << " Zena_pl=" << static_cast<double>(f.Zena_pl)
        << " Zena_min=" << static_cast<double>(f.Zena_min)
        << " Zena=" << static_cast<double>(f.Zena) << " FVivod=" << static_cast<double>(f.FVivod)
        << " II=" << int{f.II} << " quote=" << f.quote.has_value() << " Kol_KM=" << s.Kol_KM
        << " Kol_Otv=" << int{s.Kol_Otv} << "\n";
    return out.str();
}

// A whole order with a price, a counter-matrix count and a hole count, so that every
// part of the order state holds something a reading must clear.
void priceOrder(TForm1& f, ui::TestHost& host) {
    const auto box = [&f](int n) -> ui::CheckBox& { return f.optionBox(n); };
    const auto answerCount = [&host](std::u16string keys) {
        host.expectModal([keys](ui::Form& form) {
            auto& dialog = static_cast<CountDialog&>(form);
            for (char16_t ch : keys)
                dialog.userChar(ch);
            dialog.userClick(*dialog.Button1);
        });
    };
    const auto type = [&f](std::u16string_view keys) {
        for (char16_t ch : keys)
            f.userChar(ch);
    };
    f.userClick(box(kMagnesium));
    f.userClick(box(kEtching));
    answerCount(u"2");
    f.userClick(box(kCongreve));
    f.userClick(box(k4mm));
    f.userClick(box(kFile));
    type(u"12,0");
    f.userClick(*f.Edit2);
    type(u"8,0");
    answerCount(u"3");
    f.userClick(box(kHoles));
    f.userClick(*f.Button1);
    ASSERT_TRUE(f.Label8->visible());
    ASSERT_NE(f.session.Kol_KM, 0);
    ASSERT_NE(f.Zena, 0);
}

// A calculator just started on `workbook`, in a session of its own.
struct FreshWindow {
    explicit FreshWindow(const fs::path& workbook) {
        source.source = workbook;
        session.workbook = source.access();
        session.priceLoader = source.loader(session);
        f = &startUp(session);
    }
    ui::TestHost host;
    ui::Application app{u"Kliche", host};
    Session session{app};
    TestSource source;
    TForm1* f = nullptr;
};

class WorkbookMenuTest : public WindowTest {
protected:
    testfiles::TempDir tempDir{"kliche-workbook-menu"};
    const fs::path& dir = tempDir.path();
    TestSource source;

    void SetUp() override {
        writeWorkbook(dir / "Price.xlsx", testPrices());
        source.source = dir;
        session.workbook = source.access();
        session.programVersion = u"9.8.7";
        session.licence = u"Все права защищены.";
        start(source.loader(session));
        ASSERT_TRUE(host.messages.empty());
    }

    // Chooses the item of the window's own menu by its caption, as a right click on
    // `where` (nullptr: the window's background) and a click on the item would.
    void chooseFromMenu(const std::u16string& caption, ui::Control* where = nullptr) {
        const auto& menu = f->contextMenuAt(where);
        for (std::size_t i = 0; i < menu.size(); ++i)
            if (menu[i].caption == caption) return f->userContextMenu(where, i);
        ADD_FAILURE() << "no menu item " << toUtf8(caption);
    }

    void priceAnOrder() { priceOrder(*f, host); }
};

TEST_F(WorkbookMenuTest, the_window_offers_its_menu_outside_the_price_and_the_price_keeps_its_own) {
    const auto captions = [](const std::vector<ui::Control::MenuItem>& menu) {
        std::string out;
        for (const auto& item : menu)
            out += toUtf8(item.caption) + ";";
        return out;
    };
    const std::string windowMenu = "Открыть книгу цен…;Перечитать книгу цен;О программе;";
    EXPECT_EQ(captions(f->contextMenuAt(nullptr)), windowMenu);
    EXPECT_EQ(captions(f->contextMenuAt(f->GroupBox2)), windowMenu);
    EXPECT_EQ(captions(f->contextMenuAt(&box(kBrass))), windowMenu);
    priceAnOrder();
    EXPECT_EQ(captions(f->contextMenuAt(f->Label8)),
              "Копировать расчет;Копировать расчет с выкладками;");
    EXPECT_EQ(captions(f->contextMenuAt(f->Label7)), windowMenu);
}

TEST_F(WorkbookMenuTest, rereading_after_the_shop_edited_the_file_starts_the_window_on_it_again) {
    priceAnOrder();
    const std::u16string oldPrice = f->Label8->caption();
    writeWorkbook(dir / "Price.xlsx", editedPrices());

    chooseFromMenu(u"Перечитать книгу цен");

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(f->Label5->caption(), u"Максимальный размер для гравировки - 35x40 см");
    EXPECT_EQ(f->Label6->caption(), u"Максимальный размер для травления - 40x65 см");
    FreshWindow fresh(dir);
    EXPECT_EQ(windowState(*f, session), windowState(*fresh.f, fresh.session));

    // The same order now costs what a window just started on the edited workbook asks.
    priceAnOrder();
    priceOrder(*fresh.f, fresh.host);
    EXPECT_NE(f->Label8->caption(), oldPrice);
    EXPECT_EQ(windowState(*f, session), windowState(*fresh.f, fresh.session));
}

TEST_F(WorkbookMenuTest, a_workbook_opened_whole_replaces_the_prices_whatever_its_name) {
    priceAnOrder();
    // Named from UTF-8 on every system (a narrow name is the ANSI code page's on Windows);
    // "Price" with no extension, as the shop keeps it, is known by its content.
    const fs::path other = dir / fs::path(u8"другая папка") / "Price";
    fs::create_directories(other.parent_path());
    writeWorkbook(other, editedPrices());
    host.fileAnswers.push_back(other.u16string());

    chooseFromMenu(u"Открыть книгу цен…");

    // The dialog offered the workbooks, then every file, where the workbook in use lies.
    ASSERT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(host.fileDialogs[0].patterns, (std::vector<std::u16string>{u"*.xlsx", u"*.ods"}));
    EXPECT_EQ(host.fileDialogs[0].allFilesName, u"Все файлы");
    EXPECT_EQ(fs::path(host.fileDialogs[0].folder), dir);
    EXPECT_TRUE(host.messages.empty()) << toUtf8(host.messages.front().text);
    FreshWindow fresh(other);
    EXPECT_EQ(windowState(*f, session), windowState(*fresh.f, fresh.session));
    EXPECT_NE(toUtf8(f->aboutText()).find("Книга цен: " + workbookDisplayName(other) + "\n"),
              std::string::npos)
        << toUtf8(f->aboutText());
}

// What a workbook that is not read whole does to the window: nothing but a message.
struct BadWorkbookRow {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason; // what the report says after the file's name
};

class NotReadWholeTest : public WorkbookMenuTest,
                         public ::testing::WithParamInterface<BadWorkbookRow> {};

TEST_P(NotReadWholeTest, keeps_the_prices_the_workbook_and_about_as_they_were) {
    const BadWorkbookRow& row = GetParam();
    priceAnOrder();
    const std::string before = windowState(*f, session);
    const std::u16string about = f->aboutText();
    const fs::path bad = dir / fs::path(u8"другая папка") / fs::path(u8"Прайс 2027.xlsx");
    fs::create_directories(bad.parent_path());
    row.make(bad);
    host.fileAnswers.push_back(bad.u16string());

    chooseFromMenu(u"Открыть книгу цен…");

    ASSERT_EQ(host.messages.size(), 1u);
    const std::string text = toUtf8(host.messages[0].text);
    EXPECT_TRUE(text.starts_with("Книга цен " + bad.string() +
                                 " не прочитана; расчет идет по прежней книге " +
                                 workbookDisplayName(dir / "Price.xlsx") + ".\n\n"))
        << text;
    EXPECT_NE(text.find(row.reason), std::string::npos) << text;
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Error);
    EXPECT_EQ(windowState(*f, session), before);
    EXPECT_EQ(f->aboutText(), about);

    // The workbook in use breaks in turn: reading it again keeps what it gave before.
    row.make(dir / "Price.xlsx");
    chooseFromMenu(u"Перечитать книгу цен");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(toUtf8(host.messages[1].text)
                    .starts_with("Книга цен " + workbookDisplayName(dir / "Price.xlsx") +
                                 " не прочитана заново; расчет идет по ценам, прочитанным из "
                                 "нее раньше.\n\n"))
        << toUtf8(host.messages[1].text);
    EXPECT_EQ(windowState(*f, session), before);

    // Mended, it is read again, and the window stands as one started on it.
    writeWorkbook(dir / "Price.xlsx", editedPrices());
    chooseFromMenu(u"Перечитать книгу цен");
    EXPECT_EQ(host.messages.size(), 2u);
    FreshWindow fresh(dir);
    EXPECT_EQ(windowState(*f, session), windowState(*fresh.f, fresh.session));
}

INSTANTIATE_TEST_SUITE_P(
    WorkbookMenu, NotReadWholeTest,
    ::testing::Values(
        BadWorkbookRow{"missing", [](const fs::path& file) { fs::remove(file); }, "не найдена"},
        BadWorkbookRow{"no_workbook",
                       [](const fs::path& file) { testfiles::writeFile(file, "просто текст\n"); },
                       "не является"},
        BadWorkbookRow{
            "bad_cell",
            [](const fs::path& file) { writeWorkbook(file, editedPrices(), "договорная"); },
            "ячейка J5: текст «договорная» вместо числа"},
        BadWorkbookRow{"no_price_on_the_sheet",
                       [](const fs::path& file) {
                           const testfiles::TempDir plainDir{"kliche-workbook"};
                           const fs::path plain = plainDir.path() / "Price.xlsx";
                           lxw_workbook* book = workbook_new(plain.string().c_str());
                           lxw_worksheet* help = workbook_add_worksheet(book, "Справка");
                           worksheet_write_string(help, 0, 0, "Как читать эту книгу", nullptr);
                           ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
                           fs::rename(plain, file);
                       },
                       "лист «Справка»: ни в одной ячейке цен нет числа"}),
    [](const ::testing::TestParamInfo<BadWorkbookRow>& info) { return info.param.name; });

TEST_F(WorkbookMenuTest, a_cancelled_file_dialog_leaves_the_order_as_it_was) {
    priceAnOrder();
    const std::string before = windowState(*f, session);
    host.fileAnswers.push_back(std::nullopt);
    chooseFromMenu(u"Открыть книгу цен…", f->GroupBox3);
    EXPECT_EQ(host.fileDialogs.size(), 1u);
    EXPECT_EQ(windowState(*f, session), before);
    EXPECT_TRUE(host.messages.empty());
}

// The local time `text` ("05.03.2026 14:07") stands for, as a file's modification time.
fs::file_time_type localTime(int day, int month, int year, int hour, int minute) {
    std::tm t{};
    t.tm_mday = day, t.tm_mon = month - 1, t.tm_year = year - 1900;
    t.tm_hour = hour, t.tm_min = minute, t.tm_isdst = -1;
    const auto since = std::chrono::system_clock::from_time_t(std::mktime(&t));
    return std::chrono::file_clock::from_sys(since);
}

TEST_F(WorkbookMenuTest, about_names_the_version_the_workbook_with_its_time_and_the_licence) {
    fs::last_write_time(dir / "Price.xlsx", localTime(5, 3, 2026, 14, 7));
    chooseFromMenu(u"О программе");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].caption, u"О программе");
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Information);
    EXPECT_EQ(toUtf8(host.messages[0].text),
              "Kliche 9.8.7\nРасчет стоимости клише по книге цен.\n\n"
              "Книга цен: " +
                  workbookDisplayName(dir / "Price.xlsx") +
                  "\nИзменена: 05.03.2026 14:07\n\n"
                  "Все права защищены.");
    // The order is not touched by it, and a workbook gone since says so.
    fs::remove(dir / "Price.xlsx");
    chooseFromMenu(u"О программе");
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_NE(toUtf8(host.messages[1].text).find("\nФайла книги сейчас нет.\n"), std::string::npos)
        << toUtf8(host.messages[1].text);
}

} // namespace
} // namespace kliche
