#pragma once
// The program's own command line and console, as UTF-8 text on every system. A shop's
// folders and workbooks often have Cyrillic names: on Windows the narrow argv holds them
// in the ANSI code page, so the arguments are taken from the system's UTF-16 command line
// instead, and the console is told that the program writes UTF-8.

#include <string>
#include <vector>

namespace kliche {

struct CommandLine {
    std::string program;                // how the program was named, as argv[0]
    std::vector<std::string> arguments; // the arguments after it
};

// `argc` and `argv` are main()'s; where the system keeps a truer command line, that one.
CommandLine commandLine(int argc, char** argv);

// Standard output and error take UTF-8 bytes and pass them on unchanged: the console shows
// them as text, and a script reading a pipe gets the bytes the program wrote.
void useUtf8Console();

} // namespace kliche
