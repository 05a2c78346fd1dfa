#pragma once
// How the workbook reader reports a file it cannot use: every message names the
// workbook by its full path and is thrown as a PriceError, shown to the user as is.

#include "price_loader.h"

#include <string>

namespace kliche::workbook {

// "Книга цен FILE " + what.
[[noreturn]] void fail(const std::string& file, const std::string& what);
// The file's structure is broken: "Книга цен FILE повреждена: " + detail + ".".
[[noreturn]] void damaged(const std::string& file, const std::string& detail);
// A password-protected workbook, whatever its format.
[[noreturn]] void failProtected(const std::string& file);

} // namespace kliche::workbook
