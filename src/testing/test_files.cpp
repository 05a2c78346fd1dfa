/*
 * Builds zip archives for tests and then alters them in memory. zipBytes() has libzip write a
 * temporary file and returns its bytes as a string; partData() walks the local headers in such a
 * string, and storedDamaged() and withDeclaredSize() use the offsets it returns to overwrite bytes
 * without moving any others. excel95Kinds() patches a workbook in the same length-keeping way,
 * after finding its records by byte patterns. Each of these works on its own copy, so the caller's
 * string stays as it was.
 */
#include "testing/test_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <zip.h>

#include <climits>

namespace kliche::testfiles {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is simply left behind.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string zipBytes(const Parts& parts, const std::vector<std::string>& stored) {
    TempDir dir("kliche-zip");
    const std::filesystem::path file = dir.path() / "build.zip";
    int error = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, content] : parts) {
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close(), so
        // the strings in `parts` must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t index = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns a source only after zip_file_add() succeeds, so a refused one is
            // freed here.
            if (s) zip_source_free(s);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed");
        }
        if (name == "mimetype" || std::find(stored.begin(), stored.end(), name) != stored.end())
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The file is written only now. A failed close leaves the archive open, hence the discard.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip_close failed");
    }
    return readFile(file);
}

void makeSymlinkLoop(const std::filesystem::path& at) {
    // The target is the bare file name, which is looked up in the link's own folder and so finds
    // the link again.
    std::filesystem::create_symlink(at.filename(), at);
}

std::filesystem::path tooLongPath(const std::filesystem::path& dir) {
    std::filesystem::path p = dir;
    // Each round adds 201 characters, the separator included. With a PATH_MAX of 4096 and a `dir`
    // of 10 characters, 20 rounds give 4030 and the 21st gives 4231, which ends the loop.
    while (p.native().size() <= PATH_MAX)
        p /= std::string(200, 'd');
    return p / "Price";
}

void makeSymlinkToTooLongName(const std::filesystem::path& at) {
    std::filesystem::create_symlink(std::string(300, 'n'), at);
}

std::pair<std::size_t, std::size_t> partData(const std::string& bytes, const std::string& name) {
    const auto le16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // A local header keeps its name length at 26, its extra field's length at 28 and the name
    // itself from 30. For "mimetype" without an extra field in a header at 0, the data starts at
    // 30 + 8 + 0 = 38.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos;
         at = bytes.find("PK\x03\x04", at + 4))
        if (bytes.compare(at + 30, le16(at + 26), name) == 0)
            return {at + 30 + le16(at + 26) + le16(at + 28), at};
    throw std::runtime_error("no part " + name);
}

std::string storedDamaged(std::string bytes, const std::string& name, std::string_view from,
                          std::string_view to) {
    // Equal lengths keep the sizes and offsets recorded in the headers true.
    if (from.size() != to.size()) throw std::runtime_error("damage must keep the length");
    const std::size_t at = bytes.find(from, partData(bytes, name).first);
    if (at == std::string::npos) throw std::runtime_error("no such bytes in " + name);
    return bytes.replace(at, from.size(), to);
}

std::string withDeclaredSize(std::string bytes, const std::string& name, long delta) {
    const auto add = [&](std::size_t at) {
        std::uint32_t v = 0;
        // The size is little-endian, so it is gathered from its highest byte down and written back
        // lowest byte first.
        for (int k = 3; k >= 0; --k)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        v = static_cast<std::uint32_t>(static_cast<long>(v) + delta);
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    add(partData(bytes, name).second + 22);
    // The directory entry repeats the size at 24, with the name's length at 28 and the name from
    // 46.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
         at = bytes.find("PK\x01\x02", at + 4)) {
        const std::size_t length = static_cast<unsigned char>(bytes[at + 28]) |
                                   static_cast<unsigned char>(bytes[at + 29]) << 8;
        if (bytes.compare(at + 46, length, name) == 0) add(at + 24);
    }
    return bytes;
}

std::string excel95Kinds(std::string bytes, int codePage, std::string_view m3) {
    const std::string codePageRecord("\x42\x00\x02\x00\xE4\x04", 6);
    const auto page = bytes.find(codePageRecord);
    // LABEL (0x0204) of 10 bytes at row 2, column 12 (from 0): M3; then its format, length, text.
    const std::string labelM3("\x04\x02\x0A\x00\x02\x00\x0C\x00", 8);
    const auto label = bytes.find(labelM3);
    // The code page record must occur exactly once, and the label must hold a text of length 2
    // reading "40"; otherwise the offsets below would hit other bytes.
    if (page == std::string::npos || bytes.find(codePageRecord, page + 1) != std::string::npos ||
        label == std::string::npos ||
        bytes.substr(label + 10, 4) != std::string{'\x02', '\0', '4', '0'} || m3.size() != 2)
        throw std::runtime_error("the Excel 95 fixture has changed");
    if (codePage < 0) {
        // Only the record's type changes, to 0x0FFF. Its length of 2 stays, so a reader can still
        // step over it.
        bytes[page] = '\xFF', bytes[page + 1] = '\x0F';
    } else {
        // Low byte first: 1251 is 0x04E3 and becomes E3 04.
        bytes[page + 4] = static_cast<char>(codePage & 0xFF);
        bytes[page + 5] = static_cast<char>(codePage >> 8);
    }
    bytes.replace(label + 12, 2, m3);
    return bytes;
}

} // namespace kliche::testfiles
