#pragma once
// A real .xls (LibreOffice's copy of the kinds workbook) damaged in its compound document:
// shared by the hostile-workbook tests.

#include "testing/test_files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace kliche::testfiles::xlsdamage {

inline std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
    return v;
}
inline void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
}

// LibreOffice's .xls of the kinds workbook: 512-byte sectors, its workbook stream of some
// 70 KB in the main allocation table (so a chain of sectors of its own).
struct CompoundDocument {
    std::string bytes = kliche::testfiles::readFile(std::filesystem::path(KLICHE_XLS_FIXTURES) /
                                                    "libreoffice_kinds.xls");
    static std::size_t sector(std::uint32_t s) { return 512 + 512 * std::size_t{s}; }
    std::size_t fatEntry(std::uint32_t s) const {
        return sector(get32(bytes, 0x4C + 4 * (s / 128))) + 4 * (s % 128);
    }
    // The directory entry of the workbook stream (the second in the first directory sector).
    std::size_t workbookEntry() const {
        const std::size_t at = sector(get32(bytes, 0x30)) + 128;
        if (bytes.compare(at, 16, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)) != 0)
            throw std::runtime_error("the fixture's directory has changed");
        return at;
    }
};

inline std::string xlsDamaged(const std::function<void(CompoundDocument&)>& damage) {
    CompoundDocument d;
    damage(d);
    return d.bytes;
}

// A cut-off other than the 4,096 bytes the format fixes: every stream would be taken for
// one of the mini stream, whose few blocks cannot hold the workbook stream. Refused.
inline std::string xlsWithHugeMiniStreamCutoff() {
    return xlsDamaged([](CompoundDocument& d) { put32(d.bytes, 0x38, 0xFFFFFFFD); });
}

} // namespace kliche::testfiles::xlsdamage
