#pragma once
// Whether the program was started where its error output is read. From a terminal a
// wrong command line is told on standard error alone; started from a file manager or a
// menu nobody reads that, so the message is also shown in a message box. The check
// differs from one system to the next: each has its own file behind these functions.

namespace kliche::app {

// True when standard input or standard error is a terminal.
bool startedFromTerminal();

// True when a window can be shown at all (a display, or a Qt platform named outright).
bool displayAvailable();

} // namespace kliche::app
