#pragma once
// The customer's quote on paper or in a PDF file, for the price's "Печать…" and
// "Сохранить в PDF…": Qt's print and save dialogs around the quote page (src/quotepage).
// Printing is in the module kliche-print, opened the first time the user prints.

#include "cost/quote.h"

#include <QString>

class QWidget;

namespace kliche {
struct Session;
}

namespace kliche::app {

// Hands the session's order window the two ways out for its quote.
void offerQuoteOutput(Session& session);

// Opens the printing module and runs its print dialog when the system has a printer; with
// none, says so ("Принтеры не установлены…") and offers "Сохранить в PDF…", which runs
// saveQuoteAsPdf(). A module that cannot be used is reported in a message box.
void printQuote(const PricedOrder& quote, QWidget* parent);

// printQuote() with whether a printer is installed given by the caller, not asked of the
// system (a test puts a printer on a machine without one, or takes them all away).
void printQuote(const PricedOrder& quote, QWidget* parent, bool printerInstalled);

// A save dialog offering "Расчет клише <date>.pdf" in the user's documents folder, then the
// page written there; a failure is shown in a message box, and the dialog opens again on
// the name chosen.
void saveQuoteAsPdf(const PricedOrder& quote, QWidget* parent);

// Where the save dialog starts: the default file in the user's documents folder (made when
// missing), or in the home folder (quotepage::defaultPdfPath()).
QString defaultPdfPath(const PricedOrder& quote);

} // namespace kliche::app
