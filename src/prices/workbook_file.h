#pragma once
// Opening the workbook file. Only a regular file is ever opened as a workbook: a named
// pipe, a device or a socket would leave the reading waiting for data that never comes.
// The system-specific part lives in one file behind openWorkbookFile(); the readers get
// an open stream and never open the name themselves.

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kliche::workbook {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Why a workbook file could not be opened.
enum class OpenFailure {
    None,
    NotFound,
    Folder,         // the name is a folder
    NotAFile,       // a named pipe, a device or a socket
    NoPermission,   // the file itself may not be read
    NoFolderAccess, // a folder on the way to it may not be entered
    SymlinkLoop,
    NameTooLong,
    Other, // `code` holds the system's error number
};

struct OpenedFile {
    FilePtr file; // set when the file is open for reading, positioned at its start
    OpenFailure failure = OpenFailure::None;
    int code = 0;
};

// Opens `path` for reading when it names a regular file, without ever waiting on it.
OpenedFile openWorkbookFile(const std::filesystem::path& path);

} // namespace kliche::workbook
