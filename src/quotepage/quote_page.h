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

// Writes the page as a one-page PDF file. Needs a QGuiApplication. Returns an empty text,
// or why the file could not be written.
QString writeQuotePdf(const PricedOrder& quote, const QString& path);

// The name a saved quote is offered under: "Расчет клише 16.12.2026.pdf".
QString defaultPdfName(const PricedOrder& quote);

} // namespace kliche::quotepage
