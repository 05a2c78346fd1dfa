#pragma once

// Whether the program under test runs under the address sanitizer. Test code itself is not
// instrumented (kliche_test_code() in src/testing/CMakeLists.txt), so the compiler cannot
// say; the sanitizer's run-time library, linked into every program of that build, can.
// Tests use it to scale work and memory bounds to the sanitizers' cost.

namespace kliche::testfiles {

#if defined(_WIN32)
// The Windows build has no sanitizer build.
inline bool underSanitizers() {
    return false;
}
#else
extern "C" void __asan_init() __attribute__((weak));
inline bool underSanitizers() {
    return __asan_init != nullptr;
}
#endif

} // namespace kliche::testfiles
