// Unit Kalk_2, class TForm1: the window's own menu.
// A right click on the window outside the price offers another workbook, the same one
// read again after the shop edited it, and the program's facts. The window's design is
// untouched: the menu is the window's, not a control's.

#include "windows/order_window.h"

#include "convert/convert.h"
#include "convert/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kliche {

namespace {

// When a file was last written, in local time: "16.12.2026 17:05"; empty when the
// file cannot be looked at.
std::u16string modifiedText(const std::filesystem::path& file) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return {};
    const std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    const std::tm local = localTime(time);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return fromUtf8(buf);
}

} // namespace

void TForm1::offerWorkbookMenu() {
    popupMenu.clear();
    if (session.workbook && session.workbook->choose)
        popupMenu.push_back({u"Открыть книгу цен…", [this] { openPriceWorkbook(); }});
    popupMenu.push_back({u"Перечитать книгу цен", [this] { rereadPriceWorkbook(); }});
    popupMenu.push_back({u"О программе", [this] { showAbout(); }});
}

void TForm1::openPriceWorkbook() {
    if (!session.workbook || !session.workbook->choose) return;
    const WorkbookAccess& workbook = *session.workbook;
    ui::FileChoice choice;
    choice.caption = u"Открыть книгу цен";
    choice.filterName = u"Книги цен";
    choice.patterns = workbook.patterns;
    // "Price" itself has no extension, and a workbook is known by its content.
    choice.allFilesName = u"Все файлы";
    if (workbook.current) {
        const std::filesystem::path current = workbook.current();
        choice.folder = current.parent_path().u16string();
    }
    const std::optional<std::u16string> chosen = application().host().chooseFileToOpen(choice);
    if (!chosen) return;
    replacePriceWorkbook(std::filesystem::path(*chosen));
}

void TForm1::rereadPriceWorkbook() {
    replacePriceWorkbook(std::nullopt);
}

// A workbook that cannot be read whole (missing, unreadable, not a workbook, protected,
// damaged, a bad cell, no price on its sheet) must not throw away prices that were read:
// it is tried first, and only a whole reading goes on to replace them.
void TForm1::replacePriceWorkbook(const std::optional<std::filesystem::path>& file) {
    if (session.workbook && session.workbook->tryRead) {
        const WorkbookAccess& workbook = *session.workbook;
        PriceList trial;
        try {
            workbook.tryRead(file, trial);
        } catch (const std::exception& e) {
            const std::u16string inUse =
                workbook.current ? workbook.current().u16string() : std::u16string();
            std::u16string text =
                file ? u"Книга цен " + std::filesystem::path(*file).make_preferred().u16string() +
                           u" не прочитана; расчет идет по прежней книге " + inUse + u"."
                     : u"Книга цен " + inUse +
                           u" не прочитана заново; расчет идет по ценам, прочитанным из нее "
                           u"раньше.";
            text += u"\n\n" + fromUtf8(e.what());
            application().host().messageBox(text, application().title(), ui::MessageIcon::Error);
            return;
        }
        if (file) workbook.choose(*file);
    }
    startAgain();
}

// The window as start-up leaves it: the design first, then the creation handler, which
// reads the workbook and reports a failure the way start-up does, so the window goes on
// with what was read.
void TForm1::startAgain() {
    restoreDesign(TForm1(application(), session, DesignOnly{}));
    static_cast<OrderState&>(*this) = OrderState{};
    session.Kol_KM = 0;
    session.Kol_Otv = 0;
    quote.reset();
    application().dispatch([this] { FormCreate(); });
}

std::u16string TForm1::aboutText() const {
    std::u16string text = application().title();
    if (!session.programVersion.empty()) text += u" " + session.programVersion;
    text += u"\nРасчет стоимости клише по книге цен.\n\n";
    if (session.workbook && session.workbook->current) {
        const std::filesystem::path file = session.workbook->current();
        text += u"Книга цен: " + file.u16string() + u"\n";
        const std::u16string modified = modifiedText(file);
        text += modified.empty() ? u"Файла книги сейчас нет.\n" : u"Изменена: " + modified + u"\n";
    }
    if (!session.licence.empty()) text += u"\n" + session.licence;
    return text;
}

void TForm1::showAbout() {
    application().host().messageBox(aboutText(), u"О программе", ui::MessageIcon::Information);
}

} // namespace kliche
