#pragma once
// Small file helpers for tests that write workbooks to disk.

#include <cctype>
#include <climits>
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

#include <sys/stat.h>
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

// ---- Names that are no workbook file ------------------------------------------------

// A named pipe that nobody writes to: reading it would wait for ever.
inline void makeFifo(const std::filesystem::path& at) {
    if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

// A symbolic link that points at itself.
inline void makeSymlinkLoop(const std::filesystem::path& at) {
    std::filesystem::create_symlink(at.filename(), at);
}

// A path below `dir` longer than the system takes (PATH_MAX), through folders that need
// not exist: the system refuses it before looking any of them up.
inline std::filesystem::path tooLongPath(const std::filesystem::path& dir) {
    std::filesystem::path p = dir;
    while (p.native().size() <= PATH_MAX)
        p /= std::string(200, 'd');
    return p / "Price";
}

// A symbolic link to a name longer than one name may be (NAME_MAX), so that following
// it fails as a path too long does.
inline void makeSymlinkToTooLongName(const std::filesystem::path& at) {
    std::filesystem::create_symlink(std::string(300, 'n'), at);
}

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

} // namespace kliche::testfiles
