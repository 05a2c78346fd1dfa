#pragma once
// The directory of an OLE2 compound document, checked by hand before any library parses it.
// libgsf reads the directory by recursing over the red-black tree of each storage's entries
// and inserts every entry into a sorted list, so a directory built to be deep or long costs
// it stack without bound and time beyond linear. The check here walks the header, the FAT
// chain of the directory and the directory entries with bounded loops and fixed memory per
// entry, refuses what the library cannot safely take, and tells from the structure alone
// whether the document is a password-protected OOXML package.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kliche::xls {

// Random access to the bytes of a whole compound document.
class Ole2Source {
public:
    virtual ~Ole2Source() = default;
    virtual std::uint64_t size() const = 0;
    // Copies `n` bytes from `offset` into `out`; false when they cannot be read.
    virtual bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) = 0;
};

class MemoryOle2Source : public Ole2Source {
public:
    explicit MemoryOle2Source(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override;

private:
    std::string_view bytes_;
};

// An open file; its size is taken once, when the source is made.
class FileOle2Source : public Ole2Source {
public:
    explicit FileOle2Source(std::FILE* file);
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override;

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
};

// Entries of the directory in use, the root included. A workbook has a handful (the
// workbook stream, two property streams, perhaps a macro storage); the bound keeps the
// library's sorted insertion of each storage's entries, quadratic in their number, short.
inline constexpr std::uint32_t kMaxDirectoryEntries = 4096;
// Entry slots the directory's sector chain may hold, used or free, read before the tree is
// walked: 8 MB of directory at most.
inline constexpr std::uint32_t kMaxDirectorySlots = 16 * kMaxDirectoryEntries;
// How deep the library recurses: one level per link followed from the root, through the
// siblings of a storage (left and right) and down into a storage (child). The siblings of
// a storage form a red-black tree, and a red-black tree of n nodes is at most
// 2·log2(n + 1) deep: 24 for the 4,096 entries allowed. Five storages nested inside each
// other, each as full as allowed, still stay under this bound; a real workbook nests two or
// three. A chain of siblings is no red-black tree and is refused once it is longer; the
// library's stack stays a few tens of kilobytes at most.
inline constexpr std::uint32_t kMaxDirectoryDepth = 128;

// What the directory says about the document.
struct Ole2Contents {
    // The root holds a stream "EncryptedPackage": an OOXML package encrypted with a password
    // and wrapped in a compound document.
    bool encryptedPackage = false;
};

// Checks the header, the directory's FAT chain (and the DIFAT as far as it is needed to
// follow that chain; a chain that loops is cut where it closes) and every directory entry reachable
// from the root. Throws PriceError naming `file` ("Книга цен FILE повреждена: …") when the document
// is damaged or goes past the bounds above.
Ole2Contents checkOle2Directory(Ole2Source& source, const std::string& file);

} // namespace kliche::xls
