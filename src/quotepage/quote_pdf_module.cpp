// kliche-quote-pdf: the quote page for kliche-quote --pdf, in a module of its own so that
// Qt, which a start of the tool would otherwise pay for every time, is loaded only when a
// PDF is asked for. No display is needed: Qt runs on a platform that shows no window
// (KLICHE_QUOTE_PDF_PLATFORM: offscreen, or the system's own on Windows).

#include "cost/quote.h"
#include "kliche_config.h"
#include "quotepage/quote_page.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// Qt's remarks on its surroundings ("XDG_RUNTIME_DIR not set") are no part of the tool's
// output; a failure to write is reported through the return value.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" {

// The program's version: the tool uses the module of its own build only.
Q_DECL_EXPORT const char* kliche_quote_pdf_version() {
    return kliche::version;
}

// Writes the quote's page to `path` (UTF-8). Returns 0, or 1 with the reason in `failure`
// (UTF-8, cut to `failureSize` bytes with its terminating zero).
Q_DECL_EXPORT int kliche_quote_pdf_write(const kliche::PricedOrder* quote, const char* path,
                                         char* failure, std::size_t failureSize) noexcept {
    QByteArray why;
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    try {
        std::unique_ptr<QGuiApplication> app;
        if (!QGuiApplication::instance()) {
            static int argc = 3;
            static char name[] = "kliche-quote", option[] = "-platform",
                        platform[] = KLICHE_QUOTE_PDF_PLATFORM;
            static char* argv[] = {name, option, platform, nullptr};
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        why = kliche::quotepage::writeQuotePdf(*quote, QString::fromUtf8(path)).toUtf8();
    } catch (const std::exception& e) {
        why = e.what();
    }
    qInstallMessageHandler(previous);
    if (why.isEmpty()) return 0;
    if (failureSize > 0) {
        const std::size_t n = std::min(failureSize - 1, static_cast<std::size_t>(why.size()));
        std::memcpy(failure, why.constData(), n);
        failure[n] = '\0';
    }
    return 1;
}

} // extern "C"
