#pragma once
// Starting one of the project's programs from a test the way a script starts it: in a
// folder, with a chosen environment, its output and error output caught, its exit status
// read. No shell comes between, so arguments need no quoting.

#include <filesystem>
#include <string>
#include <vector>

namespace kliche::testprocess {

struct ChildSpec {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path directory;      // where it runs; empty: the test's own folder
    std::vector<std::string> environment; // "NAME=value", set over the test's environment
    std::vector<std::string> unset;       // names taken out of the test's environment
    bool errorsIntoOut = false;           // error output into `out`, as a terminal shows both
    int timeoutSeconds = 60;              // then it is killed: a hung program fails the test
    int inputFd = -1;                     // its standard input; -1: the test's own
    int outputFd = -1;    // its standard output instead of `out` (POSIX only); -1: `out`
    int directoryFd = -1; // where it runs, for a folder too deep to name; -1: `directory`
};

struct ChildRun {
    int status = -1; // the exit status; -1 when it did not exit (killed, or not started)
    std::string out;
    std::string err;
    long peakMemoryKb = 0; // its peak resident memory (on Windows its peak working set)
};

ChildRun runChild(const ChildSpec& spec);

// `spec` run as the user "nobody" when the tests run as root, whose reading no file rights
// stop; as it is when the file rights already apply to this user (and on Windows).
ChildSpec withoutRootsRights(ChildSpec spec);

// The program and its arguments as one line, for a failure message.
std::string commandLine(const ChildSpec& spec);

} // namespace kliche::testprocess
