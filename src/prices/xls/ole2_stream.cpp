#include "prices/xls/ole2_stream.h"

#include "prices/xls/ole2_sectors.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace kliche::xls {

namespace {

using namespace ole2;

// Streams under this size live in the mini stream. The format fixes it at 4,096 bytes; a
// header that says otherwise is no compound document's.
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kMiniSectorSize = 64;

// A stream laid out in units of one size (sectors, or mini sectors), each at its own place
// in what lies under it: unit i of the stream is unit units[i] there.
class ChainedStream : public ByteSource {
public:
    ChainedStream(ByteSource& under, std::uint64_t base, std::size_t unit,
                  std::vector<std::uint32_t> units, std::uint64_t size)
        : under_(under), base_(base), unit_(unit), units_(std::move(units)), size_(size) {}

    std::uint64_t size() const override { return size_; }

    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override {
        if (offset > size_ || n > size_ - offset) return false;
        while (n > 0) {
            const std::uint64_t index = offset / unit_;
            const std::size_t within = static_cast<std::size_t>(offset % unit_);
            const std::size_t take = std::min(n, unit_ - within);
            if (!under_.read(base_ + std::uint64_t{units_[index]} * unit_ + within, take, out))
                return false;
            offset += take;
            out += take;
            n -= take;
        }
        return true;
    }

private:
    ByteSource& under_;
    std::uint64_t base_;
    std::size_t unit_;
    std::vector<std::uint32_t> units_;
    std::uint64_t size_;
};

// The units of a chain of `size` bytes from `first`, each `unit` bytes long, linked by
// `next`. `room` is how many bytes lie under the units: each unit must hold the bytes the
// stream takes from it there, a partial last unit included. A chain that ends before the
// stream does, or comes back to a unit it passed, is broken; one that goes on past the
// stream's end is read as far as the stream goes.
std::vector<std::uint32_t> chainOf(std::uint32_t first, std::uint64_t size, std::size_t unit,
                                   std::uint64_t base, std::uint64_t room,
                                   const std::function<std::uint32_t(std::uint32_t)>& next,
                                   const std::string& file) {
    std::vector<std::uint32_t> units;
    if (size == 0) return units;
    const std::uint64_t needed = (size + unit - 1) / unit;
    // Units that begin inside what lies under them; no chain can be longer.
    const std::uint64_t available = room > base ? (room - base + unit - 1) / unit : 0;
    if (needed > available) broken(file);
    units.reserve(static_cast<std::size_t>(needed));
    std::vector<bool> seen(static_cast<std::size_t>(available), false);
    std::uint32_t current = first;
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (i > 0) current = next(units.back());
        if (current > kMaxRegularSector || current >= available || seen[current]) broken(file);
        const std::uint64_t taken = std::min<std::uint64_t>(unit, size - i * unit);
        if (base + std::uint64_t{current} * unit + taken > room) broken(file);
        seen[current] = true;
        units.push_back(current);
    }
    return units;
}

// The mini FAT: a chain of regular sectors, its length in the header, read on demand.
class MiniFat {
public:
    MiniFat(Sectors& sectors, ByteSource& document, const std::uint8_t* header,
            const std::string& file)
        : sectors_(sectors), file_(file) {
        const std::uint32_t count = le32(header + 0x40);
        if (count > sectors.count()) broken(file);
        chain_ = chainOf(
            le32(header + 0x3C), std::uint64_t{count} * sectors.size(), sectors.size(),
            sectors.size(), document.size(), [&](std::uint32_t s) { return sectors.next(s); },
            file);
        buffer_.resize(sectors.size());
    }

    std::uint32_t next(std::uint32_t miniSector) {
        const std::size_t perSector = sectors_.size() / 4;
        const std::size_t index = miniSector / perSector;
        if (index >= chain_.size()) broken(file_);
        if (index != cached_) {
            sectors_.read(chain_[index], buffer_.data());
            cached_ = index;
        }
        return le32(buffer_.data() + 4 * (miniSector % perSector));
    }

private:
    Sectors& sectors_;
    const std::string& file_;
    std::vector<std::uint32_t> chain_;
    std::vector<std::uint8_t> buffer_;
    std::size_t cached_ = static_cast<std::size_t>(-1);
};

// A stream in the mini stream, which it keeps with it.
class MiniStream : public ByteSource {
public:
    MiniStream(std::unique_ptr<ChainedStream> mini, std::vector<std::uint32_t> units,
               std::uint64_t size)
        : mini_(std::move(mini)), stream_(*mini_, 0, kMiniSectorSize, std::move(units), size) {}
    std::uint64_t size() const override { return stream_.size(); }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override {
        return stream_.read(offset, n, out);
    }

private:
    std::unique_ptr<ChainedStream> mini_;
    ChainedStream stream_;
};

} // namespace

std::unique_ptr<ByteSource> openOle2Stream(ByteSource& document, const Ole2Contents& contents,
                                           const Ole2StreamEntry& entry, const std::string& file) {
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!document.read(0, header.size(), header.data())) broken(file);
    if (le32(header.data() + 0x38) != kMiniStreamCutoff) broken(file);
    Sectors sectors(document, file, header.data());
    const auto next = [&](std::uint32_t s) { return sectors.next(s); };
    const std::size_t size = sectors.size();
    if (entry.size >= kMiniStreamCutoff)
        return std::make_unique<ChainedStream>(
            document, size, size,
            chainOf(entry.start, entry.size, size, size, document.size(), next, file), entry.size);

    const Ole2StreamEntry& root = contents.miniStream;
    auto mini = std::make_unique<ChainedStream>(
        document, size, size,
        chainOf(root.start, root.size, size, size, document.size(), next, file), root.size);
    std::vector<std::uint32_t> units;
    if (entry.size > 0) {
        MiniFat miniFat(sectors, document, header.data(), file);
        units = chainOf(
            entry.start, entry.size, kMiniSectorSize, 0, root.size,
            [&](std::uint32_t m) { return miniFat.next(m); }, file);
    }
    return std::make_unique<MiniStream>(std::move(mini), std::move(units), entry.size);
}

} // namespace kliche::xls
