#pragma once
// Files for tests: reading and writing whole files, private temporary folders, and zip
// archives assembled part by part.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kliche::testfiles {

std::string readFile(const std::filesystem::path& file);

void writeFile(const std::filesystem::path& file, std::string_view bytes);

// A fresh private folder (mkdtemp in the temporary directory, named after `prefix` so that
// one left behind by a crash says which tests made it), removed with everything in it when
// the object goes.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "kliche-test");
    ~TempDir();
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
std::string zipBytes(const Parts& parts);

} // namespace kliche::testfiles
