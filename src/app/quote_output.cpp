#include "app/quote_output.h"

#include "quotepage/quote_page.h"
#include "windows/session.h"

#include "kliche_config.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>

namespace kliche::app {

void offerQuoteOutput(Session& session) {
    session.printQuote = [](const PricedOrder& q) { printQuote(q, QApplication::activeWindow()); };
    session.saveQuoteAsPdf = [](const PricedOrder& q) {
        saveQuoteAsPdf(q, QApplication::activeWindow());
    };
}

namespace {

using Version = const char* (*)();
using Print = void (*)(const PricedOrder*, QWidget*);

// The printing module beside the program: in lib/kliche next to its bin once installed, in
// its own folder in the build tree. Returns the print function, or null with the reason.
Print printingModule(QString& problem) {
    static Print print = nullptr;
    static QString why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QDir program(QCoreApplication::applicationDirPath());
        const QStringList places = {QDir::cleanPath(program.filePath(QStringLiteral(
                                        "../" KLICHE_MODULE_DIR "/" KLICHE_PRINT_MODULE))),
                                    program.filePath(QStringLiteral(KLICHE_PRINT_MODULE))};
        why = QStringLiteral(u"Не найден модуль печати %1 (искали в %2 и %3).")
                  .arg(QStringLiteral(KLICHE_PRINT_MODULE), QFileInfo(places[0]).path(),
                       program.path());
        for (const QString& place : places) {
            if (!QFileInfo(place).isFile()) continue;
            // Kept loaded to the end of the run, as Qt's own plugins are.
            QLibrary library(place);
            if (!library.load()) {
                why = QStringLiteral(u"Модуль печати %1 не загружается: %2")
                          .arg(place, library.errorString());
                break;
            }
            const auto version = reinterpret_cast<Version>(library.resolve("kliche_print_version"));
            const auto found = reinterpret_cast<Print>(library.resolve("kliche_print_quote"));
            if (!version || !found || qstrcmp(version(), kliche::version) != 0) {
                why = QStringLiteral(u"Модуль печати %1 другой версии.").arg(place);
                break;
            }
            print = found;
            break;
        }
    }
    problem = why;
    return print;
}

} // namespace

void printQuote(const PricedOrder& q, QWidget* parent) {
    QString problem;
    if (const Print print = printingModule(problem))
        print(&q, parent);
    else
        QMessageBox::warning(parent, QStringLiteral(u"Печать расчета"), problem);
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
