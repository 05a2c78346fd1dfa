#pragma once
// The command line of kliche:
//
//   kliche [FILE | FOLDER]
//
// A workbook file is read as the price workbook whatever its name; a folder stands
// for the Price workbook in it (Price, else its fallback names, workbook_formats.h);
// with no argument the Price workbook of the current folder is read. --help and
// --version print and end the run. Qt's own options (-platform, -style, ...) pass
// through to Qt. A second path, an unknown option or an empty path ends the run with a
// message before any window is created; a path that does not exist or cannot be read
// is taken as a workbook file and left to the workbook's own report, which the window
// shows before it opens, as it shows a missing Price.

#include "prices/price_list.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kliche::app {

// The exit status of a run that ends before the window (as in sysexits.h).
inline constexpr int exitUsage = 64; // wrong arguments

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

// The price workbook of a run: first where the command line points, then whatever file
// the user opens from the window.
class PriceSource {
public:
    explicit PriceSource(const Arguments& arguments);

    // Reads the prices in the price list's reading order; throws at the first failure
    // with the report the window shows (priceLoadReport(): the message names the file,
    // or for a folder without a workbook, the place looked at; for a cell, where it is),
    // and after a reading that found no price on the sheet, with its warning.
    void load(PriceList& prices, char16_t decimalSeparator,
              const std::function<void()>& sizeTextsRead);
    // Reads `file` (none: what load() reads) as load() does, without making it the workbook
    // in use; throws when the whole price list is not read (requireWholePriceList()).
    void tryRead(const std::optional<std::filesystem::path>& file, PriceList& prices,
                 char16_t decimalSeparator) const;
    // The workbook file the last reading read or looked for (before any: where it will look).
    std::filesystem::path current() const;
    // The readings from now on read `file`.
    void choose(const std::filesystem::path& file);
    // The last reading found no file at all where it looked.
    bool missing() const;

private:
    std::filesystem::path source_; // a workbook file or a folder
    std::filesystem::path read_;   // what the last reading read or looked for
};

} // namespace kliche::app
