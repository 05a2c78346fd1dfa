#include "prices/xls/ole2_directory.h"

#include "prices/price_loader.h"

#include <array>
#include <cstring>
#include <vector>

namespace kliche::xls {

namespace {

// Sector numbers with a meaning of their own (the compound document format).
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kHeaderFatSectors = 109; // the DIFAT's first part, in the header
constexpr std::size_t kEntrySize = 128;

enum EntryType : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

[[noreturn]] void damaged(const std::string& file, const std::string& detail) {
    throw PriceError("Книга цен " + file + " повреждена: " + detail + ".");
}
[[noreturn]] void broken(const std::string& file) {
    damaged(file, "неверная структура составного документа OLE2");
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The sectors of the file and the FAT entries that chain them, read on demand.
class Sectors {
public:
    Sectors(Ole2Source& source, const std::string& file, const std::uint8_t* header)
        : source_(source), file_(file) {
        const unsigned shift = le16(header + 0x1E);
        // 512-byte sectors (version 3) or 4,096-byte ones (version 4); nothing else exists.
        if (shift != 9 && shift != 12) broken(file);
        size_ = std::size_t{1} << shift;
        perSector_ = static_cast<std::uint32_t>(size_ / 4);
        // Sector n starts at (n + 1) · size; only whole sectors count.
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

    std::size_t size() const { return size_; }
    std::uint32_t count() const { return count_; }

    void read(std::uint32_t sector, std::uint8_t* out) {
        if (sector >= count_ ||
            !source_.read((static_cast<std::uint64_t>(sector) + 1) * size_, size_, out))
            broken(file_);
    }

    void readPart(std::uint32_t sector, std::size_t offset,
                  std::array<std::uint8_t, kEntrySize>& out) {
        if (sector >= count_ ||
            !source_.read((static_cast<std::uint64_t>(sector) + 1) * size_ + offset, out.size(),
                          out.data()))
            broken(file_);
    }

    // The FAT entry of `sector`: the next sector of its chain.
    std::uint32_t next(std::uint32_t sector) {
        const std::uint32_t fatSector = fatSectorAt(sector / perSector_);
        // Nothing is cached before the first read, whatever sector number the FAT names.
        if (cachedFat_.empty() || fatSector != cachedFatSector_) {
            cachedFat_.resize(size_);
            read(fatSector, cachedFat_.data());
            cachedFatSector_ = fatSector;
        }
        return le32(cachedFat_.data() + 4 * (sector % perSector_));
    }

private:
    // Where the index-th sector of the FAT lies: in the header's list for the first 109, then
    // in the DIFAT sectors, whose chain is followed only as far as the index needs.
    std::uint32_t fatSectorAt(std::uint32_t index) {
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

    Ole2Source& source_;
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

// The sectors of the directory, along its FAT chain. A chain that comes back to one of its
// own sectors is cut there, as the library cuts it, so every sector is taken once at most.
// Only the FAT is read here; an entry is read when the walk reaches it.
std::vector<std::uint32_t> directorySectors(Sectors& sectors, std::uint32_t first,
                                            const std::string& file) {
    std::vector<std::uint32_t> chain;
    const std::size_t slotsPerSector = sectors.size() / kEntrySize;
    std::vector<bool> inChain(sectors.count(), false);
    for (std::uint32_t sector = first; sector != kEndOfChain; sector = sectors.next(sector)) {
        if (sector >= sectors.count()) broken(file);
        if (inChain[sector]) break;
        inChain[sector] = true;
        if ((chain.size() + 1) * slotsPerSector > kMaxDirectorySlots)
            damaged(file, "оглавление составного документа OLE2 длиннее " +
                              std::to_string(kMaxDirectorySlots) + " записей");
        chain.push_back(sector);
    }
    if (chain.empty()) broken(file);
    return chain;
}

bool named(const std::uint8_t* entry, std::string_view name) {
    // The name is UTF-16 with its terminator counted in bytes; names compare without case.
    if (le16(entry + 0x40) != 2 * (name.size() + 1)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::uint16_t c = le16(entry + 2 * i);
        const auto lower = [](unsigned u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; };
        if (lower(c) != lower(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

} // namespace

bool MemoryOle2Source::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    std::memcpy(out, bytes_.data() + offset, n);
    return true;
}

FileOle2Source::FileOle2Source(std::FILE* file) : file_(file) {
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long end = std::ftell(file_);
        if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
}

bool FileOle2Source::read(std::uint64_t offset, std::size_t n, std::uint8_t* out) {
    if (offset > size_ || n > size_ - offset) return false;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file_) == n;
}

Ole2Contents checkOle2Directory(Ole2Source& source, const std::string& file) {
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!source.read(0, header.size(), header.data())) broken(file);
    Sectors sectors(source, file, header.data());
    const std::vector<std::uint32_t> directory =
        directorySectors(sectors, le32(header.data() + 0x30), file);
    const std::size_t slotsPerSector = sectors.size() / kEntrySize;
    const auto slots = static_cast<std::uint32_t>(directory.size() * slotsPerSector);
    const bool version4 = sectors.size() == 4096;

    // The walk the library makes, with a stack of its own: from the root, along each
    // entry's left and right siblings and down into a storage's children.
    struct Step {
        std::uint32_t entry;
        std::uint32_t depth;
        bool inRoot; // a direct child of the root
    };
    std::vector<Step> pending{{0, 1, false}};
    std::vector<bool> seen(slots, false);
    std::uint32_t used = 0;
    Ole2Contents contents;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        // A link past the directory, as where its chain was cut short, leads nowhere; the
        // library takes nothing from it either.
        if (step.entry >= slots) continue;
        if (seen[step.entry])
            damaged(file, "записи оглавления составного документа OLE2 ссылаются друг на друга "
                          "по кругу");
        seen[step.entry] = true;
        if (step.depth > kMaxDirectoryDepth)
            damaged(file, "записи оглавления составного документа OLE2 вложены глубже " +
                              std::to_string(kMaxDirectoryDepth) + " уровней");
        std::array<std::uint8_t, kEntrySize> bytes{};
        sectors.readPart(directory[step.entry / slotsPerSector],
                         (step.entry % slotsPerSector) * kEntrySize, bytes);
        const std::uint8_t* entry = bytes.data();
        const std::uint8_t type = entry[0x42];
        if (step.entry == 0 && type != kRoot) broken(file);
        // The library stops at an entry of no known type and takes nothing linked from it.
        if (type != kStorage && type != kStream && type != kRoot) continue;
        if (++used > kMaxDirectoryEntries)
            damaged(file, "в оглавлении составного документа OLE2 больше " +
                              std::to_string(kMaxDirectoryEntries) + " записей");
        if (type != kStorage) {
            // Version 3 keeps only the low half of the size; its high half may hold anything.
            const std::uint64_t size =
                le32(entry + 0x78) |
                (version4 ? static_cast<std::uint64_t>(le32(entry + 0x7C)) << 32 : 0);
            if (size > source.size())
                damaged(file, "поток составного документа OLE2 объявлен длиной " +
                                  std::to_string(size) + " байт, больше самого файла");
        }
        if (step.inRoot && type == kStream && named(entry, "EncryptedPackage"))
            contents.encryptedPackage = true;
        for (const std::uint32_t sibling : {le32(entry + 0x44), le32(entry + 0x48)})
            if (sibling != kNoStream) pending.push_back({sibling, step.depth + 1, step.inRoot});
        const std::uint32_t child = le32(entry + 0x4C);
        if (type != kStream && child != kNoStream)
            pending.push_back({child, step.depth + 1, type == kRoot});
    }
    return contents;
}

} // namespace kliche::xls
