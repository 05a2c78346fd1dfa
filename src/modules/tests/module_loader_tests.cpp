// The program's modules are looked for in one order on every system: the program's own
// folder, then the module folder of the installed layout; the first found is the one used,
// and a module of another build is refused.

#include "modules/module_loader.h"

#include "testing/build_tree.h"
#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kliche::modules {
namespace {

namespace fs = std::filesystem;

// Has to name the same folder, relative to the root, as Layout::modules.
const char* const kModuleDir = "lib/kliche";
// The exported name in test_module.cpp, which is extern "C" there so that it can be looked up
// unmangled.
const char* const kVersionFunction = "kliche_test_module_version";
// Must equal the string test_module.cpp returns, or every row expecting ModuleFault::none fails.
const char* const kItsVersion = "7.1.2";

// An installed program's layout: bin/ for the program, lib/kliche/ for its modules.
struct Layout {
    // Declared first because bin and modules are built from it, and members are initialized in
    // declaration order.
    testfiles::TempDir root;
    fs::path bin = root.path() / "bin";
    fs::path modules = root.path() / "lib" / "kliche";
    // Taken from the built module, so the prefix and extension of the system are right.
    std::string fileName = fs::path(buildtree::testModule).filename().string();
    Layout() {
        fs::create_directories(bin);
        fs::create_directories(modules);
    }
    // copy_file throws when the target exists, so a folder takes the module once per layout.
    void putModule(const fs::path& folder) const {
        fs::copy_file(buildtree::testModule, folder / fileName);
    }
    // A regular file, so the search stops at it and the failure comes from the system's loader.
    void putNoLibrary(const fs::path& folder) const {
        testfiles::writeFile(folder / fileName, "not a library");
    }
    Module open(const char* version = kItsVersion, const char* function = kVersionFunction) const {
        return openModule(bin, fileName, kModuleDir, function, version);
    }
};

TEST(ModuleLoader, TheProgramsFolderFirstThenTheInstalledModuleFolder) {
    const struct {
        const char* name;
        bool inBin, inModules;                   // the module there
        bool noLibraryInBin, noLibraryInModules; // a file of its name that no system loads
        ModuleFault fault;
        bool foundInBin;
    } rows[] = {
        {"beside the program", true, false, false, false, ModuleFault::none, true},
        {"in the module folder", false, true, false, false, ModuleFault::none, false},
        {"in both: the program's folder", true, true, false, false, ModuleFault::none, true},
        {"a broken one beside the program hides the module folder's", false, true, true, false,
         ModuleFault::notLoaded, true},
        {"a broken one in the module folder is never reached", true, false, false, true,
         ModuleFault::none, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh layout for each row, so files of one row cannot satisfy the next.
        const Layout layout;
        if (row.inBin) layout.putModule(layout.bin);
        if (row.inModules) layout.putModule(layout.modules);
        if (row.noLibraryInBin) layout.putNoLibrary(layout.bin);
        if (row.noLibraryInModules) layout.putNoLibrary(layout.modules);
        const Module module = layout.open();
        EXPECT_EQ(module.fault, row.fault);
        // The place is set before loading, so it can be checked in the notLoaded row as well.
        EXPECT_EQ(module.place, (row.foundInBin ? layout.bin : layout.modules) / layout.fileName);
        // Filled only when the loop over the places ends without a file.
        EXPECT_TRUE(module.searched.empty());
    }
}

TEST(ModuleLoader, AModuleOfItsOwnBuildGivesItsFunctions) {
    const Layout layout;
    layout.putModule(layout.modules);
    const Module module = layout.open();
    ASSERT_EQ(module.fault, ModuleFault::none);
    const auto answer = module.function<int (*)()>("kliche_test_module_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // A missing name gives null from the system's lookup, even though the module itself is loaded.
    EXPECT_EQ(module.function<int (*)()>("kliche_no_such_function"), nullptr);
}

TEST(ModuleLoader, NoneFoundNamesBothFoldersInOrder) {
    const Layout layout;
    const Module module = layout.open();
    EXPECT_EQ(module.fault, ModuleFault::notFound);
    EXPECT_EQ(module.handle, nullptr);
    // The folders without the file name, in search order; the second must come out as
    // root/lib/kliche.
    EXPECT_EQ(module.searched, (std::vector<fs::path>{layout.bin, layout.modules}));
    // With a null handle the lookup returns null before it reaches the system.
    EXPECT_EQ(module.function<int (*)()>("kliche_test_module_answer"), nullptr);
}

// Without the program's own folder nothing is looked for, least of all in the current one.
TEST(ModuleLoader, AnUnknownProgramFolderLoadsNothing) {
    const Layout layout;
    layout.putModule(layout.bin);
    const fs::path before = fs::current_path();
    // The module now lies in the current folder, so an empty path or "." would find it if relative
    // folders were searched. The absolute-path check at the start of openModule() is what stops
    // them.
    fs::current_path(layout.bin);
    for (const fs::path& folder : {fs::path(), fs::path("bin"), fs::path(".")}) {
        SCOPED_TRACE(folder);
        const Module module =
            openModule(folder, layout.fileName, kModuleDir, kVersionFunction, kItsVersion);
        EXPECT_EQ(module.fault, ModuleFault::noProgramFolder);
        EXPECT_EQ(module.handle, nullptr);
    }
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(before);
}

TEST(ModuleLoader, AFileNoSystemLoadsGivesTheSystemsReason) {
    const Layout layout;
    layout.putNoLibrary(layout.bin);
    const Module module = layout.open();
    EXPECT_EQ(module.fault, ModuleFault::notLoaded);
    EXPECT_EQ(module.handle, nullptr);
    // The wording differs between systems, so only its presence is checked.
    EXPECT_FALSE(module.reason.empty());
}

TEST(ModuleLoader, AModuleOfAnotherBuildIsRefused) {
    const Layout layout;
    layout.putModule(layout.bin);
    // The module reports 7.1.2, so the comparison with 7.1.3 fails after a successful load.
    EXPECT_EQ(layout.open("7.1.3").fault, ModuleFault::otherVersion);
    // Here the version function does not exist; its null pointer is never called and leads to the
    // same fault.
    EXPECT_EQ(layout.open(kItsVersion, "kliche_no_version").fault, ModuleFault::otherVersion);
}

TEST(ModuleLoader, TheProgramsFolderHoldsTheRunningProgram) {
    const fs::path folder = programFolder();
    // Stops the test here, since the checks below mean nothing for an empty path.
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    // equivalent() compares the folders themselves, not their spelling, so links do not matter. It
    // holds only while the test program and the test module are built into one folder.
    EXPECT_TRUE(fs::equivalent(folder, fs::path(buildtree::testModule).parent_path()))
        << folder << " is not the tests' own folder";
}

} // namespace
} // namespace kliche::modules
