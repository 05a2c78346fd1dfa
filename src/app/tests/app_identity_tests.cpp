// The program's icon, whose images are decoded only when pixels are first asked for,
// gives what Qt's own icon engine gives for the same three PNGs: the same sizes, the
// same pixmaps and the same painting, in every mode and state, before and after decoding.

#include "app/app_identity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

QIcon decodedByQt() {
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kliche-%1.png").arg(size), QSize(size, size));
    return icon;
}

QImage painted(const QIcon& icon, QSize size, QIcon::Mode mode, QIcon::State state) {
    QImage image(size + QSize(6, 6), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(3, 3), size), Qt::AlignCenter, mode, state);
    return image;
}

std::string describe(QSize size, QIcon::Mode mode, QIcon::State state) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height()) + " mode " +
           std::to_string(mode) + " state " + std::to_string(state);
}

TEST(ApplicationIcon, gives_what_qts_engine_gives_for_the_same_pngs) {
    qtApp();
    const QIcon expected = decodedByQt();
    ASSERT_EQ(expected.availableSizes().size(), 3); // the resources are there
    const QIcon icon = kliche::app::applicationIcon();
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    const QIcon::State states[] = {QIcon::Off, QIcon::On};

    // Before any pixels are asked for, and again once they are decoded.
    for (const char* stage : {"before decoding", "after decoding"}) {
        SCOPED_TRACE(stage);
        EXPECT_FALSE(icon.isNull());
        for (const QIcon::Mode mode : modes)
            for (const QIcon::State state : states) {
                SCOPED_TRACE(describe({}, mode, state));
                EXPECT_EQ(icon.availableSizes(mode, state), expected.availableSizes(mode, state));
            }
        for (const QSize size :
             {QSize(16, 16), QSize(48, 48), QSize(64, 64), QSize(100, 40), QSize(128, 128),
              QSize(200, 200), QSize(256, 256), QSize(512, 512)})
            for (const QIcon::Mode mode : modes)
                for (const QIcon::State state : states) {
                    SCOPED_TRACE(describe(size, mode, state));
                    EXPECT_EQ(icon.actualSize(size, mode, state),
                              expected.actualSize(size, mode, state));
                    const QImage got = icon.pixmap(size, mode, state).toImage();
                    EXPECT_FALSE(got.isNull());
                    EXPECT_EQ(got, expected.pixmap(size, mode, state).toImage());
                    EXPECT_EQ(painted(icon, size, mode, state),
                              painted(expected, size, mode, state));
                }
    }
}

TEST(ApplicationIcon, is_every_windows_icon_and_survives_copying) {
    qtApp();
    kliche::app::setApplicationIdentity();
    const QIcon expected = decodedByQt();
    const QIcon copy = QApplication::windowIcon(); // a copy of the icon set for every window
    EXPECT_EQ(copy.availableSizes(), expected.availableSizes());
    EXPECT_EQ(copy.pixmap(QSize(48, 48)).toImage(), expected.pixmap(QSize(48, 48)).toImage());
    // A detached copy (an engine of its own) keeps the images.
    QIcon detached = copy;
    detached.detach();
    EXPECT_EQ(detached.pixmap(QSize(256, 256)).toImage(),
              expected.pixmap(QSize(256, 256)).toImage());
}

} // namespace
