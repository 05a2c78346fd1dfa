#pragma once
// Runs kliche-prices (or a copy of it) on one workbook, for the tests that read a workbook
// in a process of its own.

#include "testing/child_process.h"

#include <filesystem>
#include <string>

namespace kliche::testprocess {

inline ChildRun runTool(const std::filesystem::path& tool, const std::string& workbook,
                        bool errorsIntoOut) {
    ChildSpec spec;
    spec.program = tool;
    spec.arguments = {workbook};
    spec.errorsIntoOut = errorsIntoOut;
    return runChild(spec);
}

} // namespace kliche::testprocess
