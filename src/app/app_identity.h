#pragma once
// How the running program presents itself to the desktop: the window icon of the
// main window and of every dialog and message box, and the desktop entry that the
// windows belong to (the task bar and the Wayland compositor find the icon and the
// name there).

#include <QIcon>

namespace kliche::app {

// The icon of the installed desktop entry, built into the program at 48, 128 and
// 256 pixels, so the windows carry it also when run from the build tree. Its images
// are decoded the first time pixels are asked for, not at start.
QIcon applicationIcon();

// Sets the icon for every window, the desktop entry's name and the version; call
// once, after the QApplication is constructed.
void setApplicationIdentity();

} // namespace kliche::app
