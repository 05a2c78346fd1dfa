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

// ---- Names that are no workbook file ------------------------------------------------

// A named pipe that nobody writes to: reading it would wait for ever.
void makeFifo(const std::filesystem::path& at);

// A pipe that stays open and empty, for a child's standard input: reading it would wait
// for ever. Both ends are closed when the object goes.
class IdlePipe {
public:
    explicit IdlePipe(const std::filesystem::path& dir);
    ~IdlePipe();
    IdlePipe(const IdlePipe&) = delete;
    IdlePipe& operator=(const IdlePipe&) = delete;
    int readingEnd() const { return reader_; }

private:
    int reader_ = -1;
    int writer_ = -1;
};

// A symbolic link that points at itself.
void makeSymlinkLoop(const std::filesystem::path& at);

// A path below `dir` longer than the system takes (PATH_MAX), through folders that need
// not exist: the system refuses it before looking any of them up.
std::filesystem::path tooLongPath(const std::filesystem::path& dir);

// A symbolic link to a name longer than one name may be (NAME_MAX), so that following
// it fails as a path too long does.
void makeSymlinkToTooLongName(const std::filesystem::path& at);

// Folders nested below `dir` until the full path is longer than the system takes in one
// name (25 of 200 letters each), made and entered one by one by their relative names.
// `descriptor()` is the deepest one, for a child to start in (ChildSpec::directoryFd);
// the tree is removed when the object goes.
class DeepFolder {
public:
    explicit DeepFolder(const std::filesystem::path& dir);
    ~DeepFolder();
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;
    int descriptor() const { return fd_; }
    // Copies `file` into the deepest folder as `name`.
    void copyIn(const std::filesystem::path& file, const std::string& name) const;

private:
    std::filesystem::path top_;
    int fd_ = -1;
};

// ---- Places where a file cannot be written ------------------------------------------

// A small file system of its own (tmpfs) mounted on the new folder `at` for one test: a
// disk that is full after `kilobytes`, or a read-only one. Only a user who may mount
// (root) gets one, and not on Windows; `mounted()` says whether it was, and a test without
// one skips that case and says so. It is unmounted when the object goes.
class ScratchDisk {
public:
    ScratchDisk(const std::filesystem::path& at, int kilobytes, bool readOnly);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// A device that takes no byte (a twin of /dev/full, made with mknod) at `at`, so that a
// test that fails cannot replace the system's own. False when the user may not make one
// (not root, or Windows).
bool makeFullDevice(const std::filesystem::path& at);

// A descriptor of `file` for a child's standard input or output (not inherited by other
// children on the POSIX systems); -1 when it cannot be opened.
int openForChildInput(const std::filesystem::path& file);
int openForChildOutput(const std::filesystem::path& file);
// The writing end of a pipe whose reader has already gone; -1 when none can be made.
int pipeWithoutReader();
// Whether the tests run as the superuser (always false on Windows).
bool runningAsSuperuser();

// While it lives, writing to a pipe without a reader fails with an error instead of
// ending the process, in this process and in the children it starts (as some launchers
// leave it). Windows has no such signal: nothing to do there.
class BrokenPipeIgnored {
public:
    BrokenPipeIgnored();
    ~BrokenPipeIgnored();
    BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
    BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

private:
    void (*previous_)(int) = nullptr;
};

// The parts of a zip archive as (name, content), in archive order.
using Parts = std::vector<std::pair<std::string, std::string>>;

// The bytes of a zip archive holding `parts`, written by libzip. An OpenDocument
// "mimetype" part is stored uncompressed, as the format wants, and so are the parts
// named in `stored`, whose bytes can then be changed in place (storedDamaged()).
std::string zipBytes(const Parts& parts, const std::vector<std::string>& stored = {});

// Where the data of part `name` starts in zip `bytes` (after its local header), and its
// local header. Throws when there is no such part.
std::pair<std::size_t, std::size_t> partData(const std::string& bytes, const std::string& name);

// The archive with the first `from` inside stored part `name` changed to `to` (of the
// same length), its CRC left as it was: a part damaged after it was zipped.
std::string storedDamaged(std::string bytes, const std::string& name, std::string_view from,
                          std::string_view to);

// The archive with `delta` added to the declared inflated size of part `name`, in its
// local header and its directory entry alike.
std::string withDeclaredSize(std::string bytes, const std::string& name, long delta);

// Gnumeric's Excel 95 copy of the kinds workbook (fixtures/xls/gnumeric_kinds_biff7.xls),
// `bytes`, changed in place inside its compound document: its CODEPAGE record (1252)
// names `codePage`, or becomes a record type no reader knows when `codePage` is negative,
// and the two-byte text "40" of size cell M3 becomes the two bytes `m3`.
std::string excel95Kinds(std::string bytes, int codePage, std::string_view m3);

} // namespace kliche::testfiles
