/*
 * Turns a system error number into a short Russian reason; numbers that call for the same words
 * share one text, and one without a text here gives an empty string, which the caller must be
 * ready to replace, as outputFailureReason does.
 */
#include "convert/system_errors.h"

#include <cerrno>

namespace kliche {

std::string systemErrorReason(int errorNumber) {
    switch (errorNumber) {
    case ENOSPC:
        return "на диске не хватило места";
#ifdef EDQUOT
    // Not every system defines this number, and a case label needs it defined.
    case EDQUOT:
        return "исчерпана дисковая квота";
#endif
    case EFBIG:
        return "файл больше, чем принимает диск";
    case EACCES:
    case EPERM:
        return "нет прав на запись";
    case EROFS:
        return "диск доступен только для чтения";
    case ENOENT:
        return "нет такой папки";
    case ENOTDIR:
        return "часть пути не папка";
    case EISDIR:
        return "на этом месте папка";
    case ENAMETOOLONG:
        return "имя слишком длинное";
    case ELOOP:
        return "в пути петля символических ссылок";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case EBUSY:
    case ETXTBSY:
        return "файл занят";
    case ENXIO:
    case ENODEV:
        return "устройство недоступно";
    case EIO:
        return "ошибка ввода-вывода на устройстве";
    case EPIPE:
        return "читающая программа закрыла канал";
    case EBADF:
        return "вывод закрыт";
    case EAGAIN:
        return "вывод не принимает данные без ожидания";
    // Zero, meaning that no error was seen, ends here too.
    default:
        return {};
    }
}

} // namespace kliche
