#pragma once
// The zip container of .xlsx/.xlsm and .ods workbooks: finding a part by name and
// inflating it within bounds. The file comes from outside, so its directory is read
// twice, by the zip library and by this file, and must give one reading: every part's
// local header carries the part's own name, and no two parts share a name (ignoring
// case) or a byte of the archive. A part is refused up front when its declared size, its
// compression ratio or what the workbook has inflated with it is out of bounds, and a
// part read from is inflated to its end, where its length must be the declared one (and,
// stored, the length of its data) and its CRC must match. Nothing outside this file sees
// the zip library.

#include "prices/workbook_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kliche::workbook {

// Bounds on what one part may inflate to. Parts that are streamed (a sheet, the shared
// strings, the ods content with every table in it) are never held whole, so their bound
// is only a last guard: the ratio check below stops a bomb long before it. The other
// parts are read whole and are small by nature.
inline constexpr std::uint64_t kStreamedPartLimit = 2ull << 30;
inline constexpr std::uint64_t kSmallPartLimit = 16ull << 20;
// A part above this size that inflates more than kMaxRatio times is a bomb, not a sheet.
inline constexpr std::uint64_t kRatioCheckFrom = 4ull << 20;
inline constexpr std::uint64_t kMaxRatio = 500;
// What the parts read from one workbook may inflate to together. Every part read is
// inflated to its end (for its CRC) whatever the reader needed of it, so this bounds the
// time a workbook takes: the slowest bytes to inflate (random letters, no repeats to
// copy) cost some 5 ms a megabyte of CPU on a busy machine, so 384 MB stay under 2 s.
// A price sheet with its shared strings is a few megabytes; the largest honest content
// the reader is known to meet, a customer list of 250,000 rows kept before the prices in
// the same .ods, inflates to some 280 MB.
inline constexpr std::uint64_t kWorkbookInflateLimit = 384ull << 20;

class ZipArchive {
public:
    // Opens a zip file already open for reading (openWorkbookFile()), or one held in
    // memory (`bytes` must outlive the archive). `displayName` names the workbook in
    // messages. Throws PriceError when there is no readable zip: a file that does not look
    // like a zip at all is "not a workbook", one that does is damaged.
    static ZipArchive openFile(FilePtr file, std::string displayName);
    static ZipArchive openMemory(std::string_view bytes, std::string displayName);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) = delete;

    const std::string& name() const { return name_; }
    std::uint64_t entryCount() const;

    // A part found by name; names are compared without regard to case, as the package
    // formats want.
    struct Entry {
        std::string name;
        std::uint64_t position = 0; // where its record sits in the archive's directory
        std::uint64_t number = 0;   // its ordinal in the directory
        std::uint64_t size = 0;     // declared inflated size
        std::uint64_t packed = 0;   // declared compressed size
        std::uint32_t crc = 0;      // declared CRC of the inflated bytes
        std::uint64_t data = 0;     // where its data starts in the file
        // The library takes a zip64 placeholder 0xFFFFFFFF for a size or offset (Debian's
        // minizip does, on 64-bit systems) and would read past the part or from the
        // wrong place: such a part is inflated by PartReader itself.
        bool beyondLibrary = false;
    };
    std::optional<Entry> find(std::string_view part) const;

    // Reads a part whole (at most `limit` bytes, else fails).
    std::string readWhole(const Entry& entry, std::uint64_t limit);

    // One part being inflated; only one at a time per archive.
    class PartReader {
    public:
        PartReader(ZipArchive& archive, const Entry& entry, std::uint64_t limit);
        ~PartReader();
        PartReader(const PartReader&) = delete;
        PartReader& operator=(const PartReader&) = delete;
        // The next bytes into buf; 0 at the end of the part, once its length and CRC
        // are checked.
        std::size_t read(char* buf, std::size_t size);
        // Inflates what is left of the part without handing it out, so that its length
        // and CRC are checked however early the reader stopped: a damaged byte after
        // the price cells may as well sit before them.
        void finish();

    private:
        void end();

        struct OwnInflate; // for Entry::beyondLibrary
        ZipArchive& archive_;
        std::string part_;
        std::uint64_t size_;
        std::uint64_t packed_;
        std::uint64_t total_ = 0;
        std::uint32_t crc_ = 0; // declared
        bool stored_ = false;
        bool open_ = false;
        std::unique_ptr<OwnInflate> own_;
    };

private:
    struct Source;
    static ZipArchive open(std::unique_ptr<Source> source, std::string displayName);
    ZipArchive(void* handle, std::unique_ptr<Source> source, std::string name);

    void* zip_ = nullptr; // the library's handle
    std::unique_ptr<Source> source_;
    std::string name_;
    // The parts by name folded to lower case; every name is there once.
    std::map<std::string, Entry> index_;
    std::uint64_t entries_ = 0;
    // The declared sizes of the parts opened so far, against kWorkbookInflateLimit.
    std::uint64_t inflated_ = 0;
};

} // namespace kliche::workbook
