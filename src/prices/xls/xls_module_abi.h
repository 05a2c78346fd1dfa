#pragma once
// What the program and the .xls module (kliche-xls.so) share. Only C types cross: the
// module carries its own C++ run-time and GLib, and nothing of either leaves it.

#include <cstddef>

extern "C" {

// Raised whenever anything below changes meaning; a module of another version is not used.
#define KLICHE_XLS_ABI_VERSION 1

// One cell to read: its row and column from 1, and its A1 address for messages.
struct KlicheXlsCellPlace {
    int row;
    int column;
    const char* address;
};

// Where the module delivers its results. `cell` runs once for every cell that holds a
// value (kind as kliche::CellValue::Kind, text in UTF-16); `failure` runs instead, once,
// with the full message in UTF-8 when the workbook cannot be used.
struct KlicheXlsSink {
    void* context;
    void (*cell)(void* context, std::size_t index, int kind, double number, const char16_t* text,
                 std::size_t textLength);
    void (*failure)(void* context, const char* message);
};

typedef int (*KlicheXlsAbiVersion)(void);
// Reads the workbook from the file `path`, or from `bytes` when `path` is null; `file`
// names it in messages. `places` has `count` entries, indexed like the cell map.
typedef void (*KlicheXlsRead)(const char* path, const char* bytes, std::size_t size,
                              const char* file, const KlicheXlsCellPlace* places, std::size_t count,
                              const KlicheXlsSink* sink);
}
