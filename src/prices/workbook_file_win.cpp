// openWorkbookFile() on Windows. The name is passed to the system in UTF-16, so a folder
// or workbook with a Cyrillic name opens whatever the ANSI code page.

#include "prices/workbook_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kliche::workbook {

namespace {

OpenedFile failed(OpenFailure failure, unsigned long code = 0) {
    OpenedFile opened;
    opened.failure = failure;
    opened.code = static_cast<int>(code);
    return opened;
}

OpenedFile failedWith(unsigned long code, const std::wstring& name) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return failed(OpenFailure::NotFound);
    case ERROR_CANT_RESOLVE_FILENAME:
        return failed(OpenFailure::SymlinkLoop);
    case ERROR_FILENAME_EXCED_RANGE:
        return failed(OpenFailure::NameTooLong);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        // Refused either by the file itself (its rights, or another program holding it
        // locked) or by a folder on the way, which also keeps its attributes from being read.
        return failed(GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES
                          ? OpenFailure::NoPermission
                          : OpenFailure::NoFolderAccess);
    default:
        return failed(OpenFailure::Other, code);
    }
}

} // namespace

OpenedFile openWorkbookFile(const std::filesystem::path& path) {
    const std::wstring name = path.wstring();
    // Looked at before opening, since opening a device can have effects of its own...
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failedWith(GetLastError(), name);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failed(OpenFailure::Folder);
    // ...and again once open, since the name may stand for a device (NUL, COM1, CON) or
    // a pipe, or meanwhile for something else. Others may go on reading and writing the
    // file, as a spreadsheet program that has it open does.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failedWith(GetLastError(), name);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return failed(OpenFailure::NotAFile);
    }
    if (!GetFileInformationByHandle(handle, &info)) {
        const DWORD code = GetLastError();
        CloseHandle(handle);
        return failed(OpenFailure::Other, code);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(handle);
        return failed(OpenFailure::Folder);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return failed(OpenFailure::Other, ERROR_TOO_MANY_OPEN_FILES);
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd); // closes the handle too
        return failed(OpenFailure::Other, ERROR_TOO_MANY_OPEN_FILES);
    }
    OpenedFile opened;
    opened.file.reset(file);
    return opened;
}

} // namespace kliche::workbook
