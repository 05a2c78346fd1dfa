// Kliche: prices a printing plate from the shop's price workbook: the one named on the
// command line, or "Price" in the current directory (arguments.h). A wrong command line
// ends the run before any window; otherwise the run ends with status 0 when the main
// window is closed.

#include "app_identity.h"
#include "arguments.h"
#include "order_window.h"
#include "qt_host.h"
#include "user_locale.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#ifdef KLICHE_BENCH_QUIT_WHEN_SHOWN
// Only in the start-up benchmark's build (bench/): the run ends once the main window is on screen.
#include "quit_when_shown.h"
#endif

int main(int argc, char** argv) {
    // Read before Qt starts, so that --help, --version and a wrong command line need no display.
    using kliche::app::Arguments;
    const Arguments arguments =
        kliche::app::parseArguments(std::vector<std::string>(argv + (argc > 0), argv + argc));
    switch (arguments.command) {
    case Arguments::Command::Help:
        std::cout << kliche::app::helpText();
        return 0;
    case Arguments::Command::Version:
        std::cout << kliche::app::versionText();
        return 0;
    case Arguments::Command::Fail:
        std::cerr << arguments.error;
        return arguments.exitStatus;
    case Arguments::Command::Run:
        break;
    }

    QApplication qtApp(argc, argv);
    kliche::app::setApplicationIdentity();
    kliche::qtview::QtHost host;
    kliche::ui::Application app(
        kliche::ui::Application::titleFromProgramPath(argc > 0 ? argv[0] : "kliche"), host);

    kliche::Session session(app);
    session.decimalSeparator = kliche::userDecimalSeparator();
    session.priceLoader = [&session, &arguments](kliche::PriceList& prices,
                                                 const std::function<void()>& sizeTextsRead) {
        kliche::app::loadPricesFor(arguments, prices, session.decimalSeparator, sizeTextsRead);
    };

    kliche::startUp(session);
    QApplication::exec();
    return 0;
}
