// kliche as shipped, ending as soon as its main window is first exposed: bench/compare.sh
// times start-up to the first shown window with it, and scripts/valgrind-startup.sh
// checks start-up and shutdown with it. The hook comes with quit_when_shown.h.

#include "app/program.h"
#include "quit_when_shown.h"

int main(int argc, char** argv) {
    return kliche::app::runProgram(argc, argv);
}
