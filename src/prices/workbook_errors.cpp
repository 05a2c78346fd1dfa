/*
 * Words the damage and password reports and hands both to fail(), whose throw means none of these
 * calls returns.
 */
#include "workbook_errors.h"

namespace kliche::workbook {

void fail(const std::string& file, const std::string& what) {
    throw PriceError("Книга цен " + file + " " + what);
}

void damaged(const std::string& file, const std::string& detail) {
    // The full stop is added here, so detail comes without one.
    fail(file, "повреждена: " + detail + ".");
}

void failProtected(const std::string& file) {
    fail(file,
         "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу.");
}

} // namespace kliche::workbook
