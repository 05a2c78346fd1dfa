#pragma once
// How the windows present themselves to a screen reader: the main window as a
// window, every other window as a dialog, modal while it runs its modal loop. The
// controls are announced by Qt's own interfaces (a field by its accessible name).

namespace kliche::qtview {

// Installs the interface factory once per process; safe to call again.
void installAccessibility();

} // namespace kliche::qtview
