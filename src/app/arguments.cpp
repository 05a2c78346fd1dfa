/*
 * Turns the command line into an immediate answer (help, version or an error with its exit status)
 * or into a choice of price workbook, and then carries that choice through the reads.
 * parseArguments only sorts the path into file or folder; PriceSource takes its result and falls
 * back to the current folder. PriceSource keeps two paths: what was asked for, and the file that
 * the last load reported. The questions about the current workbook prefer the second, so choosing
 * a new source has to clear it.
 */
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
// The "=" belongs to the prefix: "-style=fusion" is one argument and matches here, while "-style
// fusion" matches the exact name above and takes up two.
constexpr std::array<std::string_view, 3> kQtOptionsWithJoinedValue{
    "style=", "stylesheet=", "qmljsdebugger="};

// Matches whole names only, so "-platform=xcb" is not found under "platform" and ends as an
// unknown option.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view n : names)
        if (n == name) return true;
    return false;
}

// The help hint is added for usage errors only; any other status gets the bare message.
Arguments failure(int status, std::string message) {
    Arguments a;
    a.command = Arguments::Command::Fail;
    a.exitStatus = status;
    a.error = "kliche: " + std::move(message) + "\n";
    if (status == exitUsage) a.error += "Справка: kliche --help\n";
    return a;
}

} // namespace

// Arguments are judged from left to right and the first decisive one wins: "--help -x" gives the
// help, "-x --help" the error about -x.
Arguments parseArguments(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty string fail the length test and are taken as paths.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                // From here on even "-x" or a second "--" is a path, which is how a file whose
                // name starts with a dash can be given.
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
                // Steps over the value unread, so in "-platform --help" the second word is not a
                // request for help. The reference arg still names the option, as the message
                // needs.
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
        // Tests whether a path was given, not whether it has text, so an empty first argument also
        // counts towards the two.
        if (path)
            return failure(exitUsage, "укажите одну книгу цен или одну папку, а не две: " + *path +
                                          " и " + arg);
        path = arg;
    }

    Arguments a;
    // With neither file nor folder set, PriceSource starts from the current folder.
    if (!path) return a;
    if (path->empty()) return failure(exitUsage, "пустое имя книги цен или папки");
    // With an error code is_directory answers false instead of throwing, so a path that cannot be
    // examined goes on as a file.
    std::error_code ec;
    const fs::path named = pathFromUtf8(*path);
    if (fs::is_directory(named, ec))
        a.workbookFolder = named;
    else
        // Missing, not to be looked at (no rights, a loop of links, too long a path) or
        // no regular file: the workbook's own report says which, in the window, where a
        // program started from the desktop is seen. The reader opens a regular file only,
        // so a pipe or a device leaves nothing waiting.
        a.workbookFile = named;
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
           "Код выхода: 0 — окно закрыто; 64 — неверные аргументы. Книга, которой\n"
           "нет или которую не удалось прочитать, не мешает запуску: окно сообщает,\n"
           "что случилось, и открывается с тем, что прочитано.\n";
}

std::string versionText() {
    // Starting from a std::string makes each + a concatenation, which a bare literal would not
    // ensure.
    return std::string("kliche ") + kliche::version + "\n";
}

// The current folder is named relatively, as kliche-prices names it: its full path may
// be longer than the system takes in one name.
PriceSource::PriceSource(const Arguments& arguments)
    : source_(arguments.workbookFile     ? *arguments.workbookFile
              : arguments.workbookFolder ? *arguments.workbookFolder
                                         : fs::path(".")) {}

void PriceSource::load(PriceList& prices, char16_t decimalSeparator,
                       const std::function<void()>& sizeTextsRead) {
    const PriceLoad load = loadPriceWorkbook(source_, prices, decimalSeparator, sizeTextsRead);
    // Stored before the check, so that if the check throws, current() and missing() already speak
    // of this file.
    read_ = load.file;
    requireWholePriceList(load);
}

// A trial read: source_ and read_ stay as they are, whatever the outcome, and a caller who wants
// to keep the file has to call choose(). Without a file it reads the present source again. The
// given price list is still written to, so it should be one the caller can afford to lose.
void PriceSource::tryRead(const std::optional<fs::path>& file, PriceList& prices,
                          char16_t decimalSeparator) const {
    requireWholePriceList(loadPriceWorkbook(file ? *file : source_, prices, decimalSeparator));
}

// After a load from a folder this names the workbook found there; before any load, or when the
// load reported no file, it names the source itself.
fs::path PriceSource::current() const {
    const fs::path file = read_.empty() ? source_ : read_;
    return fs::path(workbookDisplayName(file));
}

bool PriceSource::missing() const {
    std::error_code ec;
    // Looks at the link itself, so a link whose target has gone does not count as missing. Neither
    // does a path that fails for another reason, such as lacking rights, nor a source from which
    // no file has been read.
    return !read_.empty() && fs::symlink_status(read_, ec).type() == fs::file_type::not_found;
}

void PriceSource::choose(const fs::path& file) {
    source_ = file;
    // Otherwise current() and missing() would go on answering for the previous workbook until the
    // next load, which this method does not start.
    read_.clear();
}

} // namespace kliche::app
