#pragma once
// Small file helpers for tests that write workbooks to disk.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zip.h>

#include <unistd.h>

namespace kliche::testfiles {

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh private directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/kliche-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The parts of a zip archive as (name, content), in archive order.
using Parts = std::vector<std::pair<std::string, std::string>>;

// The bytes of a zip archive holding `parts`, written by libzip. An OpenDocument
// "mimetype" part is stored uncompressed, as the format wants.
inline std::string zipBytes(const Parts& parts) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "build.zip";
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, content] : parts) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t index = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed");
        }
        if (name == "mimetype")
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip_close failed");
    }
    return readFile(file);
}

// Gnumeric's Excel 95 copy of the kinds workbook (fixtures/xls/gnumeric_kinds_biff7.xls),
// `bytes`, changed in place inside its compound document: its CODEPAGE record (1252)
// names `codePage`, or becomes a record type no reader knows when `codePage` is negative,
// and the two-byte text "40" of size cell M3 becomes the two bytes `m3`.
inline std::string excel95Kinds(std::string bytes, int codePage, std::string_view m3) {
    const std::string codePageRecord("\x42\x00\x02\x00\xE4\x04", 6);
    const auto page = bytes.find(codePageRecord);
    // LABEL (0x0204) of 10 bytes at row 2, column 12 (from 0): M3; then its format, length, text.
    const std::string labelM3("\x04\x02\x0A\x00\x02\x00\x0C\x00", 8);
    const auto label = bytes.find(labelM3);
    if (page == std::string::npos || bytes.find(codePageRecord, page + 1) != std::string::npos ||
        label == std::string::npos ||
        bytes.substr(label + 10, 4) != std::string{'\x02', '\0', '4', '0'} || m3.size() != 2)
        throw std::runtime_error("the Excel 95 fixture has changed");
    if (codePage < 0) {
        bytes[page] = '\xFF', bytes[page + 1] = '\x0F';
    } else {
        bytes[page + 4] = static_cast<char>(codePage & 0xFF);
        bytes[page + 5] = static_cast<char>(codePage >> 8);
    }
    bytes.replace(label + 12, 2, m3);
    return bytes;
}

} // namespace kliche::testfiles
