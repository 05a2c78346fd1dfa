#pragma once
// Bytes read at random: a whole compound document, or one stream inside it. The
// compound-document reader and the BIFF reader take their bytes through this one
// interface, and read the format's little-endian numbers with the functions below.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kliche::xls {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies `n` bytes from `offset` into `out`; false when they cannot be read.
    virtual bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) = 0;
};

// Bytes held in memory by the caller, who keeps them while the source is used.
class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out) override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::string_view bytes_;
};

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

} // namespace kliche::xls
