// A module for the loader's tests: a version, and one function to call.

#if defined(_WIN32)
#define KLICHE_TEST_EXPORT __declspec(dllexport)
#else
#define KLICHE_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

KLICHE_TEST_EXPORT const char* kliche_test_module_version() {
    return "7.1.2";
}

KLICHE_TEST_EXPORT int kliche_test_module_answer() {
    return 42;
}

} // extern "C"
