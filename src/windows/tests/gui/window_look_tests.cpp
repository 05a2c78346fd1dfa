// How the real windows look and present themselves: readable disabled captions,
// captions that fit their boxes, a visible keyboard focus, windows inside the
// screen, and what a screen reader is told. Screenshots of the four typical views
// go into the build folder at whatever scale factor the run uses.

#include "windows/tests/gui/window_gui_fixture.h"

#include "qtview/accessibility.h"
#include "qtview/classic_style.h"
#include "qtview/qt_convert.h"
#include "testing/build_tree.h"
#include "testing/wine.h"
#include "windows/counter_matrix_dialog.h"
#include "windows/error_dialog.h"
#include "windows/hole_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace kliche {
namespace {

using qtview::clickWidget;
using qtview::contrastRatio;
using qtview::later;
using qtview::typeText;

// The image of a widget as it shows inside its window, in logical pixels.
QImage shot(QWidget* w) {
    QImage image = w->grab().toImage();
    if (image.devicePixelRatio() != 1.0)
        image = image.scaled(w->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The most contrasting colour against `background` inside `area` of `image`: the
// colour that a caption's strokes are drawn in.
QColor strongestAgainst(const QImage& image, const QRect& area, const QColor& background) {
    QColor best = background;
    double bestRatio = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (const double r = contrastRatio(c, background); r > bestRatio) {
                bestRatio = r;
                best = c;
            }
        }
    return best;
}

// Where a check box draws its caption: right of its indicator and gap.
QRect captionArea(const QWidget* box) {
    const int start = qtview::ClassicStyle::kIndicatorSize + qtview::ClassicStyle::kIndicatorGap;
    return QRect(start, 0, box->width() - start, box->height());
}

using WindowLook = WindowGuiTest;

TEST_F(WindowLook, disabled_text_is_readable_and_plainly_greyer_than_enabled_text) {
    const QColor window(185, 178, 173);
    const QImage image = shot(view->clientArea());
    const auto boxCaption = [&](int box) {
        QWidget* w = widget(box);
        return strongestAgainst(
            image, captionArea(w).translated(w->mapTo(view->clientArea(), QPoint())), window);
    };
    // "Магний" is enabled at start, in the window text colour; every other box but
    // "Латунь" is disabled.
    ASSERT_TRUE(widget(kMagnesium)->isEnabled());
    const double enabled = contrastRatio(boxCaption(kMagnesium), window);
    EXPECT_GE(enabled, 7.0);
    for (int n = kEngraving; n <= kOptionBoxCount; ++n) {
        SCOPED_TRACE(f->optionBox(n).name());
        ASSERT_FALSE(widget(n)->isEnabled());
        const double disabled = contrastRatio(boxCaption(n), window);
        EXPECT_GE(disabled, 3.0);
        EXPECT_LT(disabled, enabled / 1.5); // still looks disabled
    }

    // A disabled field's "00,0" and the disabled "Рассчитать" on their own faces.
    for (const char* name : {"Edit1", "Edit2", "Button1"}) {
        SCOPED_TRACE(name);
        QWidget* w = widget(name);
        ASSERT_FALSE(w->isEnabled());
        const QImage face = shot(w);
        const QColor background = face.pixelColor(w->width() / 2, 4);
        const QRect inner = w->rect().adjusted(4, 4, -4, -4);
        EXPECT_GE(contrastRatio(strongestAgainst(face, inner, background), background), 3.0);
    }
}

// Every caption of a window, against the box it was designed to fit.
void expectCaptionsFit(qtview::FormView& v) {
    ui::Form& form = *v.form();
    for (int i = 0; i < form.componentCount(); ++i) {
        const ui::Control& c = form.component(i);
        QWidget* w = v.widgetFor(c);
        SCOPED_TRACE(form.name() + "." + c.name());
        const QFontMetrics fm(w->font());
        QStyle* style = w->style();
        switch (c.kind()) {
        case ui::Control::Kind::CheckBox: {
            QStyleOptionButton opt;
            opt.initFrom(w);
            opt.text = static_cast<QCheckBox*>(w)->text();
            const QRect contents = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
            EXPECT_EQ(w->width(), c.width());
            EXPECT_LE(fm.horizontalAdvance(opt.text), contents.width());
            EXPECT_LE(contents.right(), w->width() - 1);
            break;
        }
        case ui::Control::Kind::Button: {
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
            EXPECT_LE(fm.horizontalAdvance(static_cast<QPushButton*>(w)->text()) + margin,
                      c.width());
            break;
        }
        case ui::Control::Kind::GroupBox:
            EXPECT_LE(fm.horizontalAdvance(static_cast<QGroupBox*>(w)->title()) + 16, c.width());
            break;
        case ui::Control::Kind::Label: {
            const auto* label = static_cast<QLabel*>(w);
            EXPECT_LE(fm.size(0, label->text()).width(), w->width());
            EXPECT_LE(w->geometry().right(), w->parentWidget()->width() - 1);
            break;
        }
        case ui::Control::Kind::Edit:
            break;
        }
    }
}

TEST_F(WindowLook, every_caption_fits_the_box_it_was_designed_for) {
    if (kliche::testfiles::underWine())
        GTEST_SKIP()
            << "Qt's offscreen platform on Windows reads fonts with FreeType from one folder, "
               "where Wine has none of the design's; and on the windows platform the check "
               "measures wrong: its metrics put the end of \"Гравировка\" a pixel past its "
               "80-pixel box (advance 81, ink box to 80), while the pixels drawn end inside it "
               "(the last dark column is the box's last but one). The main window's captions "
               "are looked at in scripts/windows.sh's screenshot instead";
    expectCaptionsFit(*view);
    // The result at its widest plausible price, in the fixed result box.
    f->Label8->setCaption(u"1234567,89 руб.");
    expectCaptionsFit(*view);

    auto& form2 = app.createForm<TForm2>(session);
    auto& form3 = app.createForm<TForm3>(session);
    auto& form5 = app.createForm<TForm5>(session);
    form5.Label1->setCaption(u"Ширина клише\n\r          превышает 30 см");
    for (ui::Form* dialog : std::vector<ui::Form*>{&form2, &form3, &form5}) {
        qtview::FormView dialogView(*dialog, &host);
        expectCaptionsFit(dialogView);
    }
}

TEST_F(WindowLook, a_focused_box_and_button_look_different_from_unfocused_ones) {
    const QImage boxBefore = shot(widget(kBrass));
    const QImage buttonBefore = shot(widget("Button2"));
    f->optionBox(kBrass).setFocus();
    ASSERT_TRUE(widget(kBrass)->hasFocus());
    const QImage boxFocused = shot(widget(kBrass));
    f->Button2->setFocus();
    ASSERT_TRUE(widget("Button2")->hasFocus());
    const QImage buttonFocused = shot(widget("Button2"));
    const QImage boxAfter = shot(widget(kBrass));

    EXPECT_NE(boxFocused, boxBefore);
    EXPECT_EQ(boxAfter, boxBefore); // the mark goes with the focus
    EXPECT_NE(buttonFocused, buttonBefore);
    // The dotted rectangle surrounds the caption, not the indicator.
    int changedLeftOfCaption = 0;
    for (int y = 0; y < boxBefore.height(); ++y)
        for (int x = 0; x < qtview::ClassicStyle::kIndicatorSize; ++x)
            if (boxFocused.pixel(x, y) != boxBefore.pixel(x, y)) ++changedLeftOfCaption;
    EXPECT_EQ(changedLeftOfCaption, 0);
}

// The way a user meets it: Tab into the thickness boxes of an etched plate.
TEST_F(WindowLook, tab_into_the_thickness_boxes_shows_where_the_focus_is) {
    click(kMagnesium);
    click(kEtching);
    later([&] {
        qtview::FormView* dialog = host.viewOf(*session.Form2);
        ASSERT_NE(dialog, nullptr);
        clickWidget(dialog->widgetFor(std::string("Button1")));
    });
    click(kCongreve); // its "ОК" offers the thickness boxes
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    ASSERT_TRUE(widget(k6_35mm)->isEnabled());
    QWidget* group = widget("GroupBox3");
    QImage before = shot(group);
    for (const int next : {k6_35mm, k5mm, k1_75mm}) {
        SCOPED_TRACE(f->optionBox(next).name());
        QTest::keyClick(view, Qt::Key_Tab);
        ASSERT_TRUE(widget(next)->hasFocus());
        const QImage after = shot(group);
        EXPECT_NE(after, before);
        before = after;
    }
}

TEST_F(WindowLook, a_screen_reader_hears_fields_by_their_labels_and_dialogs_as_modal) {
    const auto name = [](QObject* o) {
        return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
    };
    const auto role = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->role(); };
    EXPECT_EQ(name(widget("Edit1")), QStringLiteral(u"Ширина"));
    EXPECT_EQ(name(widget("Edit2")), QStringLiteral(u"Высота"));
    EXPECT_EQ(name(widget(kEngraving)), QStringLiteral(u"Гравировка"));
    EXPECT_EQ(role(view), QAccessible::Window);
    EXPECT_EQ(name(view), QStringLiteral(u"Расчет стоимости клише"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(view)->state().modal);

    click(kBrass);
    bool seen = false;
    later([&] {
        ASSERT_NE(session.Form2, nullptr);
        qtview::FormView* dialog = host.viewOf(*session.Form2);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(role(dialog), QAccessible::Dialog);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(dialog)->state().modal);
        EXPECT_EQ(name(dialog->widgetFor(std::string("Edit1"))),
                  QStringLiteral(u"Введите количество контрматриц"));
        clickWidget(dialog->widgetFor(std::string("Button1")));
    });
    click(kCongreve); // under engraving the size fields come next
    EXPECT_TRUE(seen);
    typeText(QStringLiteral("12,5"));
    typeText(QStringLiteral("8,0"));
    click("Button1");
    ASSERT_TRUE(f->Label8->visible());
    EXPECT_EQ(name(widget("Label8")), static_cast<QLabel*>(widget("Label8"))->text());
    EXPECT_FALSE(name(widget("Label8")).isEmpty());
}

// The accessible object of `object` as the window's tree reaches it, from the window down.
const QAccessibleInterface* inTree(QAccessibleInterface* from, const QObject* object) {
    if (!from) return nullptr;
    if (from->object() == object) return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (const QAccessibleInterface* found = inTree(from->child(i), object)) return found;
    return nullptr;
}

// After "Рассчитать" the focus rests on the window, so the price must reach a screen
// reader by itself: the label is a status bar in the window's tree, named by the price,
// and each price, the same one again after "Сброс" too, is announced as its name changing.
TEST_F(WindowLook, the_price_is_a_status_text_announced_whenever_a_price_appears) {
    auto* price = dynamic_cast<qtview::StatusLabel*>(widget("Label8"));
    ASSERT_NE(price, nullptr);
    const auto priceOrder = [&] {
        click(kBrass);
        click(kFoil);
        typeText(QStringLiteral("12,5"));
        typeText(QStringLiteral("8,0"));
        click("Button1");
    };
    EXPECT_EQ(price->announcements(), 0); // nothing to say before a price
    priceOrder();
    ASSERT_TRUE(f->Label8->visible());
    const int first = price->announcements();
    EXPECT_GE(first, 1);
    EXPECT_EQ(price->lastAnnounced(), price->text());
    EXPECT_FALSE(price->text().isEmpty());
    click("Button2"); // "Сброс"
    priceOrder();
    EXPECT_GT(price->announcements(), first); // the same price after "Сброс" is heard again

    const QAccessibleInterface* status = inTree(QAccessible::queryAccessibleInterface(view), price);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    EXPECT_EQ(status->text(QAccessible::Name), price->text());
    EXPECT_TRUE(status->state().readOnly);
}

// What a screen reader hears: each change of a box's state, the user's click or the
// window's own choice after it, as one state change with the state exposed (grayed as
// indeterminate); the price once when it appears, with its text; a size rejection once.
TEST_F(WindowLook, a_screen_reader_hears_each_box_change_the_price_and_a_rejection_once) {
    qtview::HeardEvents heard;
    std::vector<QCheckBox*> boxes;
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        boxes.push_back(box);
    ASSERT_FALSE(boxes.empty());
    int changes = 0;
    const auto clickAndHear = [&](auto target) { // a box's name or a button's design name
        SCOPED_TRACE(widget(target)->objectName().toStdString());
        std::vector<Qt::CheckState> before;
        for (QCheckBox* box : boxes)
            before.push_back(box->checkState());
        heard.events.clear();
        click(target);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(boxes[i]->objectName().toStdString());
            const Qt::CheckState now = boxes[i]->checkState();
            // Pressing, focus and enabling report state changes of their own.
            std::vector<qtview::HeardEvents::Event> events;
            for (const auto& e : heard.about(boxes[i], QAccessible::StateChanged))
                if (e.changed.checked || e.changed.checkStateMixed) events.push_back(e);
            ASSERT_EQ(events.size(), now == before[i] ? 0U : 1U);
            const QAccessible::State exposed =
                QAccessible::queryAccessibleInterface(boxes[i])->state();
            EXPECT_EQ(exposed.checked, now != Qt::Unchecked);
            EXPECT_EQ(exposed.checkStateMixed, now == Qt::PartiallyChecked);
            if (now == before[i]) continue;
            ++changes;
            EXPECT_EQ(events[0].changed.checked,
                      (now == Qt::Unchecked) != (before[i] == Qt::Unchecked));
            EXPECT_EQ(events[0].changed.checkStateMixed,
                      (now == Qt::PartiallyChecked) != (before[i] == Qt::PartiallyChecked));
        }
    };
    clickAndHear(kBrass);
    clickAndHear(kFoil); // the window chooses other boxes for the user
    EXPECT_GE(changes, 3);

    auto* price = dynamic_cast<qtview::StatusLabel*>(widget("Label8"));
    ASSERT_NE(price, nullptr);
    // Screen readers read out a notification that appears, not a status bar's new text
    // while the focus is elsewhere: the notification in the status bar appears once.
    const auto noticeAppearedOnce = [&](const qtview::StatusLabel* status) {
        EXPECT_EQ(heard.about(status->notice(), QAccessible::ObjectShow).size(), 1U);
        const QAccessibleInterface* notice =
            inTree(QAccessible::queryAccessibleInterface(view->window()), status->notice());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->role(), QAccessible::Notification);
        EXPECT_EQ(notice->text(QAccessible::Name), status->text());
    };
    const auto heardPrice = [&] {
        EXPECT_EQ(heard.about(price, QAccessible::NameChanged).size(), 1U);
        const auto texts = heard.about(price, QAccessible::TextUpdated);
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_EQ(texts[0].inserted, price->text());
        EXPECT_FALSE(price->text().isEmpty());
        noticeAppearedOnce(price);
    };
    typeText(QStringLiteral("12,5"));
    typeText(QStringLiteral("8,0"));
    // A size field tells of a text change only when its text changed (since "Тиснение"
    // offered the fields): the same text is heard as deleted and typed again.
    for (const char* field : {"Edit1", "Edit2"})
        for (const auto& e : heard.about(widget(field), QAccessible::TextUpdated))
            EXPECT_NE(e.inserted.toStdString(), e.removed.toStdString()) << field;
    heard.events.clear();
    click("Button1"); // "Рассчитать"
    ASSERT_TRUE(f->Label8->visible());
    heardPrice();
    heard.events.clear();
    clickAndHear("Button2"); // "Сброс" grays the boxes
    EXPECT_TRUE(heard.about(price, QAccessible::NameChanged).empty()); // a hidden price is mute
    EXPECT_TRUE(heard.about(price->notice(), QAccessible::ObjectShow).empty());
    clickAndHear(kBrass);
    clickAndHear(kFoil);
    typeText(QStringLiteral("12,5"));
    typeText(QStringLiteral("8,0"));
    heard.events.clear();
    click("Button1");
    heardPrice(); // the same price again is news

    click("Button2");
    click(kBrass);
    click(kFoil);
    typeText(QStringLiteral("45,0"));
    typeText(QStringLiteral("10,0"));
    heard.events.clear();
    bool rejected = false;
    std::vector<qtview::HeardEvents::Event> texts, names;
    later([&] {
        qtview::FormView* dialog = host.viewOf(*session.Form5);
        ASSERT_NE(dialog, nullptr);
        rejected = true;
        const auto* reason =
            dynamic_cast<qtview::StatusLabel*>(dialog->widgetFor(std::string("Label1")));
        ASSERT_NE(reason, nullptr);
        // The reason is heard once the dialog is on screen, before the user answers it.
        (void)QTest::qWaitFor(
            [&] { return !heard.about(reason, QAccessible::TextUpdated).empty(); });
        QTest::qWait(50);
        texts = heard.about(reason, QAccessible::TextUpdated);
        names = heard.about(reason, QAccessible::NameChanged);
        EXPECT_EQ(heard.about(reason->notice(), QAccessible::ObjectShow).size(), 1U);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    click("Button1");
    ASSERT_TRUE(rejected);
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_TRUE(texts[0].inserted.startsWith(QStringLiteral(u"Превышен максимальный")));
    EXPECT_EQ(names.size(), 1U);
}

// Qt's bridge to the screen readers (AT-SPI) reports a box's state change only as a
// change of its checked state. Each box the user or the window changes, between
// clear, grayed and checked in every direction, reaches it as one such change.
TEST_F(WindowLook, each_box_change_reaches_the_screen_readers_bridge_as_a_checked_change) {
    qtview::HeardEvents bridge(qtview::HeardEvents::Listen::AtBridge);
    std::vector<QCheckBox*> boxes;
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        boxes.push_back(box);
    std::set<std::pair<Qt::CheckState, Qt::CheckState>> seen; // the kinds of change
    const auto clickAndHear = [&](auto target) {
        SCOPED_TRACE(widget(target)->objectName().toStdString());
        std::vector<Qt::CheckState> before;
        for (QCheckBox* box : boxes)
            before.push_back(box->checkState());
        bridge.events.clear();
        click(target);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(boxes[i]->objectName().toStdString());
            std::size_t checked = 0;
            for (const auto& e : bridge.about(boxes[i], QAccessible::StateChanged))
                if (e.changed.checked) ++checked;
            const Qt::CheckState now = boxes[i]->checkState();
            EXPECT_EQ(checked, now == before[i] ? 0U : 1U);
            if (now != before[i]) seen.insert({before[i], now});
        }
    };
    clickAndHear(kBrass);    // the window ticks grayed boxes for the user
    clickAndHear(kFoil);     // a grayed box the user ticks
    clickAndHear("Button2"); // "Сброс" grays the ticked boxes and clears the others
    EXPECT_TRUE(seen.count({Qt::PartiallyChecked, Qt::Checked}));
    EXPECT_TRUE(seen.count({Qt::Checked, Qt::PartiallyChecked}));
}

// The four views a user meets, drawn at the run's scale factor into the build
// folder, each wholly inside the screen's available area.
TEST_F(WindowLook, screenshots_of_the_typical_views_lie_inside_the_screen) {
    const qreal scale = view->devicePixelRatioF();
    const QString suffix = QStringLiteral("@%1.png").arg(scale);
    const auto save = [&](QWidget* w, const char* name) {
        SCOPED_TRACE(name);
        const QRect available = w->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        const QImage image = w->grab().toImage();
        EXPECT_EQ(image.size(), w->size() * scale);
        EXPECT_TRUE(image.save(
            (QString::fromUtf8(kliche::buildtree::testOutput) + QStringLiteral("/look_")) +
            QLatin1StringView(name) + suffix));
    };
    save(view, "start_window");

    click(kBrass);
    bool counted = false;
    later([&] {
        qtview::FormView* dialog = host.viewOf(*session.Form2);
        ASSERT_NE(dialog, nullptr);
        counted = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        typeText(QStringLiteral("2"));
        save(dialog, "count_dialog");
        clickWidget(dialog->widgetFor(std::string("Button1")));
    });
    click(kCongreve);
    ASSERT_TRUE(counted);
    typeText(QStringLiteral("45,0"));
    typeText(QStringLiteral("10,0"));
    bool rejected = false;
    later([&] {
        qtview::FormView* dialog = host.viewOf(*session.Form5);
        ASSERT_NE(dialog, nullptr);
        rejected = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
        save(dialog, "error_dialog");
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    click("Button1");
    ASSERT_TRUE(rejected);
    typeText(QStringLiteral("20,0")); // both fields were set back to "00,0"
    typeText(QStringLiteral("10,0"));
    click("Button1");
    ASSERT_TRUE(f->Label8->visible());
    save(view, "priced_order");
}

} // namespace
} // namespace kliche
