// Kliche: prices a printing plate from the shop's price workbook: the one named on the
// command line, or "Price" in the current directory (arguments.h). A wrong command line
// ends the run before any window; otherwise the run ends with status 0 when the main
// window is closed.

#include "app/program.h"

#include "app/app_identity.h"
#include "app/arguments.h"
#include "app/quote_output.h"
#include "app/system_fonts.h"
#include "app/terminal.h"
#include "convert/command_line.h"
#include "convert/convert.h"
#include "convert/path_text.h"
#include "convert/user_locale.h"
#include "kliche_config.h"
#include "modules/module_loader.h"
#include "prices/price_loader.h"
#include "prices/workbook_formats.h"
#include "qtview/qt_host.h"
#include "windows/order_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace kliche::app {

namespace {

// What the package's copyright file grants, as the window's "О программе" says it.
constexpr const char16_t* kLicence =
    u"© 2026 Kliche maintainers. Все права защищены: разрешается устанавливать и запускать "
    u"программу; права копировать, изменять и распространять её не предоставляются.";

// The title comes from the program's file name, whichever separator its path uses.
std::u16string programTitle(int argc, char** argv) {
    const std::string name = utf8Of(pathFromUtf8(commandLine(argc, argv).program).filename());
    return ui::Application::titleFromProgramPath(name.empty() ? "kliche" : name);
}

// A wrong command line, told on standard error and, when nobody may be reading that,
// in a message box as well.
int refuse(const Arguments& arguments, int argc, char** argv) {
    std::cerr << arguments.error;
    if (!startedFromTerminal() && displayAvailable()) {
        QApplication qtApp(argc, argv);
        setApplicationIdentity();
        provideDesignFonts(modules::programFolder());
        qtview::QtHost host;
        std::string text = arguments.error;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        host.messageBox(fromUtf8(text), programTitle(argc, argv), ui::MessageIcon::Error);
    }
    return arguments.exitStatus;
}

// Started with no workbook where it looked, a shop is shown the way: the names tried (in
// the report), where the sample workbook is, and "Открыть книгу цен…" in the message
// itself. Only at start-up: a reading asked for later reports as it always does.
std::string withSampleHint(const std::string& report) {
    return report + "\nОбразец книги цен: " + samplePlace + ".";
}

} // namespace

bool installQtTranslation() {
    const QLocale locale;
    if (locale.language() != QLocale::Russian) return false;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "translations" beside the program first, where the Windows installer puts it (Qt's own
    // place there depends on where Qt's DLLs are), then Qt's own place (Debian's).
    for (const QString& folder :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

int runProgram(int argc, char** argv) {
    // Read before Qt starts, so that --help, --version and a wrong command line need no display.
    useUtf8Console();
    chooseFontEngine();
    const CommandLine line = commandLine(argc, argv);
    const Arguments arguments = parseArguments(line.arguments);
    switch (arguments.command) {
    case Arguments::Command::Help:
        std::cout << helpText();
        return 0;
    case Arguments::Command::Version:
        std::cout << versionText();
        return 0;
    case Arguments::Command::Fail:
        return refuse(arguments, argc, argv);
    case Arguments::Command::Run:
        break;
    }

    QApplication qtApp(argc, argv);
    setApplicationIdentity();
    provideDesignFonts(modules::programFolder());
    installQtTranslation();
    qtview::QtHost host;
    ui::Application app(programTitle(argc, argv), host);

    PriceSource source(arguments);
    Session session(app);
    session.decimalSeparator = userDecimalSeparator();
    session.groupSeparator = userGroupSeparator();
    bool startingUp = true;
    session.priceLoader = [&session, &source, &startingUp](
                              PriceList& prices, const std::function<void()>& sizeTextsRead) {
        const bool first = std::exchange(startingUp, false);
        try {
            source.load(prices, session.decimalSeparator, sizeTextsRead);
        } catch (const PriceError& e) {
            if (!first || !source.missing()) throw;
            throw ui::OfferingError(withSampleHint(e.what()), u"Открыть книгу цен…", [&session] {
                if (session.Form1) session.Form1->openPriceWorkbook();
            });
        }
    };
    offerQuoteOutput(session);
    WorkbookAccess workbook;
    workbook.current = [&source] { return source.current(); };
    workbook.choose = [&source](const std::filesystem::path& file) { source.choose(file); };
    workbook.tryRead = [&source, &session](const std::optional<std::filesystem::path>& file,
                                           PriceList& prices) {
        source.tryRead(file, prices, session.decimalSeparator);
    };
    for (const WorkbookFormat& format : kWorkbookFormats)
        workbook.patterns.push_back(u"*" + fromUtf8(format.extension));
    session.workbook = std::move(workbook);
    session.programVersion = fromUtf8(kliche::version);
    session.licence = kLicence;

    startUp(session);
    QApplication::exec();
    return 0;
}

} // namespace kliche::app
