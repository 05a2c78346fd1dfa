// The program's fonts on Windows (system_fonts.h): Qt's DirectWrite engine, which tells a
// family's faces apart by their files, and Liberation Serif for a missing Times New Roman.

#include "app/system_fonts.h"

#include "convert/path_text.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QtGlobal>

namespace kliche::app {

namespace {

// The faces the design uses (captions regular and bold, the dialogs' labels bold italic),
// as the installer puts them in the program's fonts folder.
constexpr const char* kSerifFaces[] = {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                                       "LiberationSerif-Italic.ttf",
                                       "LiberationSerif-BoldItalic.ttf"};

} // namespace

void chooseFontEngine() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
}

void provideDesignFonts(const std::filesystem::path& programFolder) {
    const QString design = QStringLiteral("Times New Roman");
    if (QFontDatabase::hasFamily(design)) return;
    if (!programFolder.empty())
        for (const char* face : kSerifFaces)
            QFontDatabase::addApplicationFont(
                QString::fromStdString(utf8Of(programFolder / "fonts" / face)));
    // The system's own Liberation Serif serves as well, where the program's files are missing.
    QFont::insertSubstitution(design, QStringLiteral("Liberation Serif"));
}

} // namespace kliche::app
