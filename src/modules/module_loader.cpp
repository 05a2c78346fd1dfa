/*
 * Looks for a module in a fixed list of places, loads the first file found through the system
 * layer and compares its version string. The outcome travels back in a Module whose fault starts
 * as notFound, so the end of the search sets only the folders looked in.
 */
#include "modules/module_loader.h"

#include <cstring>

namespace kliche::modules {

namespace fs = std::filesystem;

Module::Generic Module::exported(const char* name) const {
    return handle ? system::exported(handle, name) : nullptr;
}

std::vector<fs::path> modulePlaces(const fs::path& programFolder, const std::string& fileName,
                                   const std::string& moduleDir) {
    // From /opt/k/bin and lib/kliche the second place is /opt/k/lib/kliche/fileName.
    return {programFolder / fileName,
            (programFolder.parent_path() / moduleDir / fileName).lexically_normal()};
}

Module openModule(const fs::path& programFolder, const std::string& fileName,
                  const std::string& moduleDir, const char* versionFunction, const char* version) {
    Module module;
    if (!programFolder.is_absolute()) {
        module.fault = ModuleFault::noProgramFolder;
        return module;
    }
    const std::vector<fs::path> places = modulePlaces(programFolder, fileName, moduleDir);
    std::error_code ec;
    for (const fs::path& place : places) {
        // With `ec` a failed check does not throw, it counts as no file.
        if (!fs::is_regular_file(place, ec)) continue;
        module.place = place;
        module.handle = system::load(place, module.reason);
        if (!module.handle) {
            // A found file ends the search even when it fails.
            module.fault = ModuleFault::notLoaded;
            return module;
        }
        using Version = const char* (*)();
        const auto versionOf = module.function<Version>(versionFunction);
        const char* its = versionOf ? versionOf() : nullptr;
        // The handle stays set for otherVersion too, so callers go by `fault`.
        module.fault =
            its && std::strcmp(its, version) == 0 ? ModuleFault::none : ModuleFault::otherVersion;
        return module;
    }
    for (const fs::path& place : places)
        module.searched.push_back(place.parent_path());
    return module;
}

} // namespace kliche::modules
