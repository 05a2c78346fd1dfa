// startedFromTerminal() and displayAvailable() on POSIX systems.

#include "app/terminal.h"

#include <cstdlib>
#include <initializer_list>

#include <unistd.h>

namespace kliche::app {

bool startedFromTerminal() {
    return ::isatty(STDIN_FILENO) == 1 || ::isatty(STDERR_FILENO) == 1;
}

bool displayAvailable() {
    // Without one of these Qt finds no platform and ends the process before any window.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace kliche::app
