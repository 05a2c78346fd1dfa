#include "app/arguments.h"

#include "convert/path_text.h"
#include "kliche_config.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"

#include <array>
#include <string_view>
#include <system_error>

namespace kliche::app {

namespace {

namespace fs = std::filesystem;

// Qt's own options, which QApplication takes out of the command line itself; Qt
// accepts each with one dash or two.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue{"platform",
                                                               "platformpluginpath",
                                                               "platformtheme",
                                                               "plugin",
                                                               "qwindowgeometry",
                                                               "geometry",
                                                               "qwindowtitle",
                                                               "title",
                                                               "qwindowicon",
                                                               "icon",
                                                               "session",
                                                               "style",
                                                               "stylesheet",
                                                               "display",
                                                               "name"};
constexpr std::array<std::string_view, 6> kQtFlags{"reverse", "widgetcount", "sync",
                                                   "nograb",  "dograb",      "testability"};
constexpr std::array<std::string_view, 3> kQtOptionsWithJoinedValue{
    "style=", "stylesheet=", "qmljsdebugger="};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view n : names)
        if (n == name) return true;
    return false;
}

Arguments failure(int status, std::string message) {
    Arguments a;
    a.command = Arguments::Command::Fail;
    a.exitStatus = status;
    a.error = "kliche: " + std::move(message) + "\n";
    if (status == exitUsage) a.error += "Справка: kliche --help\n";
    return a;
}

} // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "-h" || arg == "--help") {
                Arguments a;
                a.command = Arguments::Command::Help;
                return a;
            }
            if (arg == "--version") {
                Arguments a;
                a.command = Arguments::Command::Version;
                return a;
            }
            const std::string_view name =
                std::string_view(arg).substr(arg.starts_with("--") ? 2 : 1);
            if (contains(kQtOptionsWithValue, name)) {
                if (++i == args.size())
                    return failure(exitUsage, "после параметра " + arg + " нужно значение");
                continue;
            }
            if (contains(kQtFlags, name)) continue;
            bool joined = false;
            for (const std::string_view prefix : kQtOptionsWithJoinedValue)
                joined = joined || name.starts_with(prefix);
            if (joined) continue;
            return failure(exitUsage, "неизвестный параметр " + arg);
        }
        if (path)
            return failure(exitUsage, "укажите одну книгу цен или одну папку, а не две: " + *path +
                                          " и " + arg);
        path = arg;
    }

    Arguments a;
    if (!path) return a;
    std::error_code ec;
    const fs::path named = pathFromUtf8(*path);
    const fs::file_status status = fs::status(named, ec);
    if (status.type() == fs::file_type::not_found)
        return failure(exitNoInput, "нет такого файла или папки: " + *path);
    if (!fs::status_known(status))
        // There, but not to be looked at (no rights, a loop of links, too long a path):
        // the workbook's own report says which.
        a.workbookFile = named;
    else if (fs::is_directory(status))
        a.workbookFolder = named;
    else if (fs::is_regular_file(status))
        a.workbookFile = named;
    else
        // A pipe or a device would leave the reading waiting, or reading forever.
        return failure(exitNoInput, *path + " — не файл и не папка");
    return a;
}

std::string helpText() {
    return "Использование: kliche [ФАЙЛ | ПАПКА]\n"
           "Расчет стоимости клише по книге цен.\n"
           "\n"
           "  ФАЙЛ   книга цен (" +
           listedExtensions() +
           ") с любым именем\n"
           "  ПАПКА  книга Price в этой папке\n"
           "         (или " +
           listedFallbackNames() +
           ")\n"
           "Без аргумента читается книга Price из текущей папки\n"
           "(или " +
           listedFallbackNames() +
           ").\n"
           "\n"
           "  -h, --help  эта справка\n"
           "  --version   версия программы\n"
           "Стандартные параметры Qt (-platform, -style и другие) тоже действуют.\n"
           "\n"
           "Код выхода: 0 — окно закрыто; 64 — неверные аргументы; 66 — файла или\n"
           "папки нет. Книга, которую не удалось прочитать, не мешает запуску: окно\n"
           "сообщает, что случилось, и открывается с тем, что прочитано.\n";
}

std::string versionText() {
    return std::string("kliche ") + kliche::version + "\n";
}

void loadPricesFor(const Arguments& arguments, PriceList& prices, char16_t decimalSeparator,
                   const std::function<void()>& sizeTextsRead) {
    // The current folder is named relatively, as kliche-prices names it: its full path may
    // be longer than the system takes in one name.
    const fs::path source = arguments.workbookFile     ? *arguments.workbookFile
                            : arguments.workbookFolder ? *arguments.workbookFolder
                                                       : fs::path(".");
    loadPrices(source, prices, decimalSeparator, sizeTextsRead);
}

} // namespace kliche::app
