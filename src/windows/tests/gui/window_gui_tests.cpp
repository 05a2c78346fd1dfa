// The calculator's real windows under Qt, driven with real (simulated) mouse and
// key input, from a workbook file on disk to the price in the result label.

#include "windows/tests/gui/window_gui_fixture.h"

#include "prices/price_loader.h"
#include "qtview/form_view.h"
#include "qtview/hint_tip.h"
#include "qtview/qt_convert.h"
#include "qtview/qt_host.h"
#include "testing/build_tree.h"
#include "testing/wine.h"
#include "windows/counter_matrix_dialog.h"
#include "windows/error_dialog.h"
#include "windows/order_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <filesystem>

namespace kliche {
namespace {

using qtview::clickWidget;
using qtview::later;
using qtview::typeText;

// The windows are the program's own forms shown by Qt, so each check reads the Qt widget, the form
// behind it (f), or both. A click has to travel from the widget to the form and back to the widget
// before shown() can see its effect.
TEST_F(WindowGuiTest, opens_in_its_start_state_where_only_three_controls_respond) {
    EXPECT_EQ(view->windowTitle(), QStringLiteral(u"Расчет стоимости клише"));
    EXPECT_EQ(view->pos(), QPoint(540, 197));
    EXPECT_EQ(view->size(), QSize(630, 695));
    EXPECT_EQ(static_cast<QLabel*>(widget("Label5"))->text(),
              QStringLiteral(u"Максимальный размер для гравировки - 30x40 см"));
    EXPECT_TRUE(qtview::renderFormToPng(*f, (QString::fromUtf8(kliche::buildtree::testOutput) +
                                             QStringLiteral("/main_window.png"))));

    // Clicks on everything that should not respond, then Tab: nothing changes.
    for (int n = kEngraving; n <= kOptionBoxCount; ++n) // every box but the two materials
        click(n);
    click("Edit1");
    click("Edit2");
    click("Button1");
    QTest::keyClick(view, Qt::Key_Tab);
    // Qt::PartiallyChecked is the third, grayed state. A box that had taken its click would have
    // left it, so finding it on every box shows that none reacted.
    for (int n = kEngraving; n <= kOptionBoxCount; ++n) {
        EXPECT_EQ(shown(n), Qt::PartiallyChecked) << n;
    }
    EXPECT_EQ(f->focused(), nullptr);
    EXPECT_FALSE(f->Label8->visible());

    // Choosing one material opens the boxes that depend on it and shuts out the other material;
    // the reset has to undo both, or brass could not be chosen afterwards.
    click(kMagnesium);
    EXPECT_EQ(shown(kMagnesium), Qt::Checked);
    EXPECT_TRUE(widget(kEngraving)->isEnabled());
    EXPECT_FALSE(widget(kBrass)->isEnabled());
    click("Button2"); // "Сброс"
    EXPECT_EQ(shown(kMagnesium), Qt::Unchecked);
    EXPECT_TRUE(widget(kBrass)->isEnabled());
}

// The test names a widget only for clicks. typeText is given no target, so the digits land in the
// right field only if the form moves the focus itself: to Edit1 after the foil box, and to Edit2
// after the first size.
TEST_F(WindowGuiTest, brass_foil_order_from_clicks_and_keys_to_the_price) {
    click(kBrass);
    click(kFoil);
    auto* edit1 = static_cast<QLineEdit*>(widget("Edit1"));
    auto* edit2 = static_cast<QLineEdit*>(widget("Edit2"));
    EXPECT_TRUE(edit1->hasFocus());
    EXPECT_EQ(edit1->selectedText(), QStringLiteral("00,0"));
    typeText(QStringLiteral("12.5")); // the period is entered as a comma
    // The typed text replaces the selected "00,0", and the fourth character completes the entry:
    // the field is disabled and the focus moves on without Tab or a click.
    EXPECT_EQ(edit1->text(), QStringLiteral("12,5"));
    EXPECT_FALSE(edit1->isEnabled());
    EXPECT_TRUE(edit2->hasFocus());
    typeText(QStringLiteral("8,0"));
    EXPECT_EQ(edit2->text(), QStringLiteral("8,0"));
    auto* calculate = static_cast<QPushButton*>(widget("Button1"));
    ASSERT_TRUE(calculate->isEnabled());
    clickWidget(calculate);
    // 13,5 × 9 = 121,5 cm² at 45 per cm², above the minimum of 1500.
    auto* result = static_cast<QLabel*>(widget("Label8"));
    // Each side gains 1 cm before the area is taken: 12,5 becomes 13,5 and 8,0 becomes 9. Then
    // 121,5 × 45 = 5467,5, which stands because it exceeds the minimum.
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(result->text(), QStringLiteral(u"5467,5 руб."));
    EXPECT_FALSE(calculate->isEnabled());
    EXPECT_TRUE(qtview::renderFormToPng(*f, (QString::fromUtf8(kliche::buildtree::testOutput) +
                                             QStringLiteral("/main_window_result.png"))));
}

// The build-up comes up whole and readable over the price even with the window low on
// the screen (as at y = 220 on a screen 1000 pixels high), its last line included: above
// the pointer where the screen ends below it.
TEST_F(WindowGuiTest, the_build_up_tip_stays_on_the_screen_and_reads_well) {
    if (kliche::testfiles::underWine())
        GTEST_SKIP() << "the tip's contrast is measured on the text it draws, which needs a "
                        "font, and Qt's offscreen platform on Windows finds none of the "
                        "design's under Wine";
    click(kBrass);
    click(kFoil);
    typeText(QStringLiteral("12.5"));
    typeText(QStringLiteral("8,0"));
    clickWidget(widget("Button1"));
    auto* result = static_cast<QLabel*>(widget("Label8"));
    ASSERT_TRUE(result->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 in the move. With rows 0
    // to 999 available and a frame 700 high, the window goes to y = 300 and fills rows 300 to 999.
    const QRect available = view->screen()->availableGeometry();
    // The window's bottom edge on the screen's: no room for the tip below the price.
    view->move(view->x(), available.bottom() + 1 - view->frameGeometry().height());
    QApplication::processEvents();
    const QPoint at(result->width() / 2, result->height() / 2);
    const QPoint pointer = result->mapToGlobal(at);
    // The event is sent directly, so the test needs no hovering pointer and no tooltip delay. It
    // carries the same point twice, in the label's coordinates and in the screen's.
    QHelpEvent help(QEvent::ToolTip, at, pointer);
    QApplication::sendEvent(result, &help);
    qtview::HintTip* tip = qtview::HintTip::shown();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    EXPECT_TRUE(tip->text().endsWith(QStringLiteral(u"\nИтого: 5467,5 руб.")));
    EXPECT_TRUE(available.contains(tip->frameGeometry()));
    // Screen y grows downwards, so a bottom edge smaller than the pointer's y puts the whole tip
    // above the pointer.
    EXPECT_LT(tip->frameGeometry().bottom(), pointer.y());
    EXPECT_GE(qtview::drawnTextContrast(tip->grab().toImage(), tip->contentsRect()), 4.5);

    // The window with the tip where it stands, for the eye.
    const QRect area = view->frameGeometry().united(tip->frameGeometry());
    // The canvas spans both rectangles, and each picture is drawn at its screen position less the
    // corner of that span. geometry() leaves out the window frame, as grab() does, so any frame
    // stays black.
    QPixmap canvas(area.size());
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawPixmap(view->geometry().topLeft() - area.topLeft(), view->grab());
    painter.drawPixmap(tip->geometry().topLeft() - area.topLeft(), tip->grab());
    // The painter must let go of the pixmap before it is saved.
    painter.end();
    EXPECT_TRUE(canvas.save(QString::fromUtf8(kliche::buildtree::testOutput) +
                            QStringLiteral("/look_build_up_tip.png")));
    // The tip is reached through a static function and not through this window, so it is put away
    // here before the next test starts.
    qtview::HintTip::hideHint();
}

TEST_F(WindowGuiTest, price_shows_its_build_up_and_copies_the_quote_until_reset) {
    click(kBrass);
    click(kFoil);
    typeText(QStringLiteral("12.5"));
    typeText(QStringLiteral("8,0"));
    clickWidget(widget("Button1"));
    auto* result = static_cast<QLabel*>(widget("Label8"));
    ASSERT_TRUE(result->isVisible());
    ASSERT_TRUE(f->quote.has_value());
    EXPECT_EQ(result->toolTip(), qtview::toQString(f->Label8->hint()));
    EXPECT_TRUE(result->toolTip().endsWith(QStringLiteral(u"\nИтого: 5467,5 руб.")))
        << result->toolTip().toStdString();
    // Taken before the reset, while the quote still exists; the ASSERT above guards the
    // dereference.
    const QString quote = qtview::toQString(customerQuoteText(*f->quote));

    // The label's own menu.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Queued before the event is sent, because the open menu holds up sendEvent until an entry is
    // picked. The clipboard can therefore be read straight after that call.
    later([] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral(u"Копировать расчет"));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral(u"Копировать расчет с выкладками"));
        menu->setActiveAction(menu->actions()[0]);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            result->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(result, &event);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), quote);

    // Ctrl+C anywhere in the window.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // With no focused widget the key goes to the window itself, since the shortcut has to work in
    // either case.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_C,
                    Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), quote);

    click("Button2"); // "Сброс"
    EXPECT_TRUE(result->toolTip().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_C,
                    Qt::ControlModifier);
    // "before" is still there: without a price, Ctrl+C must leave the user's clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(WindowGuiTest, count_dialog_takes_its_count_from_real_keys) {
    click(kBrass);
    bool seen = false;
    // An ASSERT that fails in here leaves only this lambda, so the flag tells the test body that
    // the dialog was really found.
    later([&] {
        ASSERT_NE(session.Form2, nullptr);
        qtview::FormView* dialog = host.viewOf(*session.Form2);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        // The keyboard goes to the dialog once the application has activated it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(dialog->size(), QSize(286, 127));
        EXPECT_EQ(dialog->geometry().center(), view->geometry().center());
        EXPECT_TRUE(qtview::renderFormToPng(*session.Form2,
                                            (QString::fromUtf8(kliche::buildtree::testOutput) +
                                             QStringLiteral("/counter_matrix_dialog.png"))));
        EXPECT_EQ(QApplication::focusWidget(), dialog->widgetFor(std::string("Edit1")));
        // One digit replaces the selected "00" but does not end the entry; the click on the button
        // takes the focus away, which stores the count, and then closes the dialog.
        typeText(QStringLiteral("2"));
        clickWidget(dialog->widgetFor(std::string("Button1")));
    });
    click(kCongreve); // opens the dialog; this returns once it has closed
    EXPECT_TRUE(seen);
    // Activation comes back through the window system with a delay, and hasFocus() is true only in
    // the active window, so the focus check must wait for this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    EXPECT_EQ(session.Kol_KM, 2);
    EXPECT_TRUE(widget("Edit1")->hasFocus());
}

TEST_F(WindowGuiTest, oversize_plate_opens_the_error_dialog_at_its_own_place) {
    click(kBrass);
    click(kFoil);
    typeText(QStringLiteral("45,0"));
    typeText(QStringLiteral("10,0"));
    bool seen = false;
    later([&] {
        ASSERT_NE(session.Form5, nullptr);
        qtview::FormView* dialog = host.viewOf(*session.Form5);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        // A fixed place on the screen, unlike the count dialog, which is centred on the main
        // window.
        EXPECT_EQ(dialog->pos(), QPoint(720, 459));
        EXPECT_TRUE(qtview::renderFormToPng(*session.Form5,
                                            (QString::fromUtf8(kliche::buildtree::testOutput) +
                                             QStringLiteral("/error_dialog.png"))));
        // Qt's own dialogs close on Esc by default, so the check that this one is still modal
        // matters.
        QTest::keyClick(dialog, Qt::Key_Escape); // Esc presses nothing
        EXPECT_TRUE(session.Form5->isModal());
        QTest::keyClick(dialog, Qt::Key_Return); // the focused "OK"
    });
    click("Button1");
    EXPECT_TRUE(seen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    // A refused size gives no price, and entry starts over: Edit1 shows its zeros again and has
    // the focus.
    EXPECT_FALSE(f->Label8->visible());
    EXPECT_TRUE(widget("Edit1")->hasFocus());
    EXPECT_EQ(static_cast<QLineEdit*>(widget("Edit1"))->text(), QStringLiteral("00,0"));
}

} // namespace
} // namespace kliche

// Qt needs its application object before the first widget is created, which gtest's stock main
// does not provide.
int main(int argc, char** argv) {
    return kliche::qtview::runGuiTests(argc, argv);
}
