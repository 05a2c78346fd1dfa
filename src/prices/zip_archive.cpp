#include "prices/zip_archive.h"

#include "prices/workbook_errors.h"
#include "prices/workbook_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <unzip.h>
#include <zlib.h>

namespace kliche::workbook {

namespace {

constexpr std::string_view kLocalHeader("PK\x03\x04", 4);
constexpr std::string_view kDirectoryRecord("PK\x01\x02", 4);
constexpr std::string_view kEndOfDirectory("PK\x05\x06", 4);
constexpr std::string_view kZip64End("PK\x06\x06", 4);
constexpr std::string_view kZip64Locator("PK\x06\x07", 4);
constexpr std::string_view kDataDescriptor("PK\x07\x08", 4);
// The end record sits in the last 22 bytes plus at most a 64 KB comment.
constexpr std::size_t kEndRecordReach = 22 + 0xFFFF;
constexpr std::size_t kEndRecordSize = 22, kZip64EndSize = 56, kZip64LocatorSize = 20;
constexpr std::size_t kDirectoryRecordSize = 46, kLocalHeaderSize = 30;
// A size or offset too large for its 32-bit field: the value is in the zip64 extra field.
constexpr std::uint32_t kZip64Placeholder = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// The part's sizes follow its data (general-purpose flag bit 3).
constexpr std::uint16_t kSizesAfterData = 8;
// The library copies a part's name into a buffer of this size, ending it with a zero.
constexpr std::size_t kLibraryNameBuffer = 256;

// Part names compare without regard to ASCII case, as the library compares them.
std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " МБ";
}

unzFile handle(void* zip) {
    return static_cast<unzFile>(zip);
}

// Whether bytes that the zip library could not open were meant as a zip at all: they
// start with a part's header or hold the directory's end record where it belongs.
bool looksLikeZip(std::string_view head, std::string_view tail) {
    return head.starts_with(kLocalHeader) || tail.find(kEndOfDirectory) != std::string_view::npos;
}

[[noreturn]] void failOpen(const std::string& name, bool meantAsZip) {
    if (!meantAsZip) fail(name, notAWorkbookText());
    damaged(name, "архив не читается (оглавление архива испорчено или файл обрезан)");
}

std::uint64_t little(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
        value = value << 8 | static_cast<unsigned char>(at[k]);
    return value;
}

// Reads n bytes at an offset of the file; false unless all of them are there.
using ReadAt = std::function<bool(std::uint64_t at, char* into, std::size_t n)>;

// A part as the archive's directory records it, read by this file itself.
struct Recorded {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    std::uint64_t header = 0; // where its local header is, counted as the directory counts
    std::uint64_t record = 0; // where its directory record is in the file
    std::uint64_t data = 0;   // where its data is in the file (checkDirectory())
    bool zip64 = false;       // a size or offset came from the zip64 extra field
};

struct Directory {
    std::uint64_t before = 0; // bytes in front of the archive, as the library counts them
    std::uint64_t start = 0;  // the directory's offset, counted the same way
    std::vector<Recorded> parts;
};

// The values a directory record leaves to the zip64 extra field, in the field's order:
// the size, the compressed size and the offset of the local header, each only if its
// 32-bit field holds the placeholder. False when the extra field lacks them.
bool takeZip64Values(std::string_view extra, Recorded& part, bool size, bool packed, bool header) {
    while (extra.size() >= 4) {
        const auto id = static_cast<std::uint16_t>(little(extra.data(), 2));
        const std::size_t length = static_cast<std::size_t>(little(extra.data() + 2, 2));
        const std::string_view data = extra.substr(4, length);
        if (data.size() < length) return false;
        if (id == kZip64ExtraId) {
            std::size_t at = 0;
            for (const auto& [wanted, into] :
                 {std::pair{size, &part.size}, std::pair{packed, &part.packed},
                  std::pair{header, &part.header}}) {
                if (!wanted) continue;
                if (at + 8 > data.size()) return false;
                *into = little(data.data() + at, 8);
                at += 8;
            }
            part.zip64 = true;
            return true;
        }
        extra.remove_prefix(4 + length);
    }
    return false;
}

// The central directory read the way the zip library reads it: the last end record in
// reach, the zip64 end record when a locator stands just before it, then every record.
// `walked` is how many records the library found: a directory of another length is
// another reading, refused before any of it is held.
Directory readDirectory(const ReadAt& read, std::uint64_t fileSize, std::uint64_t walked,
                        const std::string& file) {
    const auto broken = [&] { failOpen(file, true); };
    const std::size_t reach =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecordReach));
    std::string tail(reach, '\0');
    if (!read(fileSize - reach, tail.data(), reach)) broken();
    const std::size_t end = tail.rfind(kEndOfDirectory);
    if (end == std::string::npos || end + kEndRecordSize > reach) broken();
    std::uint64_t recordAt = fileSize - reach + end;
    const char* record = tail.data() + end;
    std::uint64_t count = little(record + 10, 2), size = little(record + 12, 4),
                  offset = little(record + 16, 4);
    char locator[kZip64LocatorSize];
    if (recordAt >= kZip64LocatorSize &&
        read(recordAt - kZip64LocatorSize, locator, sizeof locator) &&
        std::string_view(locator, 4) == kZip64Locator) {
        char zip64[kZip64EndSize];
        const std::uint64_t at = little(locator + 8, 8);
        if (!read(at, zip64, sizeof zip64) || std::string_view(zip64, 4) != kZip64End) broken();
        recordAt = at;
        count = little(zip64 + 32, 8), size = little(zip64 + 40, 8), offset = little(zip64 + 48, 8);
    }
    if (offset > recordAt || size > recordAt - offset || count > size / kDirectoryRecordSize ||
        count != walked)
        broken();

    Directory directory;
    directory.before = recordAt - (offset + size);
    directory.start = offset;
    directory.parts.reserve(static_cast<std::size_t>(count));
    std::uint64_t at = directory.before + offset;
    for (std::uint64_t i = 0; i < count; ++i) {
        char fixed[kDirectoryRecordSize];
        if (at + sizeof fixed > recordAt || !read(at, fixed, sizeof fixed) ||
            std::string_view(fixed, 4) != kDirectoryRecord)
            broken();
        Recorded part;
        part.record = at;
        part.flags = static_cast<std::uint16_t>(little(fixed + 8, 2));
        part.method = static_cast<std::uint16_t>(little(fixed + 10, 2));
        part.crc = static_cast<std::uint32_t>(little(fixed + 16, 4));
        part.packed = little(fixed + 20, 4);
        part.size = little(fixed + 24, 4);
        part.header = little(fixed + 42, 4);
        const std::size_t nameLength = static_cast<std::size_t>(little(fixed + 28, 2));
        const std::size_t extraLength = static_cast<std::size_t>(little(fixed + 30, 2));
        const std::size_t commentLength = static_cast<std::size_t>(little(fixed + 32, 2));
        at += sizeof fixed;
        std::string nameAndExtra(nameLength + extraLength, '\0');
        if (at + nameAndExtra.size() + commentLength > recordAt ||
            !read(at, nameAndExtra.data(), nameAndExtra.size()))
            broken();
        at += nameAndExtra.size() + commentLength;
        part.name = nameAndExtra.substr(0, nameLength);
        const bool size64 = part.size == kZip64Placeholder;
        const bool packed64 = part.packed == kZip64Placeholder;
        const bool header64 = part.header == kZip64Placeholder;
        if ((size64 || packed64 || header64) &&
            !takeZip64Values(std::string_view(nameAndExtra).substr(nameLength), part, size64,
                             packed64, header64))
            damaged(file, "у части " + part.name + " нет размеров в поле zip64");
        directory.parts.push_back(std::move(part));
    }
    return directory;
}

// What `unzip -t` and the other readers of a package take for granted, so that they and
// this program read the same bytes for the same part: part names unique without regard
// to case, every local header naming its part, and no byte of the archive in two parts
// or in a part and the directory. (A stored part as long as its data is checked where
// the part is read: PartReader::end().)
void checkDirectory(const ReadAt& read, Directory& directory, const std::string& file) {
    std::map<std::string, const std::string*> names;
    for (const Recorded& part : directory.parts) {
        const auto [it, added] = names.emplace(foldCase(part.name), &part.name);
        if (!added && *it->second == part.name)
            damaged(file, "часть " + part.name + " записана в архиве дважды");
        if (!added)
            damaged(file, "части " + *it->second + " и " + part.name +
                              " названы одинаково (регистр букв в именах частей не различается)");
    }

    // Each part spans its local header, its data and the sizes after them, if any.
    struct Span {
        std::uint64_t from = 0, to = 0;
        const std::string* name = nullptr;
    };
    std::vector<Span> spans;
    spans.reserve(directory.parts.size());
    for (Recorded& part : directory.parts) {
        const std::uint64_t at = directory.before + part.header;
        char fixed[kLocalHeaderSize];
        if (!read(at, fixed, sizeof fixed) || std::string_view(fixed, 4) != kLocalHeader)
            damaged(file, "нет заголовка части " + part.name);
        std::string name(static_cast<std::size_t>(little(fixed + 26, 2)), '\0');
        if (!read(at + sizeof fixed, name.data(), name.size()))
            damaged(file, "нет заголовка части " + part.name);
        if (name != part.name)
            damaged(file, "в заголовке части " + part.name + " записано другое имя: " + name);
        part.data = at + sizeof fixed + name.size() + little(fixed + 28, 2);
        std::uint64_t to = part.data + part.packed;
        if (part.flags & kSizesAfterData) {
            char signature[4];
            to += (read(to, signature, sizeof signature) &&
                           std::string_view(signature, 4) == kDataDescriptor
                       ? 16
                       : 12) +
                  (part.zip64 ? 8 : 0);
        }
        spans.push_back({at, to, &part.name});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i + 1 < spans.size() && spans[i].to > spans[i + 1].from)
            damaged(file, "части " + *spans[i].name + " и " + *spans[i + 1].name +
                              " занимают одни и те же байты архива");
        if (spans[i].to > directory.before + directory.start)
            damaged(file, "часть " + *spans[i].name + " заходит на оглавление архива");
    }
}

} // namespace

// Where the library reads the archive from: a file or bytes in memory. The library
// takes a short read for the end of the data unless the error function says otherwise,
// and would then read on with made-up bytes; so a short read counts as an error here,
// and a file cut short is refused instead of half read.
struct ZipArchive::Source {
    std::FILE* file = nullptr;
    std::string_view bytes;
    std::uint64_t at = 0;
    bool shortRead = false;

    ~Source() {
        if (file) std::fclose(file);
    }

    static voidpf open(voidpf opaque, const void*, int) { return opaque; }
    static uLong read(voidpf, voidpf stream, void* buf, uLong size) {
        auto& s = *static_cast<Source*>(stream);
        std::size_t n = 0;
        if (s.file) {
            n = std::fread(buf, 1, size, s.file);
        } else {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(size, s.bytes.size() - s.at));
            std::memcpy(buf, s.bytes.data() + s.at, n);
            s.at += n;
        }
        if (n < size) s.shortRead = true;
        return static_cast<uLong>(n);
    }
    static uLong write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) {
        auto& s = *static_cast<Source*>(stream);
        if (!s.file) return s.at;
        const off_t at = ftello(s.file);
        return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
    }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto& s = *static_cast<Source*>(stream);
        if (s.file) {
            const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                               : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                                  : SEEK_SET;
            if (offset > static_cast<ZPOS64_T>(std::numeric_limits<off_t>::max())) return -1;
            return fseeko(s.file, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
        }
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = s.at;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = s.bytes.size();
        if (offset > s.bytes.size() || base + offset > s.bytes.size()) return -1;
        s.at = base + offset;
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf stream) {
        auto& s = *static_cast<Source*>(stream);
        return s.shortRead || (s.file && std::ferror(s.file));
    }

    // For this file's own reading: leaves the library's error state as it was.
    bool readAt(std::uint64_t from, char* into, std::size_t n) {
        const bool hadShortRead = shortRead;
        const bool whole = seek(nullptr, this, from, ZLIB_FILEFUNC_SEEK_SET) == 0 &&
                           read(nullptr, this, into, static_cast<uLong>(n)) == n;
        shortRead = hadShortRead;
        return whole;
    }
    std::uint64_t size() {
        seek(nullptr, this, 0, ZLIB_FILEFUNC_SEEK_END);
        return tell(nullptr, this);
    }
};

ZipArchive::ZipArchive(void* handle, std::unique_ptr<Source> source, std::string name)
    : zip_(handle), source_(std::move(source)), name_(std::move(name)) {}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : zip_(std::exchange(other.zip_, nullptr)), source_(std::move(other.source_)),
      name_(std::move(other.name_)), index_(std::move(other.index_)), entries_(other.entries_),
      inflated_(other.inflated_) {}

ZipArchive::~ZipArchive() {
    if (zip_) unzClose(handle(zip_));
}

ZipArchive ZipArchive::open(std::unique_ptr<Source> source, std::string displayName) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Source::open;
    functions.zread_file = &Source::read;
    functions.zwrite_file = &Source::write;
    functions.ztell64_file = &Source::tell;
    functions.zseek64_file = &Source::seek;
    functions.zclose_file = &Source::close;
    functions.zerror_file = &Source::error;
    functions.opaque = source.get();
    unzFile zip = unzOpen2_64("workbook", &functions);
    // The library reads the directory entry by entry as parts are looked for; walking it
    // once here finds a damaged directory before any part is looked for in it, and gives
    // where the library finds each part, to be held against this file's own reading.
    struct Walked {
        unz64_file_pos pos{};
        std::uint64_t nameLength = 0;
        std::string name; // at most the library's buffer holds
        std::uint64_t size = 0;
        std::uint64_t packed = 0;
    };
    std::vector<Walked> walked;
    unz_global_info64 info{};
    bool intact = zip && unzGetGlobalInfo64(zip, &info) == UNZ_OK;
    if (intact && info.number_entry > 0) {
        int walk = unzGoToFirstFile(zip);
        while (walk == UNZ_OK) {
            char name[kLibraryNameBuffer] = {};
            unz_file_info64 entry{};
            Walked w;
            if (unzGetCurrentFileInfo64(zip, &entry, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzGetFilePos64(zip, &w.pos) != UNZ_OK) {
                walk = UNZ_BADZIPFILE;
                break;
            }
            w.nameLength = entry.size_filename;
            w.name.assign(name, std::min<std::size_t>(entry.size_filename, sizeof name - 1));
            w.size = entry.uncompressed_size;
            w.packed = entry.compressed_size;
            walked.push_back(std::move(w));
            walk = unzGoToNextFile(zip);
        }
        intact = walk == UNZ_END_OF_LIST_OF_FILE && !source->shortRead;
    }
    if (!intact) {
        if (zip) unzClose(zip);
        std::string head(kLocalHeader.size(), '\0'), tail(kEndRecordReach, '\0');
        Source& s = *source;
        s.shortRead = false;
        const auto readAt = [&](std::string& into, std::uint64_t from) {
            if (Source::seek(nullptr, &s, from, ZLIB_FILEFUNC_SEEK_SET) != 0) return into.clear();
            into.resize(Source::read(nullptr, &s, into.data(), static_cast<uLong>(into.size())));
        };
        readAt(head, 0);
        const std::uint64_t size = s.size();
        readAt(tail, size - std::min<std::uint64_t>(size, kEndRecordReach));
        failOpen(displayName, zip != nullptr || looksLikeZip(head, tail));
    }
    ZipArchive archive(zip, std::move(source), std::move(displayName));
    const std::string& file = archive.name_;
    Source& s = *archive.source_;
    const ReadAt read = [&s](std::uint64_t at, char* into, std::size_t n) {
        return s.readAt(at, into, n);
    };
    Directory directory = readDirectory(read, s.size(), walked.size(), file);
    // Both readings must find the same records with the same names; where they part, some
    // other reader may take either.
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const Recorded& part = directory.parts[i];
        if (walked[i].pos.pos_in_zip_directory + directory.before != part.record ||
            walked[i].nameLength != part.name.size() ||
            part.name.compare(0, walked[i].name.size(), walked[i].name) != 0)
            failOpen(file, true);
    }
    checkDirectory(read, directory, file);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const Recorded& part = directory.parts[i];
        archive.index_.emplace(
            foldCase(part.name),
            Entry{part.name, walked[i].pos.pos_in_zip_directory, walked[i].pos.num_of_file,
                  part.size, part.packed, part.crc, part.data,
                  walked[i].size != part.size || walked[i].packed != part.packed ||
                      part.header == kZip64Placeholder});
    }
    archive.entries_ = walked.size();
    return archive;
}

ZipArchive ZipArchive::openMemory(std::string_view bytes, std::string displayName) {
    auto source = std::make_unique<Source>();
    source->bytes = bytes;
    return open(std::move(source), std::move(displayName));
}

ZipArchive ZipArchive::openFile(FilePtr file, std::string displayName) {
    auto source = std::make_unique<Source>();
    source->file = file.release();
    return open(std::move(source), std::move(displayName));
}

std::uint64_t ZipArchive::entryCount() const {
    return entries_;
}

std::optional<ZipArchive::Entry> ZipArchive::find(std::string_view part) const {
    const auto it = index_.find(foldCase(part));
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

std::string ZipArchive::readWhole(const Entry& entry, std::uint64_t limit) {
    PartReader stream(*this, entry, limit);
    std::string out;
    char buf[16384];
    while (const std::size_t n = stream.read(buf, sizeof buf))
        out.append(buf, n);
    return out;
}

// Inflating a part straight from the file, with zlib, for a part whose place or sizes
// the library does not see.
struct ZipArchive::PartReader::OwnInflate {
    z_stream z{};
    bool started = false;
    bool ended = false;
    std::uint64_t at = 0;   // the next compressed byte in the file
    std::uint64_t left = 0; // compressed bytes not yet read
    std::uint32_t crc = 0;
    std::vector<char> in = std::vector<char>(1u << 16);

    ~OwnInflate() {
        if (started) inflateEnd(&z);
    }
};

ZipArchive::PartReader::PartReader(ZipArchive& archive, const Entry& entry, std::uint64_t limit)
    : archive_(archive), part_(entry.name), size_(entry.size), packed_(entry.packed),
      crc_(entry.crc) {
    const unzFile zip = handle(archive_.zip_);
    const std::string& file = archive_.name();
    const unz64_file_pos pos{entry.position, entry.number};
    unz_file_info64 st{};
    if (unzGoToFilePos64(zip, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &st, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        damaged(file, "не читается часть " + part_);
    if (size_ > limit)
        fail(file, "отклонена: часть " + part_ + " распаковывается в " + megabytes(size_) +
                       ", больше допустимых " + megabytes(limit) + ".");
    if (size_ >= kRatioCheckFrom && size_ / (packed_ + 1) > kMaxRatio)
        fail(file, "отклонена: часть " + part_ + " сжата в " +
                       std::to_string(size_ / (packed_ + 1)) +
                       " раз, так сжимаются только искусственные данные.");
    // The declared size is the size inflated (checked at the end), so the bound holds
    // before a byte is inflated.
    if (size_ > kWorkbookInflateLimit - archive_.inflated_)
        fail(file, "отклонена: часть " + part_ + " распаковывается в " + megabytes(size_) +
                       (size_ > kWorkbookInflateLimit ? ""
                                                      : ", а с уже прочитанными частями — в " +
                                                            megabytes(archive_.inflated_ + size_)) +
                       ", больше допустимых " + megabytes(kWorkbookInflateLimit) +
                       " на всю книгу.");
    archive_.inflated_ += size_;
    if (st.flag & 1) failProtected(file); // the part is encrypted
    if (st.compression_method != 0 && st.compression_method != Z_DEFLATED)
        damaged(file, "часть " + part_ + " сжата неизвестным способом");
    stored_ = st.compression_method == 0;
    if (entry.beyondLibrary) {
        own_ = std::make_unique<OwnInflate>();
        own_->at = entry.data;
        own_->left = packed_;
        own_->crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
        if (!stored_) {
            if (inflateInit2(&own_->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
            own_->started = true;
        }
    } else if (unzOpenCurrentFile(zip) != UNZ_OK) {
        damaged(file, "не открывается часть " + part_);
    }
    open_ = true;
}

ZipArchive::PartReader::~PartReader() {
    if (open_ && !own_) unzCloseCurrentFile(handle(archive_.zip_));
}

std::size_t ZipArchive::PartReader::read(char* buf, std::size_t size) {
    const unzFile zip = handle(archive_.zip_);
    const std::string& file = archive_.name();
    if (!open_) return 0;
    const std::size_t wanted = std::min<std::size_t>(size, 1u << 30);
    std::size_t n = 0;
    if (!own_) {
        const int got = unzReadCurrentFile(zip, buf, static_cast<unsigned>(wanted));
        if (got < 0) damaged(file, "часть " + part_ + " не распаковывается");
        n = static_cast<std::size_t>(got);
    } else {
        OwnInflate& own = *own_;
        Source& source = *archive_.source_;
        const auto fill = [&](char* into, std::size_t most) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(most, own.left));
            if (!source.readAt(own.at, into, count))
                damaged(file, "часть " + part_ + " не распаковывается");
            own.at += count, own.left -= count;
            return count;
        };
        if (stored_) {
            // Up to the declared size, which is the length of the data (end()).
            n = fill(buf,
                     static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size_ - total_)));
        } else {
            own.z.next_out = reinterpret_cast<Bytef*>(buf);
            own.z.avail_out = static_cast<uInt>(wanted);
            while (!own.ended && own.z.avail_out > 0) {
                if (own.z.avail_in == 0) {
                    if (own.left == 0) damaged(file, "часть " + part_ + " не распаковывается");
                    own.z.next_in = reinterpret_cast<Bytef*>(own.in.data());
                    own.z.avail_in = static_cast<uInt>(fill(own.in.data(), own.in.size()));
                }
                const int status = inflate(&own.z, Z_NO_FLUSH);
                if (status == Z_STREAM_END)
                    own.ended = true;
                else if (status != Z_OK)
                    damaged(file, "часть " + part_ + " не распаковывается");
            }
            n = wanted - own.z.avail_out;
        }
        own.crc = static_cast<std::uint32_t>(
            crc32(own.crc, reinterpret_cast<const Bytef*>(buf), static_cast<uInt>(n)));
        if (total_ + n > size_)
            damaged(file, "часть " + part_ + " распаковывается больше чем в объявленные " +
                              std::to_string(size_) + " байт");
    }
    total_ += n;
    if (n == 0) end();
    return n;
}

// The library stops at the declared size, so a part that inflates to less is cut short
// or declares too much. It compares the CRC only once the declared size has been
// inflated, as closing the part then does.
void ZipArchive::PartReader::end() {
    const std::string& file = archive_.name();
    open_ = false;
    const int closed = own_ ? UNZ_OK : unzCloseCurrentFile(handle(archive_.zip_));
    if (total_ != size_)
        damaged(file, "часть " + part_ + " распаковывается в " + std::to_string(total_) +
                          " байт, а объявлено " + std::to_string(size_));
    if (own_ ? own_->crc != crc_ : closed == UNZ_CRCERROR)
        damaged(file, "контрольная сумма (CRC) части " + part_ + " не сходится");
    if (closed != UNZ_OK) damaged(file, "часть " + part_ + " не распаковывается");
    // The library reads a stored part up to its declared size, another reader up to the
    // size of its data: a part whose bytes check out by the first count may still be
    // another part for the other reader.
    if (stored_ && packed_ != size_)
        damaged(file, "часть " + part_ + " распаковывается в " + std::to_string(packed_) +
                          " байт, а объявлено " + std::to_string(size_));
}

void ZipArchive::PartReader::finish() {
    std::vector<char> scratch(1u << 16);
    while (read(scratch.data(), scratch.size()) > 0) {
    }
}

} // namespace kliche::workbook
