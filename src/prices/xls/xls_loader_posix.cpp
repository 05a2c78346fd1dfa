// Finds and opens the .xls module. It is looked for beside the program only, never along a
// search path or a variable of the environment: in the installed layout in lib/kliche next
// to the program's bin, in the build tree in the program's own folder.

#include "prices/workbook_errors.h"
#include "prices/xls/xls_module_abi.h"
#include "prices/xls/xls_workbook.h"
#include "xls_module_place.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace kliche::xls {

namespace {

struct Module {
    KlicheXlsRead read = nullptr;
    std::string problem; // why no module could be used, when read is null
};

std::vector<std::filesystem::path> candidates() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto folder = program.parent_path();
    return {(folder.parent_path() / kModuleFolder / kModuleName).lexically_normal(),
            folder / kModuleName};
}

Module open() {
    Module m;
    const auto places = candidates();
    for (const auto& place : places) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(place, ec)) continue;
        // Kept loaded for the life of the process: GLib's types cannot be unloaded.
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            m.problem = "модуль " + place.string() + " не загружается (" + (why ? why : "") + ")";
            return m;
        }
        const auto version =
            reinterpret_cast<KlicheXlsAbiVersion>(dlsym(handle, "kliche_xls_abi_version"));
        const auto read = reinterpret_cast<KlicheXlsRead>(dlsym(handle, "kliche_xls_read"));
        if (!version || !read || version() != KLICHE_XLS_ABI_VERSION) {
            m.problem = "модуль " + place.string() + " другой версии";
            return m;
        }
        m.read = read;
        return m;
    }
    m.problem = "не найден модуль чтения таких книг " + std::string(kModuleName);
    if (!places.empty())
        m.problem += " (искали в " + places[0].parent_path().string() + " и " +
                     places[1].parent_path().string() + ")";
    return m;
}

const Module& module() {
    static std::once_flag once;
    static Module m;
    std::call_once(once, [] { m = open(); });
    return m;
}

struct Results {
    PriceCellValues cells;
    std::u16string sheetName;
    std::string failure;
    bool failed = false;
    bool outOfMemory = false; // a value or the message could not be kept
};

// The module's sink. Both run inside the module's C frames: nothing may leave them.
void takeCell(void* context, std::size_t index, int kind, double number, const char16_t* text,
              std::size_t textLength) noexcept {
    auto& r = *static_cast<Results*>(context);
    if (index >= r.cells.size() || kind < KLICHE_XLS_EMPTY ||
        kind > KLICHE_XLS_FORMULA_WITHOUT_RESULT)
        return;
    try {
        r.cells[index] =
            CellValue{static_cast<CellValue::Kind>(kind), number, std::u16string(text, textLength)};
    } catch (...) {
        r.outOfMemory = true;
    }
}

void takeSheet(void* context, const char16_t* name, std::size_t nameLength) noexcept {
    auto& r = *static_cast<Results*>(context);
    try {
        r.sheetName.assign(name, nameLength);
    } catch (...) {
        r.outOfMemory = true;
    }
}

void takeFailure(void* context, const char* message) noexcept {
    auto& r = *static_cast<Results*>(context);
    r.failed = true;
    try {
        if (message)
            r.failure = message;
        else
            r.outOfMemory = true;
    } catch (...) {
        r.outOfMemory = true;
    }
}

} // namespace

PriceCellValues readXls(const std::filesystem::path& file, std::string_view bytes,
                        const std::string& displayName, std::u16string* activeSheetName) {
    const Module& m = module();
    if (!m.read)
        workbook::fail(displayName, "сохранена в формате Excel 97–2003 (.xls), но " + m.problem +
                                        ". Переустановите программу или сохраните книгу как книгу "
                                        "Excel (.xlsx).");
    std::array<KlicheXlsCellPlace, priceCellCount> places{};
    std::array<std::string, priceCellCount> addresses;
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        const PriceCell& c = priceCells()[i];
        addresses[i] = std::string(c.address);
        places[i] = {c.row, c.column, addresses[i].c_str()};
    }
    Results results;
    const KlicheXlsSink sink{&results, takeCell, takeFailure, takeSheet};
    m.read(file.empty() ? nullptr : file.c_str(), bytes.data(), bytes.size(), displayName.c_str(),
           places.data(), places.size(), &sink);
    if (results.outOfMemory) workbook::fail(displayName, workbook::kOutOfMemory);
    if (results.failed) throw PriceError(results.failure);
    if (activeSheetName) *activeSheetName = std::move(results.sheetName);
    return results.cells;
}

} // namespace kliche::xls
