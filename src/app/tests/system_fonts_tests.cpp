// The design's Times New Roman as the program draws it, the program's font engine chosen and
// its own fonts added as at its start: the family itself, or Liberation Serif, whose letters
// have the same widths, so that the captions fit their boxes as designed (fontconfig's
// substitute on Linux; the program's own on a Windows without the family, as in a new Wine
// prefix, where "Гравировка" came out as "Гравиров").

#include "app/system_fonts.h"
#include "modules/module_loader.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QString>

#include <gtest/gtest.h>

namespace kliche {
namespace {

TEST(DesignFonts, TimesNewRomanIsItselfOrLiberationSerifInEveryFace) {
    const QString design = QStringLiteral("Times New Roman");
    for (const bool bold : {false, true})
        for (const bool italic : {false, true}) {
            SCOPED_TRACE(std::string(bold ? "bold" : "regular") + (italic ? " italic" : ""));
            QFont font(design);
            font.setPixelSize(16);
            font.setBold(bold);
            font.setItalic(italic);
            const QFontInfo drawn(font);
            const QString family = drawn.family();
            ASSERT_TRUE(family == design || family == QStringLiteral("Liberation Serif"))
                << family.toStdString();
            EXPECT_EQ(drawn.bold(), bold);
            EXPECT_EQ(drawn.italic(), italic);
        }
}

} // namespace
} // namespace kliche

int main(int argc, char** argv) {
    // As the program starts: its font engine, then its fonts once Qt is there.
    kliche::app::chooseFontEngine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kliche::app::provideDesignFonts(kliche::modules::programFolder());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
