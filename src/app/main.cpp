// Kliche: prices a printing plate from the shop's price workbook "Price" in the
// current directory. The program reads no command line of its own (Qt's standard
// options, such as -platform, still apply) and always ends with status 0.

#include "order_window.h"
#include "price_loader.h"
#include "qt_host.h"
#include "user_locale.h"

#include <QApplication>

#include <filesystem>

#ifdef KLICHE_BENCH_QUIT_WHEN_SHOWN
// Only in the start-up benchmark's build (bench/): the run ends once the main window is on screen.
#include "quit_when_shown.h"
#endif

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    kliche::qtview::QtHost host;
    kliche::ui::Application app(
        kliche::ui::Application::titleFromProgramPath(argc > 0 ? argv[0] : "kliche"), host);

    kliche::Session session(app);
    session.decimalSeparator = kliche::userDecimalSeparator();
    session.priceLoader = [&session](kliche::PriceList& prices,
                                     const std::function<void()>& sizeTextsRead) {
        kliche::loadPrices(std::filesystem::current_path(), prices, session.decimalSeparator,
                           sizeTextsRead);
    };

    kliche::startUp(session);
    QApplication::exec();
    return 0;
}
