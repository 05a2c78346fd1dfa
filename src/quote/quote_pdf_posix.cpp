// Finds and opens the quote page module beside the program:
// in the installed layout in lib/kliche next to the program's bin, in the build tree in
// the program's own folder; never along a search path.

#include "quote/quote_pdf.h"

#include "kliche_config.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace kliche {

namespace {

using Version = const char* (*)();
using Write = int (*)(const PricedOrder*, const char*, char*, std::size_t);

} // namespace

std::string writeQuotePdf(const PricedOrder& quote, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "не найти папку программы, а в ней модуль " KLICHE_QUOTE_PDF_MODULE;
    const fs::path folder = program.parent_path();
    const std::vector<fs::path> places = {
        (folder.parent_path() / KLICHE_MODULE_DIR / KLICHE_QUOTE_PDF_MODULE).lexically_normal(),
        folder / KLICHE_QUOTE_PDF_MODULE};
    for (const fs::path& place : places) {
        if (!fs::is_regular_file(place, ec)) continue;
        // Kept loaded to the end of the process: Qt cannot be unloaded.
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            return "модуль " + place.string() + " не загружается (" + (why ? why : "") + ")";
        }
        const auto version = reinterpret_cast<Version>(dlsym(handle, "kliche_quote_pdf_version"));
        const auto write = reinterpret_cast<Write>(dlsym(handle, "kliche_quote_pdf_write"));
        if (!version || !write || std::strcmp(version(), kliche::version) != 0)
            return "модуль " + place.string() + " другой версии";
        char failure[1024] = "";
        if (write(&quote, path.c_str(), failure, sizeof failure) != 0) return failure;
        return {};
    }
    return "не найден модуль " KLICHE_QUOTE_PDF_MODULE " (искали в " +
           places[0].parent_path().string() + " и " + places[1].parent_path().string() + ")";
}

} // namespace kliche
