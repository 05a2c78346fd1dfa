#include "convert/standard_output.h"

#include "convert/system_errors.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace kliche {

std::string outputFailureReason(int errorNumber) {
    std::string reason = systemErrorReason(errorNumber);
    return reason.empty() ? "вывод не принимает данные" : reason;
}

std::string flushStandardOutput() {
    // The error number is read after each step that may fail, before anything else runs.
    errno = 0;
    std::cout.flush();
    int seen = errno;
    bool failed = std::cout.fail();
    errno = 0;
    if (std::fflush(stdout) != 0) {
        failed = true;
        if (seen == 0) seen = errno;
    }
    if (std::ferror(stdout)) failed = true;
    return failed ? outputFailureReason(seen) : std::string();
}

} // namespace kliche
