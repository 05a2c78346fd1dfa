// Kliche: prices a printing plate from the shop's price workbook: the one named on the
// command line, or "Price" in the current directory (arguments.h). A wrong command line
// ends the run before any window; otherwise the run ends with status 0 when the main
// window is closed.

#include "app/program.h"

#include "app/app_identity.h"
#include "app/arguments.h"
#include "convert/command_line.h"
#include "convert/path_text.h"
#include "convert/user_locale.h"
#include "qtview/qt_host.h"
#include "windows/order_window.h"

#include <QApplication>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace kliche::app {

int runProgram(int argc, char** argv) {
    // Read before Qt starts, so that --help, --version and a wrong command line need no display.
    useUtf8Console();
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
        std::cerr << arguments.error;
        return arguments.exitStatus;
    case Arguments::Command::Run:
        break;
    }

    QApplication qtApp(argc, argv);
    setApplicationIdentity();
    qtview::QtHost host;
    // The title comes from the program's file name, whichever separator its path uses.
    const std::string programName = utf8Of(pathFromUtf8(line.program).filename());
    ui::Application app(
        ui::Application::titleFromProgramPath(programName.empty() ? "kliche" : programName), host);

    Session session(app);
    session.decimalSeparator = userDecimalSeparator();
    session.priceLoader = [&session, &arguments](PriceList& prices,
                                                 const std::function<void()>& sizeTextsRead) {
        loadPricesFor(arguments, prices, session.decimalSeparator, sizeTextsRead);
    };

    startUp(session);
    QApplication::exec();
    return 0;
}

} // namespace kliche::app
