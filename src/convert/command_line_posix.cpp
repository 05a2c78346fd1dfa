// The command line on POSIX systems: argv is already the bytes the user typed.

#include "convert/command_line.h"

namespace kliche {

CommandLine commandLine(int argc, char** argv) {
    CommandLine line;
    if (argc > 0) line.program = argv[0];
    line.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return line;
}

void useUtf8Console() {}

} // namespace kliche
