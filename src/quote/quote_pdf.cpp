// kliche-quote --pdf through the module kliche-quote-pdf, opened as the program opens its
// printing module (src/modules).

#include "quote/quote_pdf.h"

#include "convert/path_text.h"
#include "modules/module_loader.h"

#include "kliche_config.h"

namespace kliche {

// Hands the priced order to a function looked up by name in the loaded module, and turns each
// loader fault or writer failure into a message for the user. An empty result is the only sign of
// success, so callers test for that.
std::string writeQuotePdf(const PricedOrder& quote, const std::string& path) {
    const modules::Module module =
        modules::openModule(modules::programFolder(), KLICHE_QUOTE_PDF_MODULE, KLICHE_MODULE_DIR,
                            "kliche_quote_pdf_version", kliche::version);
    switch (module.fault) {
    case modules::ModuleFault::none:
        break;
    case modules::ModuleFault::noProgramFolder:
        return "не найти папку программы, а в ней модуль " KLICHE_QUOTE_PDF_MODULE;
    case modules::ModuleFault::notFound:
        // Relies on the loader having listed two searched places; with fewer, at() throws
        // std::out_of_range.
        return "не найден модуль " KLICHE_QUOTE_PDF_MODULE " (искали в " +
               utf8Of(module.searched.at(0)) + " и " + utf8Of(module.searched.at(1)) + ")";
    case modules::ModuleFault::notLoaded:
        return "модуль " + utf8Of(module.place) + " не загружается (" + module.reason + ")";
    case modules::ModuleFault::otherVersion:
        return "модуль " + utf8Of(module.place) + " другой версии";
    }
    using Write = int (*)(const PricedOrder*, const char*, char*, std::size_t);
    // Looked up at run time, so the compiler cannot check Write against the module's real
    // signature; change both together.
    const auto write = module.function<Write>("kliche_quote_pdf_write");
    if (!write) return "модуль " + utf8Of(module.place) + " другой версии";
    // The returned string ends at the first null byte, which leaves room for 1023 bytes of
    // message.
    char failure[1024] = "";
    if (write(&quote, path.c_str(), failure, sizeof failure) != 0) return failure;
    return {};
}

} // namespace kliche
