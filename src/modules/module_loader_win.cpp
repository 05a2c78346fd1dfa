// The program's modules on Windows: LoadLibraryEx searching the module's own folder and the
// system's safe places, never the PATH; the program's folder from its module file name.

#include "modules/module_loader.h"

#include <windows.h>

#include <string>

namespace kliche::modules {

std::filesystem::path programFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size())
            return std::filesystem::path(name.substr(0, length)).parent_path();
        name.resize(name.size() * 2);
    }
}

namespace system {

void* load(const std::filesystem::path& place, std::string& reason) {
    // The module's own folder is searched for the Qt DLLs it needs.
    const HMODULE library =
        LoadLibraryExW(place.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!library) reason = "код " + std::to_string(GetLastError());
    return library;
}

void (*exported(void* library, const char* name))() {
    // GetProcAddress returns every function as one type; through the generic function type
    // the compiler takes the cast to the real one.
    return reinterpret_cast<void (*)()>(GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace system

} // namespace kliche::modules
