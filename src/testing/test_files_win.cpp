// The parts of the test files that are the system's own, on Windows. Its file system has
// no named pipes among the files and no folders to enter by a descriptor: the tests that
// need them cannot run there, and the makers say so rather than make something else.

#include "testing/test_files.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <io.h>

namespace kliche::testfiles {

TempDir::TempDir(std::string_view prefix) {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            temp / (std::string(prefix) + "-" + std::to_string(random() % 1000000000));
        std::error_code ec;
        // A new folder only: one that exists belongs to another run.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
        if (ec) throw std::system_error(ec, "cannot make a folder in " + temp.string());
    }
    throw std::runtime_error("no free folder name in " + temp.string());
}

// Windows mounts no file system for a test, and has no device nodes among the files.
ScratchDisk::ScratchDisk(const std::filesystem::path& at, int, bool) : at_(at) {
    std::filesystem::create_directories(at);
}

ScratchDisk::~ScratchDisk() = default;

int openForChildInput(const std::filesystem::path& file) {
    return ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForChildOutput(const std::filesystem::path& file) {
    return ::_wopen(file.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int pipeWithoutReader() {
    int ends[2];
    if (::_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT) != 0) return -1;
    ::_close(ends[0]);
    return ends[1];
}

bool runningAsSuperuser() {
    return false;
}

BrokenPipeIgnored::BrokenPipeIgnored() {}

BrokenPipeIgnored::~BrokenPipeIgnored() {}

bool makeFullDevice(const std::filesystem::path&) {
    return false;
}

void makeFifo(const std::filesystem::path& at) {
    throw std::runtime_error("Windows has no named pipe that a folder holds: " + at.string());
}

// An anonymous pipe: Windows keeps no pipe in a folder.
IdlePipe::IdlePipe(const std::filesystem::path&) {
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT) != 0)
        throw std::runtime_error("cannot make the idle pipe");
    reader_ = ends[0];
    writer_ = ends[1];
}

IdlePipe::~IdlePipe() {
    _close(reader_);
    _close(writer_);
}

DeepFolder::DeepFolder(const std::filesystem::path& dir) : top_(dir / std::string(200, 'd')) {
    throw std::runtime_error("Windows enters no folder by a descriptor: " + dir.string());
}

DeepFolder::~DeepFolder() = default;

void DeepFolder::copyIn(const std::filesystem::path&, const std::string&) const {
    throw std::runtime_error("Windows enters no folder by a descriptor");
}

} // namespace kliche::testfiles
