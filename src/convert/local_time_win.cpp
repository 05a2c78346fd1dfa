/*
 * Breaks a moment into local calendar fields with Windows' localtime_s, result first.
 */
#include "convert/local_time.h"

namespace kliche {

std::tm localTime(std::time_t moment) {
    std::tm fields{};
    localtime_s(&fields, &moment);
    return fields;
}

} // namespace kliche
