#pragma once
// A small writer of OLE2 compound documents for tests and fuzz seeds. It lays out exactly
// the directory it is given, links and all, so that a test can build what no office program
// writes: sibling trees as deep as a chain, storages nested without end, links that run in
// a circle. Streams under 4,096 bytes go into the mini stream, as the format wants; the
// FAT's first 109 sectors are listed in the header, any more in DIFAT sectors after the FAT
// (past some 7 MB of 512-byte sectors).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kliche::testfiles {

inline constexpr std::uint32_t kOle2NoStream = 0xFFFFFFFF;
inline constexpr std::uint32_t kOle2EndOfChain = 0xFFFFFFFE;

struct Ole2Entry {
    enum Type : std::uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };
    std::string name; // ASCII, stored as UTF-16
    Type type = Stream;
    std::string data;
    std::uint32_t left = kOle2NoStream, right = kOle2NoStream, child = kOle2NoStream;
};

// A written document and where its parts lie, for tests that damage it afterwards.
struct Ole2File {
    std::string bytes;
    std::size_t sectorSize = 512;
    std::uint32_t firstDirectorySector = 0;
    std::uint32_t firstFatSector = 0; // the FAT's sectors follow each other
    std::uint32_t fatSectors = 0;
    std::uint32_t firstDifatSector = kOle2EndOfChain;   // and the DIFAT's, after them
    std::uint32_t miniStreamSector = kOle2EndOfChain;   // the root's stream, sectors in a row
    std::uint32_t firstMiniFatSector = kOle2EndOfChain; // sectors in a row too

    std::size_t sectorOffset(std::uint32_t sector) const { return (sector + 1) * sectorSize; }
    // The directory's sectors follow each other too.
    std::size_t entryOffset(std::uint32_t entry) const {
        return sectorOffset(firstDirectorySector) + entry * std::size_t{128};
    }
    std::size_t fatEntryOffset(std::uint32_t sector) const {
        return sectorOffset(firstFatSector) + sector * std::size_t{4};
    }
    std::size_t miniSectorOffset(std::uint32_t miniSector) const {
        return sectorOffset(miniStreamSector) + miniSector * std::size_t{64};
    }
    std::size_t miniFatEntryOffset(std::uint32_t miniSector) const {
        return sectorOffset(firstMiniFatSector) + miniSector * std::size_t{4};
    }
    std::uint32_t get32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    }
};

namespace ole2detail {

inline void put16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// Chains of `unit`-byte sectors and the allocation table that links them.
struct Chains {
    std::size_t unit;
    std::string content;
    std::vector<std::uint32_t> table;
    std::uint32_t add(const std::string& data) {
        if (data.empty()) return kOle2EndOfChain;
        const auto first = static_cast<std::uint32_t>(table.size());
        const std::size_t count = (data.size() + unit - 1) / unit;
        for (std::size_t i = 0; i < count; ++i)
            table.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1
                                          : kOle2EndOfChain);
        content += data;
        content.resize(table.size() * unit, '\0');
        return first;
    }
};

} // namespace ole2detail

// The document holding `entries`; entries[0] must be the root. `sectorShift` 9 gives a
// version 3 document (512-byte sectors), 12 a version 4 one.
inline Ole2File writeOle2(std::vector<Ole2Entry> entries, unsigned sectorShift = 9) {
    using namespace ole2detail;
    const std::size_t ss = std::size_t{1} << sectorShift;
    constexpr std::size_t kMiniCutoff = 4096, kMini = 64;
    Chains big{ss, {}, {}}, mini{kMini, {}, {}};
    std::vector<std::uint32_t> start(entries.size(), kOle2EndOfChain);
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].type == Ole2Entry::Stream)
            start[i] = entries[i].data.size() < kMiniCutoff ? mini.add(entries[i].data)
                                                            : big.add(entries[i].data);
    const std::uint32_t miniStream = big.add(mini.content);
    std::string miniFat(mini.table.size() * 4, '\0');
    for (std::size_t i = 0; i < mini.table.size(); ++i)
        put32(miniFat, 4 * i, mini.table[i]);
    const std::uint32_t miniFatStart = big.add(miniFat);
    const std::size_t miniFatSectors = (miniFat.size() + ss - 1) / ss;

    std::string directory((entries.size() + ss / 128 - 1) / (ss / 128) * ss, '\0');
    for (std::size_t i = 0; i < directory.size() / 128; ++i) {
        const std::size_t at = 128 * i;
        for (const std::size_t link : {0x44, 0x48, 0x4C})
            put32(directory, at + link, kOle2NoStream);
        if (i >= entries.size()) continue;
        const Ole2Entry& e = entries[i];
        if (e.name.size() > 31) throw std::invalid_argument("OLE2 names have 31 characters");
        for (std::size_t k = 0; k < e.name.size(); ++k)
            put16(directory, at + 2 * k, static_cast<unsigned char>(e.name[k]));
        put16(directory, at + 0x40, e.name.empty() ? 0 : 2 * (e.name.size() + 1));
        directory[at + 0x42] = static_cast<char>(e.type);
        directory[at + 0x43] = 1; // black
        put32(directory, at + 0x44, e.left);
        put32(directory, at + 0x48, e.right);
        put32(directory, at + 0x4C, e.child);
        const bool root = e.type == Ole2Entry::Root;
        put32(directory, at + 0x74, root ? miniStream : start[i]);
        put32(directory, at + 0x78,
              static_cast<std::uint32_t>(root ? mini.content.size() : e.data.size()));
    }
    Ole2File file;
    file.sectorSize = ss;
    file.firstDirectorySector = big.add(directory);

    file.miniStreamSector = mini.content.empty() ? kOle2EndOfChain : miniStream;
    file.firstMiniFatSector = miniFatStart;

    // The FAT covers every sector, its own and the DIFAT's included. A DIFAT sector lists
    // the FAT sectors past the header's 109 and links the next DIFAT sector in its last entry.
    const std::size_t perFat = ss / 4;
    std::size_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + perFat - 2) / (perFat - 1) : 0;
        if (fatSectors * perFat >= big.table.size() + fatSectors + difatSectors) break;
        ++fatSectors;
    }
    file.firstFatSector = static_cast<std::uint32_t>(big.table.size());
    file.fatSectors = static_cast<std::uint32_t>(fatSectors);
    for (std::size_t i = 0; i < fatSectors; ++i)
        big.table.push_back(0xFFFFFFFD);
    const auto firstDifat = static_cast<std::uint32_t>(big.table.size());
    if (difatSectors > 0) file.firstDifatSector = firstDifat;
    for (std::size_t i = 0; i < difatSectors; ++i)
        big.table.push_back(0xFFFFFFFC);
    std::string fat(fatSectors * ss, '\xFF');
    for (std::size_t i = 0; i < big.table.size(); ++i)
        put32(fat, 4 * i, big.table[i]);
    std::string difat(difatSectors * ss, '\xFF');
    for (std::size_t i = 109; i < fatSectors; ++i) {
        const std::size_t at = (i - 109) / (perFat - 1) * ss + (i - 109) % (perFat - 1) * 4;
        put32(difat, at, file.firstFatSector + static_cast<std::uint32_t>(i));
    }
    for (std::size_t d = 0; d < difatSectors; ++d)
        put32(difat, d * ss + (perFat - 1) * 4,
              d + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(d) + 1
                                   : kOle2EndOfChain);

    std::string header(ss, '\0');
    header.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, sectorShift == 12 ? 4 : 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, sectorShift);
    put16(header, 0x20, 6);
    if (sectorShift == 12) put32(header, 0x28, static_cast<std::uint32_t>(directory.size() / ss));
    put32(header, 0x2C, static_cast<std::uint32_t>(fatSectors));
    put32(header, 0x30, file.firstDirectorySector);
    put32(header, 0x38, kMiniCutoff);
    put32(header, 0x3C, miniFatStart);
    put32(header, 0x40, static_cast<std::uint32_t>(miniFatSectors));
    put32(header, 0x44, file.firstDifatSector);
    put32(header, 0x48, static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i,
              i < fatSectors ? file.firstFatSector + static_cast<std::uint32_t>(i) : kOle2NoStream);
    file.bytes = header + big.content + fat + difat;
    return file;
}

// The smallest BIFF8 workbook stream: the globals with one sheet, whose M2 holds `m2`, a
// number when `m2Text` is empty, else a shared string stored in UTF-16. `fillerKb` records
// of 1 KB that mean nothing to a reader of cells make the stream that much longer.
inline std::string biff8WorkbookStream(double m2, const std::u16string& m2Text = u"",
                                       std::size_t fillerKb = 0) {
    auto le16 = [](unsigned v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    auto record = [&](unsigned type, const std::string& data) {
        return le16(type) + le16(static_cast<unsigned>(data.size())) + data;
    };
    auto bof = [&](unsigned kind) {
        return record(0x0809, le16(0x0600) + le16(kind) + std::string(12, '\0'));
    };
    const std::string eof = record(0x000A, "");
    std::string sst, cell;
    const std::string m2Head = le16(1) + le16(12) + le16(15); // row 2, column M, format
    if (m2Text.empty()) {
        std::string number(8, '\0');
        std::memcpy(number.data(), &m2, 8); // little-endian, as the format
        cell = record(0x0203, m2Head + number);
    } else {
        std::string chars;
        for (const char16_t c : m2Text)
            chars += le16(c);
        sst = record(0x00FC, le16(1) + le16(0) + le16(1) + le16(0) +
                                 le16(static_cast<unsigned>(m2Text.size())) + '\x01' + chars);
        cell = record(0x00FD, m2Head + le16(0) + le16(0));
    }
    std::string globals = bof(0x0005) + sst;
    for (std::size_t i = 0; i < fillerKb; ++i)
        globals += record(0x0800, std::string(1020, static_cast<char>('a' + i % 26)));
    const std::size_t sheetOffsetAt = globals.size() + 4;
    globals += record(0x0085, std::string(4, '\0') + std::string("\x00\x00\x01\x00s", 5)) + eof;
    const auto offset = static_cast<std::uint32_t>(globals.size());
    for (std::size_t i = 0; i < 4; ++i)
        globals[sheetOffsetAt + i] = static_cast<char>(offset >> (8 * i));
    return globals + bof(0x0010) + cell + eof;
}

// How the streams under the root are linked as siblings.
enum class Ole2Siblings {
    Balanced, // a balanced tree, as office programs write it
    Chain,    // each the right sibling of the one before: a tree as deep as it is long
};

// A root holding `streams` (name and content) side by side.
inline Ole2File writeOle2Streams(const std::vector<std::pair<std::string, std::string>>& streams,
                                 Ole2Siblings siblings = Ole2Siblings::Balanced,
                                 unsigned sectorShift = 9) {
    std::vector<Ole2Entry> entries{{"Root Entry", Ole2Entry::Root, {}}};
    for (const auto& [name, data] : streams)
        entries.push_back({name, Ole2Entry::Stream, data});
    const auto n = static_cast<std::uint32_t>(streams.size());
    if (n == 0) return writeOle2(entries, sectorShift);
    if (siblings == Ole2Siblings::Chain) {
        for (std::uint32_t i = 1; i < n; ++i)
            entries[i].right = i + 1;
        entries[0].child = 1;
    } else {
        // Entries first..last (from 1); returns the subtree's top.
        auto link = [&](auto& self, std::uint32_t first, std::uint32_t last) -> std::uint32_t {
            if (first > last) return kOle2NoStream;
            const std::uint32_t middle = first + (last - first) / 2;
            entries[middle].left = middle > first ? self(self, first, middle - 1) : kOle2NoStream;
            entries[middle].right = self(self, middle + 1, last);
            return middle;
        };
        entries[0].child = link(link, 1, n);
    }
    return writeOle2(entries, sectorShift);
}

// A workbook stream under `depth` storages nested one inside the other.
inline Ole2File writeOle2NestedStorages(std::uint32_t depth, const std::string& workbook) {
    std::vector<Ole2Entry> entries{{"Root Entry", Ole2Entry::Root, {}},
                                   {"Workbook", Ole2Entry::Stream, workbook}};
    entries[0].child = 1;
    std::uint32_t parent = 1; // the workbook stream takes the first storage as a sibling
    for (std::uint32_t i = 0; i < depth; ++i) {
        const auto index = static_cast<std::uint32_t>(entries.size());
        entries.push_back({"S" + std::to_string(i), Ole2Entry::Storage, {}});
        if (i == 0)
            entries[parent].right = index;
        else
            entries[parent].child = index;
        parent = index;
    }
    return writeOle2(entries);
}

} // namespace kliche::testfiles
