// Kliche: prices a printing plate from the shop's price workbook: the one named on the
// command line, or "Price" in the current directory (arguments.h). A wrong command line
// ends the run before any window; otherwise the run ends with status 0 when the main
// window is closed.

#include "app/program.h"

#include "app/app_identity.h"
#include "app/arguments.h"
#include "app/quote_output.h"
#include "convert/user_locale.h"
#include "qtview/qt_host.h"
#include "windows/order_window.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

namespace kliche::app {

int runProgram(int argc, char** argv) {
    // Read before Qt starts, so that --help, --version and a wrong command line need no display.
    const Arguments arguments =
        parseArguments(std::vector<std::string>(argv + (argc > 0), argv + argc));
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
    ui::Application app(ui::Application::titleFromProgramPath(argc > 0 ? argv[0] : "kliche"), host);

    Session session(app);
    session.decimalSeparator = userDecimalSeparator();
    session.groupSeparator = userGroupSeparator();
    session.priceLoader = [&session, &arguments](PriceList& prices,
                                                 const std::function<void()>& sizeTextsRead) {
        loadPricesFor(arguments, prices, session.decimalSeparator, sizeTextsRead);
    };
    offerQuoteOutput(session);

    startUp(session);
    QApplication::exec();
    return 0;
}

} // namespace kliche::app
