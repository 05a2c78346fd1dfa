// kliche-print: printing the quote page, for the program's "Печать…". A module of its own,
// opened by the program's module loader (src/modules) when the user prints, because linking
// Qt PrintSupport into the program costs every start of it (bench/README.md).

#include "cost/quote.h"
#include "kliche_config.h"
#include "quotepage/quote_print.h"

#include <QWidget>
#include <QtGlobal>

extern "C" {

// The program's version: the program uses the module of its own build only.
Q_DECL_EXPORT const char* kliche_print_version() {
    return kliche::version;
}

// 1 when the system has a printer installed, 0 when it has none.
Q_DECL_EXPORT int kliche_print_printer_installed() {
    return kliche::quotepage::printerInstalled() ? 1 : 0;
}

// The print dialog, then the page on the chosen printer.
Q_DECL_EXPORT void kliche_print_quote(const kliche::PricedOrder* quote, QWidget* parent) {
    kliche::quotepage::printQuote(*quote, parent);
}

} // extern "C"
