#pragma once
// Standard output of the command-line tools, checked. A full disk, a device that takes
// nothing (`> /dev/full`) or a pipe whose reader has gone (with SIGPIPE ignored, as some
// launchers leave it) fails the writes silently unless they are checked: the tool would
// exit 0 with its output lost. The tools check here before they exit, and a batch after
// each write, and then stop with a message on standard error, as the standard tools do.

#include <string>

namespace kliche {

// Flushes standard output, the C++ stream and the C one. Returns an empty text when all
// written to it so far has reached it, or why not, in Russian.
std::string flushStandardOutput();

// Why a write to standard output failed, for the system error number seen at the failure
// (0: none seen): the reason in Russian.
std::string outputFailureReason(int errorNumber);

} // namespace kliche
