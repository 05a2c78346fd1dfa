#pragma once
// What the program and the .xls module (kliche-xls.so) share. Only C types cross: the
// module carries its own C++ run-time and GLib, and nothing of either leaves it. Every
// function on either side of the boundary is noexcept, so that no exception (a failed
// allocation least of all) unwinds through the C frames between them.

#include "prices/price_loader.h"

#include <cstddef>

extern "C" {

// Raised whenever anything below changes meaning; a module of another version is not used.
#define KLICHE_XLS_ABI_VERSION 3

// One cell to read: its row and column from 1, and its A1 address for messages.
struct KlicheXlsCellPlace {
    int row;
    int column;
    const char* address;
};

// The kind of a cell value as it crosses: the numbers of kliche::CellValue::Kind.
enum KlicheXlsCellKind {
    KLICHE_XLS_EMPTY = 0,
    KLICHE_XLS_NUMBER = 1,
    KLICHE_XLS_TEXT = 2,
    KLICHE_XLS_BOOLEAN = 3,
    KLICHE_XLS_ERROR = 4,
    KLICHE_XLS_FORMULA_WITHOUT_RESULT = 5,
};

// Where the module delivers its results. `sheet` runs once with the active sheet's name
// in UTF-16 (empty when the workbook does not say), then `cell` once for every cell that
// holds a value (kind a KlicheXlsCellKind, text in UTF-16); `failure` runs instead, once,
// with the full message in UTF-8 when the workbook cannot be used, or with null when
// memory ran out before the message could be composed.
struct KlicheXlsSink {
    void* context;
    void (*cell)(void* context, std::size_t index, int kind, double number, const char16_t* text,
                 std::size_t textLength) noexcept;
    void (*failure)(void* context, const char* message) noexcept;
    void (*sheet)(void* context, const char16_t* name, std::size_t nameLength) noexcept;
};

typedef int (*KlicheXlsAbiVersion)(void) noexcept;
// Reads the workbook from the file `path`, or from `bytes` when `path` is null; `file`
// names it in messages. `places` has `count` entries, indexed like the cell map.
typedef void (*KlicheXlsRead)(const char* path, const char* bytes, std::size_t size,
                              const char* file, const KlicheXlsCellPlace* places, std::size_t count,
                              const KlicheXlsSink* sink) noexcept;
}

// A kind that moved in kliche::CellValue::Kind would cross as another kind: the build
// stops here instead. (A kind added to it stops the build in the module's abiKind().)
static_assert(static_cast<int>(kliche::CellValue::Kind::Empty) == KLICHE_XLS_EMPTY);
static_assert(static_cast<int>(kliche::CellValue::Kind::Number) == KLICHE_XLS_NUMBER);
static_assert(static_cast<int>(kliche::CellValue::Kind::Text) == KLICHE_XLS_TEXT);
static_assert(static_cast<int>(kliche::CellValue::Kind::Boolean) == KLICHE_XLS_BOOLEAN);
static_assert(static_cast<int>(kliche::CellValue::Kind::Error) == KLICHE_XLS_ERROR);
static_assert(static_cast<int>(kliche::CellValue::Kind::FormulaWithoutResult) ==
              KLICHE_XLS_FORMULA_WITHOUT_RESULT);
