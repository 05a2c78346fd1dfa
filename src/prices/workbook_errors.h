#pragma once
// How the workbook reader reports a file it cannot use: every message names the
// workbook by its full path and is thrown as a PriceError, shown to the user as is.
// Every reader words its reports through here, the .xls reader too.

#include "prices/price_loader.h"

#include <string>

namespace kliche::workbook {

// "Книга цен FILE " + what: the report as it is shown.
inline std::string message(const std::string& file, const std::string& what) {
    return "Книга цен " + file + " " + what;
}

// Throws message(file, what).
[[noreturn]] inline void fail(const std::string& file, const std::string& what) {
    throw PriceError(message(file, what));
}

// The file's structure is broken: "Книга цен FILE повреждена: " + detail + ".".
[[noreturn]] inline void damaged(const std::string& file, const std::string& detail) {
    fail(file, "повреждена: " + detail + ".");
}

// A password-protected workbook, whatever its format.
[[noreturn]] inline void failProtected(const std::string& file) {
    fail(file,
         "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу.");
}

// The sheet the workbook opens with is a chart or a macro sheet.
[[noreturn]] inline void failNotACellSheet(const std::string& file) {
    fail(file, "не подходит: активный лист не является листом с ячейками (это диаграмма или лист "
               "макросов). Сделайте активным лист с ценами и сохраните книгу.");
}

// The workbook lists no sheet, or names as active (numbered from 1) a sheet it lacks.
[[noreturn]] inline void failNoSheet(const std::string& file) {
    damaged(file, "в книге нет ни одного листа");
}
[[noreturn]] inline void failMissingActiveSheet(const std::string& file, std::size_t number) {
    damaged(file, "активный лист номер " + std::to_string(number) + " отсутствует");
}

// What follows the name when memory ran out while reading the workbook.
inline constexpr const char* kOutOfMemory = "не прочитана: не хватило памяти.";

} // namespace kliche::workbook
