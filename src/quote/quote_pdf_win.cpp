// Finds and opens the quote page module on Windows: in the program's own folder, where the
// installer puts every DLL of the program, or in the module folder of the installed layout;
// never along the system's search path.

#include "quote/quote_pdf.h"

#include "convert/path_text.h"
#include "kliche_config.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace kliche {

namespace {

using Version = const char* (*)();
using Write = int (*)(const PricedOrder*, const char*, char*, std::size_t);

// GetProcAddress returns every function as one type; through the generic function type
// the compiler takes the cast to the real one.
template <typename Function> Function symbol(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::filesystem::path programFile() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) return std::filesystem::path(name.substr(0, length));
        name.resize(name.size() * 2);
    }
}

} // namespace

std::string writeQuotePdf(const PricedOrder& quote, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path program = programFile();
    if (program.empty()) return "не найти папку программы, а в ней модуль " KLICHE_QUOTE_PDF_MODULE;
    const fs::path folder = program.parent_path();
    const std::vector<fs::path> places = {
        folder / KLICHE_QUOTE_PDF_MODULE,
        (folder.parent_path() / KLICHE_MODULE_DIR / KLICHE_QUOTE_PDF_MODULE).lexically_normal()};
    std::error_code ec;
    for (const fs::path& place : places) {
        if (!fs::is_regular_file(place, ec)) continue;
        // Kept loaded to the end of the process: Qt cannot be unloaded. The module's own
        // folder is searched for the Qt DLLs it needs.
        const HMODULE module =
            LoadLibraryExW(place.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (!module)
            return "модуль " + utf8Of(place) + " не загружается (код " +
                   std::to_string(GetLastError()) + ")";
        const auto version = symbol<Version>(module, "kliche_quote_pdf_version");
        const auto write = symbol<Write>(module, "kliche_quote_pdf_write");
        if (!version || !write || std::strcmp(version(), kliche::version) != 0)
            return "модуль " + utf8Of(place) + " другой версии";
        char failure[1024] = "";
        if (write(&quote, path.c_str(), failure, sizeof failure) != 0) return failure;
        return {};
    }
    return "не найден модуль " KLICHE_QUOTE_PDF_MODULE " (искали в " +
           utf8Of(places[0].parent_path()) + " и " + utf8Of(places[1].parent_path()) + ")";
}

} // namespace kliche
