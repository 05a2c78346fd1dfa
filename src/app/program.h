#pragma once
// The program kliche as a function, so that the shipped `kliche` and the start-up
// benchmark's build (bench/startup) are two thin mains over the same code.

namespace kliche::app {

// Reads the command line, then runs the calculator until its main window is closed;
// returns the exit status of the process.
int runProgram(int argc, char** argv);

// Qt's own dialogs and buttons (the file dialogs, the print dialog, a message box's
// buttons) in Russian when the user's language is Russian, from Qt's translation where
// Qt keeps its translations (Debian's qt6-translations-l10n), or in "translations" beside
// the program (the Windows installer's). Call once the QApplication exists; false
// when the language is another or the translation is not installed.
bool installQtTranslation();

} // namespace kliche::app
