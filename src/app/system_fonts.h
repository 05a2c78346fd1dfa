#pragma once
// The fonts the program draws with, the same on every system. Linux has them through
// fontconfig (fonts-liberation2: Liberation Serif for the design's Times New Roman, both
// weights of Liberation Sans for the quote page), so these do nothing there. On Windows
// Qt's own font engine names a face by the full name the system reports for it, which
// Wine reports the same for each weight of Liberation Sans: the quote's PDF then embeds
// one face, the bold one, for every line. Qt's DirectWrite engine names a face by its file
// (its FreeType engine does too, but its hinted letters are wider than the system's, and
// the design's captions came out cut).
// And a machine without Times New Roman (a new Wine prefix) cuts the design's captions,
// unless the program brings the substitute itself. Each system has its own file behind
// these functions.

#include <filesystem>

namespace kliche::app {

// Before the QApplication is made: the Qt platform and font engine the program starts on
// (on Windows the windows platform with the DirectWrite engine), unless the user named a
// platform (QT_QPA_PLATFORM or -platform).
void chooseFontEngine();

// Once the QApplication is there, and only where the system has no Times New Roman: the
// Liberation Serif faces in the folder "fonts" of `programFolder` (where the installer
// puts them) are added for the program, and Times New Roman is drawn in Liberation Serif,
// whose letters have the same widths. Nothing when the family is there, as it is on every
// Windows of a shop.
void provideDesignFonts(const std::filesystem::path& programFolder);

} // namespace kliche::app
