#pragma once
// The quote page on a printer (Qt PrintSupport). The program opens this part as the module
// kliche-print when "Печать…" is chosen, so that PrintSupport is not loaded at every start.

#include "cost/quote.h"

#include <QString>

class QPrinter;
class QWidget;

namespace kliche::quotepage {

// Whether the system has a printer installed (Qt's list of the system's printers): with
// none, Qt's print dialog offers only a file on Linux and shows nothing on Windows.
bool printerInstalled();

// The page on `printer`, as set up by the caller, from the paper's corner. Returns an
// empty text or why it could not be printed.
QString printQuoteOn(QPrinter& printer, const PricedOrder& quote);

// Qt's print dialog for an A4 page, then the page on the printer chosen, or into the PDF
// file chosen (offered as "Сохранить в PDF…" offers it, and written by writeQuotePdf());
// nothing on cancel; on a failure a message box, and the dialog again.
void printQuote(const PricedOrder& quote, QWidget* parent);

} // namespace kliche::quotepage
