// The command line on Windows: the UTF-16 one of GetCommandLineW, split as the C run-time
// splits argv, and the console switched to UTF-8.

#include "convert/command_line.h"

#include "convert/convert.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

namespace kliche {

namespace {

std::string utf8Of(const wchar_t* text) {
    std::u16string units;
    for (; *text; ++text)
        units.push_back(static_cast<char16_t>(*text));
    return toUtf8(units);
}

} // namespace

CommandLine commandLine(int argc, char** argv) {
    CommandLine line;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) { // no memory for the split: the run-time's own argv is the next best
        if (argc > 0) line.program = argv[0];
        line.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
        return line;
    }
    if (count > 0) line.program = utf8Of(wide[0]);
    for (int i = 1; i < count; ++i)
        line.arguments.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    return line;
}

void useUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
    // Binary, so that a line ends in "\n" as on the other systems: scripts compare the
    // output byte for byte, and the console shows a bare "\n" as a new line too.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace kliche
