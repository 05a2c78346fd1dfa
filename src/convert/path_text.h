#pragma once
// File names as UTF-8 text, whatever the system. The program keeps every text, the names
// on its command line and in its messages included, in UTF-8; a narrow std::string given
// to std::filesystem::path, or taken from it, is in the system's own narrow encoding,
// which on Windows is the ANSI code page, not UTF-8. These two convert as UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace kliche {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace kliche
