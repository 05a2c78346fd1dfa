#include "quotepage/quote_print.h"

#include "quotepage/quote_page.h"

#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace kliche::quotepage {

QString printQuoteOn(QPrinter& printer, const PricedOrder& q) {
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return QStringLiteral(u"Принтер не начал печать.");
    paintQuotePage(painter, printer.resolution(), q);
    if (!painter.end()) return QStringLiteral(u"Принтер не закончил печать.");
    return {};
}

void printQuote(const PricedOrder& q, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(QStringLiteral(u"Расчет стоимости клише"));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral(u"Печать расчета"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QString failure = printQuoteOn(printer, q);
    if (!failure.isEmpty())
        QMessageBox::warning(parent, QStringLiteral(u"Печать расчета"), failure);
}

} // namespace kliche::quotepage
