#include "prices/xls/ole2_directory.h"

#include "prices/workbook_errors.h"
#include "prices/xls/ole2_sectors.h"

#include <array>
#include <set>
#include <utility>
#include <vector>

namespace kliche::xls {

namespace {

using namespace ole2;
using workbook::damaged;

enum EntryType : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

// The sectors of the directory, along its FAT chain. A chain that comes back to one of its
// own sectors is cut there, so every sector is taken once at most. Only the FAT is read
// here; an entry is read when the walk reaches it.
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

// The characters of an entry's name: UTF-16, its length counted in bytes with the
// terminator. A length past the 32 characters the entry has room for is cut to them.
std::u16string nameOf(const std::uint8_t* entry) {
    const std::size_t bytes = le16(entry + 0x40);
    const std::size_t count = bytes >= 2 ? std::min<std::size_t>(bytes / 2 - 1, 31) : 0;
    std::u16string name;
    for (std::size_t i = 0; i < count; ++i)
        name.push_back(static_cast<char16_t>(le16(entry + 2 * i)));
    return name;
}

// A name as the compound document compares it: in capitals. The format capitalises with
// the whole of Unicode's simple case mapping; here that of the alphabets the streams of a
// workbook are named in (Latin, Latin-1, Cyrillic), which is all of it for those letters.
std::u16string capitals(std::u16string name) {
    for (char16_t& c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
            (c >= 0x430 && c <= 0x44F))
            c = static_cast<char16_t>(c - 0x20);
        else if (c >= 0x450 && c <= 0x45F)
            c = static_cast<char16_t>(c - 0x50);
    }
    return name;
}

// A name for a report: UTF-8, each unpaired surrogate as U+FFFD.
std::string utf8(const std::u16string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

Ole2Contents checkOle2Directory(ByteSource& source, const std::string& file) {
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!source.read(0, header.size(), header.data())) broken(file);
    Sectors sectors(source, file, header.data());
    const std::vector<std::uint32_t> directory =
        directorySectors(sectors, le32(header.data() + 0x30), file);
    const std::size_t slotsPerSector = sectors.size() / kEntrySize;
    const auto slots = static_cast<std::uint32_t>(directory.size() * slotsPerSector);
    const bool version4 = sectors.size() == 4096;

    // The walk with a stack of its own: from the root, along each entry's left and right
    // siblings and down into a storage's children.
    struct Step {
        std::uint32_t entry;
        std::uint32_t depth;
        std::uint32_t storage; // the entry of the storage (or root) it lies in
    };
    constexpr std::uint32_t kNone = kNoStream;
    std::vector<Step> pending{{0, 1, kNone}};
    std::vector<bool> seen(slots, false);
    std::set<std::pair<std::uint32_t, std::u16string>> names; // in capitals, per storage
    std::optional<Ole2StreamEntry> book;
    std::uint32_t used = 0;
    Ole2Contents contents;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        // A link past the directory, as where its chain was cut short, leads nowhere: nothing
        // is taken from it.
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
                         (step.entry % slotsPerSector) * kEntrySize, bytes.size(), bytes.data());
        const std::uint8_t* entry = bytes.data();
        const std::uint8_t type = entry[0x42];
        if (step.entry == 0 && type != kRoot) broken(file);
        // An entry of no known type is passed over with everything linked from it.
        if (type != kStorage && type != kStream && type != kRoot) continue;
        if (++used > kMaxDirectoryEntries)
            damaged(file, "в оглавлении составного документа OLE2 больше " +
                              std::to_string(kMaxDirectoryEntries) + " записей");
        Ole2StreamEntry found{le32(entry + 0x74), 0, type == kStorage};
        if (type != kStorage) {
            // Version 3 keeps only the low half of the size; its high half may hold anything.
            found.size = version4 ? le64(entry + 0x78) : le32(entry + 0x78);
            if (found.size > source.size())
                damaged(file, "поток составного документа OLE2 объявлен длиной " +
                                  std::to_string(found.size) + " байт, больше самого файла");
        }
        if (type == kRoot) {
            if (step.entry == 0) contents.miniStream = found;
        } else {
            // Names are unique in a storage, compared without regard to case: of two streams
            // named alike one program would read one and another program the other.
            const std::u16string name = nameOf(entry);
            if (!names.insert({step.storage, capitals(name)}).second)
                damaged(file, "в одной папке составного документа OLE2 два элемента с именем «" +
                                  utf8(name) + "»");
            if (step.storage == 0) {
                const std::u16string key = capitals(name);
                if (type == kStream && key == u"ENCRYPTEDPACKAGE") contents.encryptedPackage = true;
                if (key == u"WORKBOOK") contents.workbook = found;
                if (key == u"BOOK") book = found;
            }
        }
        for (const std::uint32_t sibling : {le32(entry + 0x44), le32(entry + 0x48)})
            if (sibling != kNoStream) pending.push_back({sibling, step.depth + 1, step.storage});
        const std::uint32_t child = le32(entry + 0x4C);
        if (type != kStream && child != kNoStream)
            pending.push_back({child, step.depth + 1, step.entry});
    }
    if (!contents.workbook) contents.workbook = book;
    return contents;
}

} // namespace kliche::xls
