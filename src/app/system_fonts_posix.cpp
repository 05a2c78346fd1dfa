// The program's fonts on Linux and the other POSIX systems: fontconfig provides both the
// design's Times New Roman (as Liberation Serif) and the page's two weights.

#include "app/system_fonts.h"

namespace kliche::app {

void chooseFontEngine() {}

void provideDesignFonts(const std::filesystem::path&) {}

} // namespace kliche::app
