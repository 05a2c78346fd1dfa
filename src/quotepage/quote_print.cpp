#include "quotepage/quote_print.h"

#include "quotepage/quote_page.h"

#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace kliche::quotepage {

bool printerInstalled() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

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
#if !defined(Q_OS_WIN)
    // Printing to a file offers the name and the folder "Сохранить в PDF…" offers; the
    // dialog still starts on the system's printer where there is one.
    printer.setOutputFileName(defaultPdfPath(q));
    printer.setOutputFormat(QPrinter::NativeFormat);
#else
    // Windows' own print dialog takes a file name on the printer as "Print to file" ticked:
    // the name would send the driver's output for the printer into a file named .pdf and
    // print nothing. There the dialog starts on the printer, and the system asks for the
    // file's name when the user ticks "Print to file".
#endif
    const QString title = QStringLiteral(u"Печать расчета");
    // A failure is reported, and the dialog opens again with the printer or file chosen.
    for (;;) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        if (dialog.exec() != QDialog::Accepted) return;
        // A file is written as "Сохранить в PDF…" writes it: whole or not at all.
        const QString failure = printer.outputFormat() == QPrinter::PdfFormat
                                    ? writeQuotePdf(q, printer.outputFileName())
                                    : printQuoteOn(printer, q);
        if (failure.isEmpty()) return;
        QMessageBox::warning(parent, title, asSentence(failure));
    }
}

} // namespace kliche::quotepage
