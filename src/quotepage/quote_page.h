#pragma once
// The customer's quote on an A4 page: what "Печать…" prints, "Сохранить в PDF…" saves and
// kliche-quote --pdf writes. The page says what the copied quote says, part by part (its
// text is the same), with the plate drawn to scale inside its technological margin.

#include "cost/quote.h"

#include <QString>

class QPainter;

namespace kliche::quotepage {

// Paints the page. The painter's device is an A4 page whose origin is the paper's top left
// corner, `dotsPerInch` device pixels to the inch.
void paintQuotePage(QPainter& painter, double dotsPerInch, const PricedOrder& quote);

// Writes the page as a one-page PDF file, whole or not at all: an old file at `path` is
// replaced only once the new one is complete, and is left as it was on any failure. Only
// a regular file or a new name is written (never a folder, a pipe or a device). Needs a
// QGuiApplication. Returns an empty text, or why the file could not be written, naming
// it, in Russian: "файл … не записать: на диске не хватило места".
QString writeQuotePdf(const PricedOrder& quote, const QString& path);

// The name a saved quote is offered under: "Расчет клише 16.12.2026.pdf".
QString defaultPdfName(const PricedOrder& quote);

// Where a quote's PDF is offered, saved or printed to a file: the user's documents folder
// as the desktop names it (~/Документы, ~/Documents), made when it is missing; the home
// folder when there is none or it cannot be made.
QString quoteFolder();

// The file a quote is offered under: defaultPdfName() in quoteFolder().
QString defaultPdfPath(const PricedOrder& quote);

// A message of writeQuotePdf() as a message box shows it: a sentence with a capital letter
// and a full stop.
QString asSentence(const QString& message);

} // namespace kliche::quotepage
