/*
 * Flattens a child's launch description into readable text.
 */
#include "testing/child_process.h"

namespace kliche::testprocess {

std::string commandLine(const ChildSpec& spec) {
    std::string line = spec.program.string();
    // Nothing is quoted: "a b" reads like two arguments.
    for (const std::string& a : spec.arguments)
        line += " " + a;
    return line;
}

} // namespace kliche::testprocess
