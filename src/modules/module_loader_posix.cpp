// The program's modules on the POSIX systems: dlopen, the program's folder from
// /proc/self/exe.

#include "modules/module_loader.h"

#include <dlfcn.h>

namespace kliche::modules {

std::filesystem::path programFolder() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : program.parent_path();
}

namespace system {

void* load(const std::filesystem::path& place, std::string& reason) {
    // A path with a slash is opened as it is, never looked up along LD_LIBRARY_PATH; the
    // libraries the module needs are found as the program's own are.
    void* library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        reason = why ? why : "";
    }
    return library;
}

void (*exported(void* library, const char* name))() {
    // POSIX guarantees that a function's address survives the trip through void*.
    return reinterpret_cast<void (*)()>(dlsym(library, name));
}

} // namespace system

} // namespace kliche::modules
