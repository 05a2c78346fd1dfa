// openWorkbookFile() on POSIX systems.

#include "prices/workbook_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kliche::workbook {

namespace {

OpenedFile failed(OpenFailure failure, int code = 0) {
    OpenedFile opened;
    opened.failure = failure;
    opened.code = code;
    return opened;
}

OpenedFile failedWith(int code, const std::filesystem::path& path) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return failed(OpenFailure::NotFound);
    case ELOOP:
        return failed(OpenFailure::SymlinkLoop);
    case ENAMETOOLONG:
        return failed(OpenFailure::NameTooLong);
    case EACCES:
    case EPERM: {
        // Refused either by the file's own rights or by a folder on the way, which
        // also keeps its status from being read.
        struct stat st {};
        return failed(::stat(path.c_str(), &st) == 0 ? OpenFailure::NoPermission
                                                     : OpenFailure::NoFolderAccess);
    }
    default:
        return failed(OpenFailure::Other, code);
    }
}

OpenedFile failedOn(const struct stat& st) {
    return failed(S_ISDIR(st.st_mode) ? OpenFailure::Folder : OpenFailure::NotAFile);
}

} // namespace

OpenedFile openWorkbookFile(const std::filesystem::path& path) {
    // Looked at before opening, since opening a device can have effects of its own...
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failedWith(errno, path);
    if (!S_ISREG(st.st_mode)) return failedOn(st);
    // ...and again once open, since the name may meanwhile stand for something else.
    // O_NONBLOCK keeps the opening of a pipe that took the file's place from waiting
    // for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failedWith(errno, path);
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(OpenFailure::Other, code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return failedOn(st);
    }
    // A regular file never waits, but reads are plain blocking reads from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int code = errno;
        ::close(fd);
        return failed(OpenFailure::Other, code);
    }
    OpenedFile opened;
    opened.file.reset(file);
    return opened;
}

} // namespace kliche::workbook
