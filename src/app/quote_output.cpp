#include "app/quote_output.h"

#include "convert/path_text.h"
#include "modules/module_loader.h"
#include "quotepage/quote_page.h"
#include "windows/session.h"

#include "kliche_config.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace kliche::app {

void offerQuoteOutput(Session& session) {
    session.printQuote = [](const PricedOrder& q) { printQuote(q, QApplication::activeWindow()); };
    session.saveQuoteAsPdf = [](const PricedOrder& q) {
        saveQuoteAsPdf(q, QApplication::activeWindow());
    };
}

namespace {

using Print = void (*)(const PricedOrder*, QWidget*);
using PrinterInstalled = int (*)();

// The printing module's two entries: whether the system has a printer, and the print dialog.
struct Printing {
    PrinterInstalled printerInstalled = nullptr;
    Print print = nullptr;
};

QString textOf(const std::filesystem::path& place) {
    return QString::fromStdString(utf8Of(place));
}

// The printing module, opened the first time the user prints (src/modules). Returns its
// entries, or none with the reason.
Printing printingModule(QString& problem) {
    static Printing printing;
    static QString why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const modules::Module module =
            modules::openModule(modules::programFolder(), KLICHE_PRINT_MODULE, KLICHE_MODULE_DIR,
                                "kliche_print_version", kliche::version);
        const auto print = module.function<Print>("kliche_print_quote");
        const auto installed = module.function<PrinterInstalled>("kliche_print_printer_installed");
        if (module.fault == modules::ModuleFault::none && print && installed) {
            printing = {installed, print};
        } else if (module.fault == modules::ModuleFault::noProgramFolder) {
            why = QStringLiteral(u"Не найти папку программы, а в ней модуль печати %1.")
                      .arg(QStringLiteral(KLICHE_PRINT_MODULE));
        } else if (module.fault == modules::ModuleFault::notFound) {
            why = QStringLiteral(u"Не найден модуль печати %1 (искали в %2 и %3).")
                      .arg(QStringLiteral(KLICHE_PRINT_MODULE), textOf(module.searched.at(0)),
                           textOf(module.searched.at(1)));
        } else if (module.fault == modules::ModuleFault::notLoaded) {
            why = QStringLiteral(u"Модуль печати %1 не загружается: %2")
                      .arg(textOf(module.place), QString::fromStdString(module.reason));
        } else {
            why = QStringLiteral(u"Модуль печати %1 другой версии.").arg(textOf(module.place));
        }
    }
    problem = why;
    return printing;
}

QString printTitle() {
    return QStringLiteral(u"Печать расчета");
}

// Printing with no printer: Qt's dialog would offer only a file (Linux) or show nothing at
// all (Windows). The user is told why, and offered the PDF instead.
void offerPdfInsteadOfPrinting(const PricedOrder& q, QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, printTitle(),
                    QStringLiteral(u"Принтеры не установлены: расчет не на чем напечатать. "
                                   u"Установите принтер в настройках системы или сохраните "
                                   u"расчет в PDF."),
                    QMessageBox::NoButton, parent);
    QPushButton* save = box.addButton(QStringLiteral(u"Сохранить в PDF…"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral(u"Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) saveQuoteAsPdf(q, parent);
}

} // namespace

void printQuote(const PricedOrder& q, QWidget* parent) {
    // A module that cannot be used is reported by the printing itself.
    QString problem;
    const Printing printing = printingModule(problem);
    printQuote(q, parent, printing.printerInstalled && printing.printerInstalled() != 0);
}

void printQuote(const PricedOrder& q, QWidget* parent, bool printerInstalled) {
    QString problem;
    const Printing printing = printingModule(problem);
    if (!printing.print)
        QMessageBox::warning(parent, printTitle(), problem);
    else if (!printerInstalled)
        offerPdfInsteadOfPrinting(q, parent);
    else
        printing.print(&q, parent);
}

QString defaultPdfPath(const PricedOrder& q) {
    return quotepage::defaultPdfPath(q);
}

void saveQuoteAsPdf(const PricedOrder& q, QWidget* parent) {
    const QString title = QStringLiteral(u"Сохранить расчет в PDF");
    QString chosen = defaultPdfPath(q);
    // A file that could not be written is reported, and the dialog opens again on the name
    // the user chose, so that another folder or name is a click away.
    for (;;) {
        QFileDialog dialog(parent, title, QFileInfo(chosen).path(), QStringLiteral(u"PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(chosen);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        chosen = dialog.selectedFiles().constFirst();
        const QString failure = quotepage::writeQuotePdf(q, chosen);
        if (failure.isEmpty()) return;
        QMessageBox::warning(parent, title, quotepage::asSentence(failure));
    }
}

} // namespace kliche::app
