#include "prices/xls/ole2_sectors.h"

#include "prices/workbook_errors.h"

#include <algorithm>

namespace kliche::xls::ole2 {

void broken(const std::string& file) {
    workbook::damaged(file, "неверная структура составного документа OLE2");
}

Sectors::Sectors(ByteSource& source, const std::string& file, const std::uint8_t* header)
    : source_(source), file_(file) {
    const unsigned shift = le16(header + 0x1E);
    // 512-byte sectors (version 3) or 4,096-byte ones (version 4); nothing else exists.
    if (shift != 9 && shift != 12) broken(file);
    size_ = std::size_t{1} << shift;
    perSector_ = static_cast<std::uint32_t>(size_ / 4);
    const std::uint64_t whole = source.size() / size_;
    count_ = whole > 1 ? static_cast<std::uint32_t>(
                             std::min<std::uint64_t>(whole - 1, kMaxRegularSector + 1ull))
                       : 0;
    fatSectors_ = le32(header + 0x2C);
    if (fatSectors_ > count_) broken(file);
    firstDifat_ = le32(header + 0x44);
    difatSectors_ = le32(header + 0x48);
    for (std::size_t i = 0; i < kHeaderFatSectors; ++i)
        headerFat_[i] = le32(header + 0x4C + 4 * i);
}

void Sectors::read(std::uint32_t sector, std::uint8_t* out) {
    readPart(sector, 0, size_, out);
}

void Sectors::readPart(std::uint32_t sector, std::size_t offset, std::size_t n, std::uint8_t* out) {
    if (sector >= count_ || offset > size_ || n > size_ - offset ||
        !source_.read((static_cast<std::uint64_t>(sector) + 1) * size_ + offset, n, out))
        broken(file_);
}

std::uint32_t Sectors::next(std::uint32_t sector) {
    const std::uint32_t fatSector = fatSectorAt(sector / perSector_);
    // Nothing is cached before the first read, whatever sector number the FAT names.
    if (cachedFat_.empty() || fatSector != cachedFatSector_) {
        cachedFat_.resize(size_);
        read(fatSector, cachedFat_.data());
        cachedFatSector_ = fatSector;
    }
    return le32(cachedFat_.data() + 4 * (sector % perSector_));
}

// Where the index-th sector of the FAT lies: in the header's list for the first 109, then
// in the DIFAT sectors, whose chain is followed only as far as the index needs.
std::uint32_t Sectors::fatSectorAt(std::uint32_t index) {
    if (index >= fatSectors_) broken(file_);
    if (index < kHeaderFatSectors) return headerFat_[index];
    const std::uint32_t perDifat = perSector_ - 1; // the last entry links the next one
    const std::uint32_t difat = (index - kHeaderFatSectors) / perDifat;
    if (difat >= difatSectors_) broken(file_);
    while (difatChain_.size() <= difat) {
        const std::uint32_t sector =
            difatChain_.empty() ? firstDifat_ : le32(difatChain_.back().data() + 4 * perDifat);
        // A chain longer than the file has sectors runs in a circle.
        if (difatChain_.size() >= count_) broken(file_);
        difatChain_.emplace_back(size_);
        read(sector, difatChain_.back().data());
    }
    return le32(difatChain_[difat].data() + 4 * ((index - kHeaderFatSectors) % perDifat));
}

} // namespace kliche::xls::ole2
