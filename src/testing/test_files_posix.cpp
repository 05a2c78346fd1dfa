// The parts of the test files that are the system's own: private folders, named pipes,
// and folders deeper than one path can name, on POSIX systems.

#include "testing/test_files.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kliche::testfiles {

TempDir::TempDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp() replaces the six X's inside `pattern` itself, which therefore holds the real
    // folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

ScratchDisk::ScratchDisk(const std::filesystem::path& at, int kilobytes, bool readOnly) : at_(at) {
    std::filesystem::create_directories(at);
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    // A refused mount is no error here: the plain folder remains and mounted() tells the caller.
    mounted_ =
        ::mount("kliche-test", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
}

ScratchDisk::~ScratchDisk() {
    // MNT_DETACH takes the disk out of the tree at once, even while a file on it is still open; a
    // plain unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

int openForChildInput(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

int openForChildOutput(const std::filesystem::path& file) {
    // Without O_CREAT the file must already exist, and without O_TRUNC its old content stays until
    // written over.
    return ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
}

int pipeWithoutReader() {
    int ends[2];
    // Close-on-exec keeps both ends out of children that are not handed one on purpose.
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    ::close(ends[0]);
    return ends[1];
}

bool runningAsSuperuser() {
    return ::geteuid() == 0;
}

// An ignored signal stays ignored across exec, which is how started children come to share the
// setting. The handler saved here is put back by the destructor, so nested objects must end in
// reverse order.
BrokenPipeIgnored::BrokenPipeIgnored() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}

BrokenPipeIgnored::~BrokenPipeIgnored() {
    std::signal(SIGPIPE, previous_);
}

bool makeFullDevice(const std::filesystem::path& at) {
    return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

void makeFifo(const std::filesystem::path& at) {
    if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

// A named pipe held open for writing, so that opening it for reading finds a writer and
// the reader gets a pipe that stays empty.
IdlePipe::IdlePipe(const std::filesystem::path& dir) {
    const std::filesystem::path pipe = dir / "idle";
    makeFifo(pipe);
    // Opening a pipe for writing alone would wait for a reader. Linux opens it for both at once,
    // and the read-only open below then finds a writer and returns too.
    writer_ = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    if (writer_ < 0) throw std::runtime_error("cannot open the idle pipe for writing");
    reader_ = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    // The destructor does not run when a constructor throws, so the writing end has to be closed
    // here.
    if (reader_ < 0) {
        ::close(writer_);
        throw std::runtime_error("cannot open the idle pipe for reading");
    }
}

IdlePipe::~IdlePipe() {
    ::close(reader_);
    ::close(writer_);
}

DeepFolder::DeepFolder(const std::filesystem::path& dir) : top_(dir / std::string(200, 'd')) {
    const std::string name(200, 'd');
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // 25 levels of 201 characters add 5025 to the path, past a PATH_MAX of 4096. Each call names
    // just one folder relative to the last descriptor, so no single name is too long.
    for (int i = 0; i < 25 && fd_ >= 0; ++i) {
        if (::mkdirat(fd_, name.c_str(), 0700) != 0) throw std::runtime_error("mkdirat failed");
        const int next = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd_);
        // A failed openat() stores -1, which ends the loop and is reported by the check after it.
        fd_ = next;
    }
    if (fd_ < 0) throw std::runtime_error("cannot enter the deep folder");
}

DeepFolder::~DeepFolder() {
    ::close(fd_);
    // Deeper than std::filesystem::remove_all can name; rm walks it by relative names.
    const std::string command = "rm -rf '" + top_.string() + "'";
    [[maybe_unused]] const int status = std::system(command.c_str());
}

void DeepFolder::copyIn(const std::filesystem::path& file, const std::string& name) const {
    const std::string bytes = readFile(file);
    const int out = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write into the deep folder");
    // A short write counts as a failure too. The result is kept so that the descriptor is closed
    // before the throw.
    const bool written =
        ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(out);
    if (!written) throw std::runtime_error("cannot write into the deep folder");
}

} // namespace kliche::testfiles
