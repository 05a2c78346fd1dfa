// A stand-in for the .xls module that hands the program what a real module gives only when
// memory runs out: a text the program cannot keep (a workbook named "long_text.xls"), or
// a failure without its message (any other name). The program must turn either into its
// report, with nothing thrown back through the module's frames.

#include "prices/xls/xls_module_abi.h"

#include <cstdint>
#include <string_view>

extern "C" {

__attribute__((visibility("default"))) int kliche_xls_abi_version() noexcept {
    return KLICHE_XLS_ABI_VERSION;
}

__attribute__((visibility("default"))) void kliche_xls_read(const char*, const char*, std::size_t,
                                                            const char* file,
                                                            const KlicheXlsCellPlace*, std::size_t,
                                                            const KlicheXlsSink* sink) noexcept {
    static const char16_t text[] = u"40";
    if (std::string_view(file).ends_with("long_text.xls"))
        sink->cell(sink->context, 0, KLICHE_XLS_TEXT, 0, text, SIZE_MAX / 2);
    else
        sink->failure(sink->context, nullptr);
}
}
