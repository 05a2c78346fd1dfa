// Qt's own dialogs speak the user's Russian: under ru_RU.UTF-8 the program loads Qt's
// translation, and the file dialog it opens for "Открыть книгу цен…" shows Russian
// buttons and labels, not Qt's English ones. On Windows the locale is the user's
// (testing/windows_user.h), and the translation is found beside the test program as the
// installed program finds it beside itself.

#include "app/program.h"
#include "qtview/qt_host.h"
#include "testing/build_tree.h"
#include "testing/windows_user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <string>

namespace kliche {
namespace {

TEST(QtTranslation, the_file_dialog_under_a_russian_locale_has_russian_buttons) {
    if (const std::string why = testfiles::notARussianUser(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(app::installQtTranslation());
    qtview::QtHost host;
    QStringList buttons;
    QStringList labels;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        for (QLabel* l : dialog->findChildren<QLabel*>())
            labels << l->text();
        dialog->reject();
    });
    ui::FileChoice choice;
    choice.caption = u"Открыть книгу цен";
    choice.filterName = u"Книги цен";
    choice.patterns = {u"*.xlsx"};
    EXPECT_EQ(host.chooseFileToOpen(choice), std::nullopt);
    EXPECT_TRUE(buttons.contains(QStringLiteral(u"&Открыть"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral(u"Отмена"))) << buttons.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("File &name:"))) << labels.join(u'|').toStdString();
}

} // namespace
} // namespace kliche

// The locale is the user's, as the program reads it at start-up: from the environment,
// with the test locales compiled into the build tree (on Windows from the user's regional
// settings, whatever the environment says).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    qputenv("LOCPATH", kliche::buildtree::testLocales);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
