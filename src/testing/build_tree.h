#pragma once
// Where this build tree put what the tests start and read. Each test program gets these
// from one source that CMake writes into its tree (kliche_build_tree_paths() in
// src/testing/CMakeLists.txt), so the test code itself names no folder of the tree and
// compiles to the same object in the optimised and the sanitizer tree. A program defines
// only the names it uses.

namespace kliche::buildtree {

extern const char* const program;       // kliche
extern const char* const windowProbe;   // the module the process tests preload into kliche
extern const char* const pricesTool;    // kliche-prices
extern const char* const quoteTool;     // kliche-quote
extern const char* const priceFixtures; // the workbooks the build writes for the tests
extern const char* const testLocales;   // the locales compiled for the tests (LOCPATH)
extern const char* const testOutput;    // where the GUI tests leave their screenshots
extern const char* const testModule;    // a module of the loader's tests (src/modules)

} // namespace kliche::buildtree
