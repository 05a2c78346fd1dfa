#pragma once
// The calendar fields of a moment in the user's time zone, through the system's
// thread-safe call (localtime_r, localtime_s on Windows).

#include <ctime>

namespace kliche {

std::tm localTime(std::time_t moment);

} // namespace kliche
