#pragma once
// The system's reasons for a failed write, in Russian. The C library and Qt give them in
// English ("No space left on device"); a message of the program says why in the user's
// language.

#include <string>

namespace kliche {

// Why an operation failed, for a system error number (errno): "на диске не хватило места"
// for ENOSPC. An empty text for a number the program has no words for.
std::string systemErrorReason(int errorNumber);

} // namespace kliche
