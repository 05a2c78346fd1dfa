#pragma once
// The command line of kliche:
//
//   kliche [FILE | FOLDER]
//
// A workbook file is read as the price workbook whatever its name; a folder stands
// for the Price workbook in it (Price, else its fallback names, workbook_formats.h);
// with no argument the Price workbook of the current folder is read. --help and
// --version print and end the run. Qt's own options (-platform, -style, ...) pass
// through to Qt. A second path, an unknown option or a path that
// does not exist ends the run with a message before any window is created; a path
// that exists but cannot be read is left to the workbook's own failure report.

#include "prices/price_list.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kliche::app {

// Exit statuses of a run that ends before the window (as in sysexits.h).
inline constexpr int exitUsage = 64;   // wrong arguments
inline constexpr int exitNoInput = 66; // the named file or folder does not exist

struct Arguments {
    enum class Command { Run, Help, Version, Fail };
    Command command = Command::Run;

    // Run: where the prices come from. Neither set: the current folder.
    std::optional<std::filesystem::path> workbookFile;
    std::optional<std::filesystem::path> workbookFolder;

    // Fail: the message for standard error (one or more lines) and the exit status.
    std::string error;
    int exitStatus = 0;
};

// `args` are the arguments after the program name, as the system passed them.
Arguments parseArguments(const std::vector<std::string>& args);

// What --help and --version print.
std::string helpText();
std::string versionText();

// Reads the prices from where `arguments` say, in the price list's reading order;
// throws at the first failure like the loader itself (the message names the file,
// or for a folder without a workbook, the place looked at).
void loadPricesFor(const Arguments& arguments, PriceList& prices, char16_t decimalSeparator,
                   const std::function<void()>& sizeTextsRead);

} // namespace kliche::app
