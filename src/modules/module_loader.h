#pragma once
// The program's modules: shared libraries of its own, opened only when their part is used
// (printing for the program, the PDF page for kliche-quote), so that the libraries they
// need are not loaded at every start. One search on every system, never along a search
// path; each module says which build it comes from, and only the program's own is used.

#include <filesystem>
#include <string>
#include <vector>

namespace kliche::modules {

enum class ModuleFault {
    none,
    noProgramFolder, // the program's own folder unknown: nothing is looked for
    notFound,        // in none of the places
    notLoaded,       // found, but the system would not load it (`reason`)
    otherVersion,    // loaded, but of another build, or without its version function
};

struct Module {
    ModuleFault fault = ModuleFault::notFound;
    // Where it was found; when not found, the places looked in, first to last.
    std::filesystem::path place;
    std::vector<std::filesystem::path> searched;
    std::string reason; // the system's words (UTF-8) when it would not load
    void* handle = nullptr;

    // An exported function of the module, cast to its type; null when it has none.
    template <typename Function> Function function(const char* name) const {
        return reinterpret_cast<Function>(exported(name));
    }

private:
    using Generic = void (*)();
    Generic exported(const char* name) const;
};

// Where a module of the program is looked for, first to last, on every system: the
// program's own folder (the build tree, and the Windows installation, which puts every
// library of the program there), then `moduleDir` of the installed layout (lib/kliche
// beside the program's bin).
std::vector<std::filesystem::path> modulePlaces(const std::filesystem::path& programFolder,
                                                const std::string& fileName,
                                                const std::string& moduleDir);

// Opens the module `fileName` from the first of modulePlaces() that holds it, and checks
// that its function `versionFunction` returns `version`. Without an absolute program folder
// (programFolder() empty) nothing is looked for: never a module from the current folder. The module
// stays loaded to the end of the process: Qt, which the modules use, cannot be unloaded.
Module openModule(const std::filesystem::path& programFolder, const std::string& fileName,
                  const std::string& moduleDir, const char* versionFunction, const char* version);

// The folder of the running program; empty when the system does not say.
std::filesystem::path programFolder();

namespace system {

// The library at `place` loaded with the libraries it needs found beside it or in the
// system's own places; null with the system's reason otherwise.
void* load(const std::filesystem::path& place, std::string& reason);

// An exported function of a loaded library, as a generic function; null when it has none.
void (*exported(void* library, const char* name))();

} // namespace system

} // namespace kliche::modules
