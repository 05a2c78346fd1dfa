// The price's "Сохранить в PDF…" and "Печать…" on real Qt dialogs: the save dialog offers
// the dated name in the user's Documents and writes the customer's quote there; printing
// opens Qt's print dialog from the module the program loads for it.

#include "app/quote_output.h"

#include "convert/convert.h"
#include "cost/cost.h"
#include "testing/pdf_text.h"
#include "testing/test_files.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kliche {
namespace {

namespace fs = std::filesystem;

PricedOrder brassQuote() {
    PricedOrder q;
    q.prices.TP = 0.5L;
    q.prices.Zena_L = 20;
    q.prices.Zena_L_min = 900;
    q.order = {.brass = true, .engraving = true, .thickness7 = true, .Shir = 5, .Vis = 4};
    q.ticked = {{u"Материал клише", u"Латунь"}, {u"Метод изготовления", u"Гравировка"}};
    q.widthText = u"5,0";
    q.heightText = u"4,0";
    q.result = calculateCost(q.order, q.prices, {});
    q.total = resultText(q.result.Zena_pl, u',');
    q.date = u"16.12.2026";
    return q;
}

// Runs `step` on the modal dialog as soon as it is open.
void onDialog(std::function<void(QDialog&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog open";
            return;
        }
        step(*dialog);
    });
}

TEST(QuoteOutput, SaveOffersTheDatedNameInDocumentsAndWritesTheQuote) {
    const testfiles::TempDir home;
    fs::create_directories(home.path() / "Documents");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    const PricedOrder q = brassQuote();
    const QString offered = QString::fromStdString(
        (home.path() / "Documents" / "Расчет клише 16.12.2026.pdf").string());
    EXPECT_EQ(app::defaultPdfPath(q), offered);

    // The user keeps the folder and types a name without the extension.
    QString shown;
    onDialog([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr) << dialog.metaObject()->className();
        shown = files->selectedFiles().value(0);
        files->selectFile(QStringLiteral(u"Иванов"));
        dialog.accept(); // QFileDialog::accept, as the Save button calls it
    });
    app::saveQuoteAsPdf(q, nullptr);
    EXPECT_EQ(shown, offered);
    const fs::path saved = home.path() / "Documents" / "Иванов.pdf";
    ASSERT_TRUE(fs::exists(saved));
    testfiles::expectPdfReads(saved, toUtf8(customerQuoteText(q)));

    // Cancelled: nothing is written.
    fs::remove(saved);
    onDialog([](QDialog& dialog) { dialog.reject(); });
    app::saveQuoteAsPdf(q, nullptr);
    EXPECT_TRUE(fs::is_empty(home.path() / "Documents"));
}

TEST(QuoteOutput, PrintingOpensQtsPrintDialogFromTheModule) {
    std::string opened;
    onDialog([&](QDialog& dialog) {
        opened = dialog.metaObject()->className();
        dialog.reject();
    });
    app::printQuote(brassQuote(), nullptr);
    // A missing module would have shown a message box instead.
    EXPECT_EQ(opened, "QPrintDialog");
}

} // namespace
} // namespace kliche

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
