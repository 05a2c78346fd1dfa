// The price's "Сохранить в PDF…" and "Печать…" on real Qt dialogs: the save dialog offers
// the dated name in the user's Documents and writes the customer's quote there; printing
// opens Qt's print dialog from the module the program loads for it, or, with no printer
// installed, says so and offers the PDF.

#include "app/quote_output.h"

#include "convert/convert.h"
#include "convert/path_text.h"
#include "cost/cost.h"
#include "testing/pdf_text.h"
#include "testing/test_files.h"
#include "testing/windows_user.h"
#include "testing/wine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A QString in a failed check, as text rather than its bytes.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kliche {
namespace {

namespace fs = std::filesystem;
using testfiles::underWine;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Why the cases of the print dialog cannot run under Wine.
constexpr const char* kSystemsPrintDialog =
    "Qt's print dialog on Windows is the system's own (PrintDlgEx), not a QDialog that the test "
    "can see and close: under Wine the case saw no dialog open";
// Why the cases of the Documents folder run under Wine only in a prefix of their own.
constexpr const char* kKnownDocumentsFolder =
    "on Windows the Documents folder is the shell's known folder of the user, which the case "
    "points into its temporary folder in the registry, where every program of the Wine prefix "
    "sees it: it runs in the serial pass of scripts/windows.sh, alone in a prefix of its own";

// Whether the case may point the user's Documents folder into its own: anywhere but under
// Wine beside other programs.
bool mayMoveDocuments() {
    return !underWine() || testfiles::aloneInWinePrefix();
}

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

// A path as Qt gives it (on Windows with forward slashes), and a name of the test's
// own as a path (on Windows a narrow name is not read as UTF-8).
QString qpath(const fs::path& p) {
    return QDir::fromNativeSeparators(QString::fromStdString(utf8Of(p)));
}
fs::path named(std::string_view utf8) {
    return pathFromUtf8(utf8);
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
    if (!mayMoveDocuments()) GTEST_SKIP() << kKnownDocumentsFolder;
    const testfiles::TempDir home;
    fs::create_directories(home.path() / "Documents");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    const testfiles::UserDocumentsFolder documents(home.path() / "Documents"); // Windows
    const PricedOrder q = brassQuote();
    const QString offered = qpath(home.path() / "Documents" / named("Расчет клише 16.12.2026.pdf"));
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
    const fs::path saved = home.path() / "Documents" / named("Иванов.pdf");
    ASSERT_TRUE(fs::exists(saved));
    // Under Wine the offscreen platform the dialog runs on has no fonts to write the words
    // with: there the page alone (its words are the quote page's tests').
    if (underWine())
        testfiles::expectOneA4Page(saved);
    else
        testfiles::expectPdfReads(saved, toUtf8(customerQuoteText(q)));

    // Cancelled: nothing is written.
    fs::remove(saved);
    onDialog([](QDialog& dialog) { dialog.reject(); });
    app::saveQuoteAsPdf(q, nullptr);
    EXPECT_TRUE(fs::is_empty(home.path() / "Documents"));
}

// A home for one test: HOME and the desktop's settings point into a temporary folder.
struct FreshHome {
    testfiles::TempDir home;
    FreshHome() {
        qputenv("HOME", QByteArray::fromStdString(home.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home.path() / ".config").string()));
    }
    fs::path path() const { return home.path(); }
    // The documents folder as xdg-user-dirs names it in a Russian desktop.
    void nameDocuments(const std::string& name) const {
        fs::create_directories(home.path() / ".config");
        testfiles::writeFile(home.path() / ".config" / "user-dirs.dirs",
                             "XDG_DOCUMENTS_DIR=\"$HOME/" + name + "\"\n");
    }
};

// The save dialog and printing to a file offer one dated name in one folder: the documents
// folder as the desktop names it, made when it is missing, or the home folder.
TEST(QuoteOutput, TheQuoteIsOfferedInTheDocumentsFolderOrHome) {
    if (!mayMoveDocuments()) GTEST_SKIP() << kKnownDocumentsFolder;
    const std::string name = "Расчет клише 16.12.2026.pdf";
    const struct {
        const char* name;
        std::function<void(const FreshHome&)> prepare;
        std::string folder; // under home, where the quote is offered
    } rows[] = {
        {"Documents present",
         [](const FreshHome& h) { fs::create_directories(h.path() / "Documents"); }, "Documents"},
        {"Documents missing: made", [](const FreshHome&) {}, "Documents"},
        {"named by the desktop, missing: made",
         [](const FreshHome& h) { h.nameDocuments("Документы"); }, "Документы"},
        {"a file where the folder should be: home",
         [](const FreshHome& h) { testfiles::writeFile(h.path() / "Documents", "not a folder"); },
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FreshHome home;
        // On Windows the user's Documents folder is named in the registry, as the desktop's
        // user-dirs name it on Linux; the home folder is the user's profile, which stays.
        const testfiles::UserDocumentsFolder documents(
            home.path() / named(row.folder.empty() ? "Documents" : row.folder));
        row.prepare(home);
        const fs::path homeFolder = kWindows ? named(QDir::homePath().toStdString()) : home.path();
        const fs::path folder = row.folder.empty() ? homeFolder : home.path() / named(row.folder);
        EXPECT_EQ(app::defaultPdfPath(brassQuote()), qpath(folder / named(name)));
        EXPECT_TRUE(fs::is_directory(folder));
    }
}

// A save that fails says why in one Russian sentence naming the file, and the dialog opens
// again on the name the user chose.
TEST(QuoteOutput, AFailedSaveIsReportedAndTheDialogOpensAgainOnTheName) {
    if (underWine())
        GTEST_SKIP() << kSystemsPrintDialog
                     << "; and the failed saves need disks of their own "
                        "(tmpfs mounts)";
    const FreshHome home;
    const struct {
        const char* name;
        int diskKb; // a disk of its own for the folder; 0: none
        bool readOnly;
        bool folderAtTheName;
        std::string reason;
    } rows[] = {
        {"a read-only disk", 64, true, false, "диск доступен только для чтения"},
        {"a full disk", 4, false, false, "на диске не хватило места"},
        {"a folder where the file should be", 0, false, true, "на этом месте папка"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = home.path() / row.name;
        std::optional<testfiles::ScratchDisk> disk;
        if (row.diskKb > 0) {
            disk.emplace(folder, row.diskKb, row.readOnly);
            if (!disk->mounted()) {
                std::cout << "[ SKIPPED  ] " << row.name << ": only root may mount a disk\n";
                continue;
            }
        } else {
            fs::create_directories(folder);
        }
        const QString chosen = qpath(folder / "Иванов.pdf");
        if (row.folderAtTheName) fs::create_directory(folder / "Иванов.pdf");

        QString message, reopenedOn;
        int dialogs = 0;
        std::function<void(QDialog&)> step = [&](QDialog& dialog) {
            ++dialogs;
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                message = box->text();
                onDialog(step);
                box->accept();
            } else if (auto* files = qobject_cast<QFileDialog*>(&dialog); files && dialogs == 1) {
                files->selectFile(chosen);
                onDialog(step);
                // QDialog's own accept: QFileDialog's would open a folder at the name
                // instead, which a desktop's own dialog may not.
                files->QDialog::accept();
            } else if (files) {
                reopenedOn = files->selectedFiles().value(0);
                files->reject();
            }
        };
        onDialog(step);
        app::saveQuoteAsPdf(brassQuote(), nullptr);
        EXPECT_EQ(dialogs, 3) << "the dialog, the message, the dialog again";
        EXPECT_EQ(message, QStringLiteral(u"Файл %1 не записать: %2.")
                               .arg(chosen, QString::fromStdString(row.reason)));
        EXPECT_EQ(reopenedOn, chosen);
        EXPECT_EQ(fs::exists(folder / "Иванов.pdf"), row.folderAtTheName);
    }
}

// Printing to a file offers the saved quote's name and folder, and writes the page as
// "Сохранить в PDF…" does: whole, or with the reason and the dialog again (here the only
// printer is Qt's file printer; the system is told to have one, so that the dialog opens).
TEST(QuoteOutput, PrintingToAFileOffersTheQuotesNameAndWritesItWhole) {
    if (underWine())
        GTEST_SKIP() << kSystemsPrintDialog
                     << "; and the failed saves need disks of their own "
                        "(tmpfs mounts)";
    const PricedOrder q = brassQuote();
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "a full disk" : "a disk with room");
        const FreshHome home;
        const fs::path offered = home.path() / "Documents" / "Расчет клише 16.12.2026.pdf";
        std::optional<testfiles::ScratchDisk> disk;
        if (fullDisk) {
            disk.emplace(home.path() / "Documents", 4, false);
            if (!disk->mounted()) {
                std::cout << "[ SKIPPED  ] a full disk: only root may mount a disk\n";
                continue;
            }
        }
        std::vector<QString> shown;
        QString message;
        std::function<void(QDialog&)> step = [&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                message = box->text();
                onDialog(step);
                box->accept();
                return;
            }
            auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            shown.push_back(file ? file->text() : QString());
            // Another name, or the dialog again, ends the test here rather than in a wait.
            if (shown.back() != qpath(offered) || shown.size() > 1) {
                dialog.reject();
                return;
            }
            if (fullDisk) onDialog(step); // the message that follows
            dialog.accept();
        };
        onDialog(step);
        app::printQuote(q, nullptr, /*printerInstalled=*/true);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), qpath(offered));
        if (!fullDisk) {
            ASSERT_TRUE(fs::exists(offered));
            testfiles::expectPdfReads(offered, toUtf8(customerQuoteText(q)));
            continue;
        }
        EXPECT_EQ(
            message,
            QStringLiteral(u"Файл %1 не записать: на диске не хватило места.").arg(qpath(offered)));
        EXPECT_EQ(shown.size(), 2u) << "the dialog again";
        EXPECT_FALSE(fs::exists(offered));
    }
}

TEST(QuoteOutput, PrintingOpensQtsPrintDialogFromTheModule) {
    if (underWine()) GTEST_SKIP() << kSystemsPrintDialog;
    std::string opened;
    onDialog([&](QDialog& dialog) {
        opened = dialog.metaObject()->className();
        dialog.reject();
    });
    app::printQuote(brassQuote(), nullptr, /*printerInstalled=*/true);
    // A missing module would have shown a message box instead.
    EXPECT_EQ(opened, "QPrintDialog");
}

// With no printer installed, printing says so and offers "Сохранить в PDF…", which saves the
// quote as that menu item does; closed, the message leaves nothing behind.
TEST(QuoteOutput, WithNoPrinterPrintingSaysSoAndOffersThePdf) {
    const PricedOrder q = brassQuote();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Сохранить в PDF…" : "closed");
        const testfiles::TempDir dir;
        const fs::path chosen = dir.path() / "Иванов.pdf";
        QString message;
        QStringList buttons;
        std::vector<std::string> opened;
        std::function<void(QDialog&)> step = [&](QDialog& dialog) {
            opened.emplace_back(dialog.metaObject()->className());
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                message = box->text();
                QAbstractButton* offered = nullptr;
                for (QAbstractButton* button : box->buttons()) {
                    buttons << button->text();
                    if (button->text() == QStringLiteral(u"Сохранить в PDF…")) offered = button;
                }
                if (save && offered) {
                    onDialog(step);
                    offered->click();
                } else {
                    box->reject(); // Esc, or the window's close button
                }
            } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(qpath(chosen));
                dialog.accept(); // QFileDialog::accept, as the Save button calls it
            } else {
                dialog.reject();
            }
        };
        onDialog(step);
        app::printQuote(q, nullptr, /*printerInstalled=*/false);
        EXPECT_EQ(message, QStringLiteral(u"Принтеры не установлены: расчет не на чем напечатать. "
                                          u"Установите принтер в настройках системы или "
                                          u"сохраните расчет в PDF."));
        EXPECT_TRUE(buttons.contains(QStringLiteral(u"Сохранить в PDF…")))
            << buttons.join(u'|').toStdString();
        const std::vector<std::string> expected =
            save ? std::vector<std::string>{"QMessageBox", "QFileDialog"}
                 : std::vector<std::string>{"QMessageBox"};
        EXPECT_EQ(opened, expected);
        EXPECT_EQ(fs::exists(chosen), save);
        // A page of the quote: its words are the saved quote's (the test of the save above), and
        // under Wine the offscreen platform these dialogs run on has no fonts to draw them.
        if (save && fs::exists(chosen)) testfiles::expectOneA4Page(chosen);
    }
}

// Whether a printer is installed is the printing module's answer, which is the system's.
TEST(QuoteOutput, ThePrintingModuleTellsThatNoPrinterIsInstalled) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer, and with one Qt's print dialog opens";
    std::string opened;
    onDialog([&](QDialog& dialog) {
        opened = dialog.metaObject()->className();
        dialog.reject();
    });
    app::printQuote(brassQuote(), nullptr);
    EXPECT_EQ(opened, "QMessageBox");
}

} // namespace
} // namespace kliche

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
