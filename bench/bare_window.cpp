// The yardstick for kliche's start-up: a bare Qt Widgets program that shows one empty
// window of the order window's size (630 × 695) and ends as soon as it is exposed.
// compare.sh runs it under the same platform plugin and conditions as kliche-startup.

#include "quit_when_shown.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(630, 695);
    window.show();
    return QApplication::exec();
}
