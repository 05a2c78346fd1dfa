#pragma once
// The sectors of an OLE2 compound document and the allocation table (FAT) that chains
// them, shared by the directory check and the stream reader. Everything is read on
// demand and every sector number is checked against the file before it is used.

#include "prices/xls/byte_source.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kliche::xls::ole2 {

// Sector numbers with a meaning of their own (the compound document format).
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kHeaderFatSectors = 109; // the DIFAT's first part, in the header
inline constexpr std::size_t kEntrySize = 128;

// "Книга цен FILE повреждена: неверная структура составного документа OLE2."
[[noreturn]] void broken(const std::string& file);

class Sectors {
public:
    // `header` is the document's first 512 bytes.
    Sectors(ByteSource& source, const std::string& file, const std::uint8_t* header);

    std::size_t size() const { return size_; }
    // Whole sectors in the file: sector n starts at (n + 1) · size.
    std::uint32_t count() const { return count_; }

    // Sector `sector` whole into `out` (size() bytes), or `n` bytes of it from `offset`.
    void read(std::uint32_t sector, std::uint8_t* out);
    void readPart(std::uint32_t sector, std::size_t offset, std::size_t n, std::uint8_t* out);

    // The FAT entry of `sector`: the next sector of its chain.
    std::uint32_t next(std::uint32_t sector);

private:
    std::uint32_t fatSectorAt(std::uint32_t index);

    ByteSource& source_;
    const std::string& file_;
    std::size_t size_ = 512;
    std::uint32_t perSector_ = 128;
    std::uint32_t count_ = 0;
    std::uint32_t fatSectors_ = 0;
    std::uint32_t firstDifat_ = kEndOfChain;
    std::uint32_t difatSectors_ = 0;
    std::array<std::uint32_t, kHeaderFatSectors> headerFat_{};
    std::vector<std::vector<std::uint8_t>> difatChain_;
    std::vector<std::uint8_t> cachedFat_;
    std::uint32_t cachedFatSector_ = kNoStream;
};

} // namespace kliche::xls::ole2
