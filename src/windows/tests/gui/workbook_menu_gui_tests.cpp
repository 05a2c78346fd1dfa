// The order window's own menu on real Qt widgets: a right click outside the price brings
// it up, the platform's file dialog and message boxes answer it. The menu over the window
// and the "О программе" box are saved as pictures beside the other looks.

#include "windows/tests/gui/window_gui_fixture.h"

#include "prices/price_loader.h"
#include "qtview/form_view.h"
#include "qtview/qt_host.h"
#include "testing/build_tree.h"
#include "windows/order_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace kliche {
namespace {

using qtview::later;

// Runs the order window's menu against a sample price workbook and answers the dialogs it opens.
// The callbacks that SetUp installs share `chosen`, so the workbook reported as current and the
// one loaded change together. A test goes through rightClick, which holds its caller until the
// menu is done, and picks an item inside it with choose. Each dialog blocks the code that opened
// it, so its answer must be queued with `later` before the action that brings it up.
class WorkbookMenuGuiTest : public WindowGuiTest {
protected:
    // Empty means the sample is in use. Only workbook.choose writes it, and the callbacks read it
    // at each call rather than keeping a copy.
    std::filesystem::path chosen;

    void SetUp() override {
        WorkbookAccess workbook;
        workbook.current = [this] {
            return chosen.empty() ? std::filesystem::path(KLICHE_SAMPLE_DIR) / "Price" : chosen;
        };
        workbook.choose = [this](const std::filesystem::path& file) { chosen = file; };
        // A missing `file` reads the sample folder, whatever `chosen` holds.
        workbook.tryRead = [this](const std::optional<std::filesystem::path>& file,
                                  PriceList& prices) {
            requireWholePriceList(loadPriceWorkbook(
                file ? *file : std::filesystem::path(KLICHE_SAMPLE_DIR), prices, u','));
        };
        // The order matters: the file dialog's first filter lists these patterns in this sequence,
        // and a test compares its full text.
        workbook.patterns = {u"*.xlsx", u"*.xlsm", u"*.ods", u"*.xls"};
        session.workbook = workbook;
        session.programVersion = u"0.1";
        session.licence = u"© 2026 Kliche maintainers. Все права защищены.";
        WindowGuiTest::SetUp();
        // Assigned after the base SetUp, so nothing during that call loads through this function;
        // later loads do, and they follow `chosen`.
        session.priceLoader = [this](PriceList& prices,
                                     const std::function<void()>& sizeTextsRead) {
            loadPrices(chosen.empty() ? std::filesystem::path(KLICHE_SAMPLE_DIR) : chosen, prices,
                       session.decimalSeparator, sizeTextsRead);
        };
    }

    // A right click at `pos` of `w`; `step` runs while the menu is open.
    void rightClick(QWidget* w, QPoint pos, std::function<void(QMenu&)> step) {
        bool shown = false;
        // Queued before the event is sent, because sendEvent does not return while the menu is
        // open. The references to `shown` and `step` hold because this function is still waiting
        // then.
        later([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shown = true;
            step(*menu);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &event);
        // A failed ASSERT leaves only the queued lambda, so this check also catches a menu that
        // never came up.
        EXPECT_TRUE(shown);
    }

    static void choose(QMenu& menu, const QString& caption) {
        for (QAction* action : menu.actions())
            if (action->text() == caption) {
                // Return triggers the highlighted item, so the wanted one has to be made active
                // first.
                menu.setActiveAction(action);
                QTest::keyClick(&menu, Qt::Key_Return);
                return;
            }
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        // Without closing, the open menu would keep rightClick waiting after the failure.
        menu.close();
    }

    // The window with `over` (a menu) drawn where it stands on the screen, as a PNG.
    void saveWithPopup(QWidget& over, const char* name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&over));
        // Both rectangles are in screen coordinates. With the window at (100,100) sized 400x300
        // and the menu at (400,120) sized 150x200, the canvas is 450x300 and the menu is drawn at
        // (300,20).
        const QRect area = view->geometry().united(over.geometry());
        QPixmap canvas(area.size());
        // A new pixmap's content is undefined, and the two rectangles need not cover the whole
        // canvas.
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        painter.drawPixmap(view->geometry().topLeft() - area.topLeft(), view->grab());
        painter.drawPixmap(over.geometry().topLeft() - area.topLeft(), over.grab());
        painter.end();
        EXPECT_TRUE(canvas.save(
            (QString::fromUtf8(kliche::buildtree::testOutput) + QStringLiteral("/look_")) +
            QLatin1StringView(name) + QStringLiteral(".png")));
    }
};

TEST_F(WorkbookMenuGuiTest, the_windows_menu_tells_about_the_program) {
    const QStringList items{QStringLiteral(u"Открыть книгу цен…"),
                            QStringLiteral(u"Перечитать книгу цен"),
                            QStringLiteral(u"О программе")};
    QString about;
    rightClick(view->clientArea(), QPoint(300, 20), [&](QMenu& menu) {
        QStringList shown;
        for (const QAction* action : menu.actions())
            shown << action->text();
        EXPECT_EQ(shown, items);
        saveWithPopup(menu, "window_menu");
        // Runs once the chosen item has opened its box; choose, called below, waits until the box
        // is accepted.
        later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            about = box->text();
            EXPECT_EQ(box->windowTitle(), QStringLiteral(u"О программе"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            const QImage image = box->grab().toImage();
            EXPECT_TRUE(image.save((QString::fromUtf8(kliche::buildtree::testOutput) +
                                    QStringLiteral("/look_about_box.png"))));
            box->accept();
        });
        choose(menu, items[2]);
    });
    // The line break belongs to the check: a version such as 0.10 would not match.
    EXPECT_TRUE(about.startsWith(QStringLiteral(u"Kliche 0.1\n"))) << about.toStdString();
    // The folder as given, joined to the name with the system's separator.
    const std::filesystem::path price = std::filesystem::path(KLICHE_SAMPLE_DIR) / "Price";
    EXPECT_TRUE(about.contains(QStringLiteral(u"\nКнига цен: ") +
                               QString::fromStdU16String(price.u16string())))
        << about.toStdString();
    EXPECT_TRUE(about.contains(QStringLiteral(u"\nИзменена: "))) << about.toStdString();
}

TEST_F(WorkbookMenuGuiTest, another_workbook_comes_through_the_platforms_file_dialog) {
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / "kliche-gui-not-a-workbook.xlsx";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // window reads the file.
    std::ofstream(bad) << "not a workbook";
    const QString captionBefore = static_cast<QLabel*>(widget("Label5"))->text();
    ASSERT_FALSE(captionBefore.isEmpty());
    QString report;
    // On a box that is not offered yet: the window's menu all the same.
    QWidget* thickness = widget(k3mm);
    ASSERT_FALSE(thickness->isEnabled());
    // Qt offers a context menu event that a widget does not accept to its parent, which is how a
    // click on a disabled box can reach the window.
    rightClick(thickness, QPoint(4, 4), [&](QMenu& menu) {
        later([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->nameFilters(),
                      (QStringList{QStringLiteral(u"Книги цен (*.xlsx *.xlsm *.ods *.xls)"),
                                   QStringLiteral(u"Все файлы (*)")}));
            // Canonical paths make two spellings of one folder compare equal.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(),
                      QDir(QStringLiteral(KLICHE_SAMPLE_DIR)).canonicalPath());
            // Queued while the file dialog is still open, since accepting it leads straight to the
            // report box, which blocks in turn.
            later([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                report = box->text();
                box->accept();
            });
            dialog->selectFile(QString::fromStdString(bad.string()));
            // accept is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept(); // as its "Открыть" button does
        });
        choose(menu, QStringLiteral(u"Открыть книгу цен…"));
    });
    std::filesystem::remove(bad);
    EXPECT_TRUE(report.startsWith(QStringLiteral(u"Книга цен ") +
                                  QString::fromStdString(bad.string()) +
                                  QStringLiteral(u" не прочитана; расчет идет по прежней книге ")))
        << report.toStdString();
    // The window goes on with the prices it had: the sample's size captions, an order can begin.
    EXPECT_EQ(static_cast<QLabel*>(widget("Label5"))->text(), captionBefore);
    // The failed read must not reach workbook.choose, or later loads would go to the bad file.
    EXPECT_TRUE(chosen.empty()) << "the workbook in use is still the sample";
    click(kBrass);
    EXPECT_EQ(shown(kBrass), Qt::Checked);
}

} // namespace
} // namespace kliche
