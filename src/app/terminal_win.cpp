// startedFromTerminal() and displayAvailable() on Windows.

#include "app/terminal.h"

#include <windows.h>

namespace kliche::app {

bool startedFromTerminal() {
    // kliche.exe is a GUI program: started from the desktop it has no standard streams at
    // all. Standard error handed over by whoever started it (a console, a pipe or a file)
    // is read there.
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    return errors != nullptr && errors != INVALID_HANDLE_VALUE &&
           GetFileType(errors) != FILE_TYPE_UNKNOWN;
}

bool displayAvailable() {
    // A Windows session always has its desktop.
    return true;
}

} // namespace kliche::app
