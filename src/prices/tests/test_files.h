#pragma once
// Small file helpers for tests that write workbooks to disk.

#include <algorithm>
#include <cctype>
#include <cstdint>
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
// "mimetype" part is stored uncompressed, as the format wants, and so are the parts
// named in `stored`, whose bytes can then be changed in place (storedDamaged()).
inline std::string zipBytes(const Parts& parts, const std::vector<std::string>& stored = {}) {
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
        if (name == "mimetype" || std::find(stored.begin(), stored.end(), name) != stored.end())
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip_close failed");
    }
    return readFile(file);
}

// Where the data of part `name` starts in zip `bytes` (after its local header), and its
// local header. Throws when there is no such part.
inline std::pair<std::size_t, std::size_t> partData(const std::string& bytes,
                                                    const std::string& name) {
    const auto le16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos;
         at = bytes.find("PK\x03\x04", at + 4))
        if (bytes.compare(at + 30, le16(at + 26), name) == 0)
            return {at + 30 + le16(at + 26) + le16(at + 28), at};
    throw std::runtime_error("no part " + name);
}

// The archive with the first `from` inside stored part `name` changed to `to` (of the
// same length), its CRC left as it was: a part damaged after it was zipped.
inline std::string storedDamaged(std::string bytes, const std::string& name, std::string_view from,
                                 std::string_view to) {
    if (from.size() != to.size()) throw std::runtime_error("damage must keep the length");
    const std::size_t at = bytes.find(from, partData(bytes, name).first);
    if (at == std::string::npos) throw std::runtime_error("no such bytes in " + name);
    return bytes.replace(at, from.size(), to);
}

// The archive with `delta` added to the declared inflated size of part `name`, in its
// local header and its directory entry alike.
inline std::string withDeclaredSize(std::string bytes, const std::string& name, long delta) {
    const auto add = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        v = static_cast<std::uint32_t>(static_cast<long>(v) + delta);
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    add(partData(bytes, name).second + 22);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
         at = bytes.find("PK\x01\x02", at + 4)) {
        const std::size_t length = static_cast<unsigned char>(bytes[at + 28]) |
                                   static_cast<unsigned char>(bytes[at + 29]) << 8;
        if (bytes.compare(at + 46, length, name) == 0) add(at + 24);
    }
    return bytes;
}

} // namespace kliche::testfiles
