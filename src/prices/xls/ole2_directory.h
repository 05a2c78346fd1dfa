#pragma once
// The directory of an OLE2 compound document, checked by hand before any stream is read.
// The check walks the header, the FAT chain of the directory and the directory entries
// with bounded loops and fixed memory per entry, refuses a directory no writer makes (too
// long, too deep, linked in a circle, two entries of one name in one storage), tells from
// the structure alone whether the document is a password-protected OOXML package, and
// finds the workbook stream.

#include "prices/xls/byte_source.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kliche::xls {

// Entries of the directory in use, the root included. A workbook has a handful (the
// workbook stream, two property streams, perhaps a macro storage).
inline constexpr std::uint32_t kMaxDirectoryEntries = 4096;
// Entry slots the directory's sector chain may hold, used or free, read before the tree is
// walked: 8 MB of directory at most.
inline constexpr std::uint32_t kMaxDirectorySlots = 16 * kMaxDirectoryEntries;
// How deep the entries link: one level per link followed from the root, through the
// siblings of a storage (left and right) and down into a storage (child). The siblings of
// a storage form a red-black tree, and a red-black tree of n nodes is at most
// 2·log2(n + 1) deep: 24 for the 4,096 entries allowed. Five storages nested inside each
// other, each as full as allowed, still stay under this bound; a real workbook nests two or
// three. A chain of siblings is no red-black tree and is refused once it is longer.
inline constexpr std::uint32_t kMaxDirectoryDepth = 128;

// A stream (or storage) of the directory: where its chain starts and how long it says it is.
struct Ole2StreamEntry {
    std::uint32_t start = 0;
    std::uint64_t size = 0;
    bool storage = false;
};

// What the directory says about the document.
struct Ole2Contents {
    // The root holds a stream "EncryptedPackage": an OOXML package encrypted with a password
    // and wrapped in a compound document.
    bool encryptedPackage = false;
    // The workbook stream of the root: "Workbook" (Excel 97 and later), else "Book" (Excel 5
    // and 95); names compare without regard to case.
    std::optional<Ole2StreamEntry> workbook;
    // The root's own stream: the mini stream, which holds the streams under 4,096 bytes.
    Ole2StreamEntry miniStream;
};

// Checks the header, the directory's FAT chain (and the DIFAT as far as it is needed to
// follow that chain; a chain that loops is cut where it closes) and every directory entry
// reachable from the root. Throws PriceError naming `file` ("Книга цен FILE повреждена: …")
// when the document is damaged or goes past the bounds above.
Ole2Contents checkOle2Directory(ByteSource& source, const std::string& file);

} // namespace kliche::xls
