// Wine's ntdll.dll exports wine_get_version, which Windows' own has not got: the way Wine
// itself tells its programs that they run under it.

#include "testing/wine.h"

#include <windows.h>

namespace kliche::testfiles {

bool underWine() {
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

} // namespace kliche::testfiles
