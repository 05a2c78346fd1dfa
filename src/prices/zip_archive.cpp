#include "prices/zip_archive.h"

#include "prices/workbook_errors.h"
#include "prices/workbook_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <unzip.h>

namespace kliche::workbook {

namespace {

constexpr std::string_view kLocalHeader("PK\x03\x04", 4);
constexpr std::string_view kEndOfDirectory("PK\x05\x06", 4);
// The end record sits in the last 22 bytes plus at most a 64 KB comment.
constexpr std::size_t kEndRecordReach = 22 + 0xFFFF;

// Directories up to this many entries are indexed at open; a workbook has a few dozen.
constexpr std::uint64_t kIndexedEntries = 10000;
// Longer names are never looked for: the library refuses to look such a name up.
constexpr std::size_t kMaxIndexedName = 255;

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
};

ZipArchive::ZipArchive(void* handle, std::unique_ptr<Source> source, std::string name)
    : zip_(handle), source_(std::move(source)), name_(std::move(name)) {}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : zip_(std::exchange(other.zip_, nullptr)), source_(std::move(other.source_)),
      name_(std::move(other.name_)), index_(std::move(other.index_)) {}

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
    // once here finds a damaged directory before any part is looked for in it.
    // The same walk indexes the part names, so that looking a part up does not read
    // the directory again; a directory too long to index is searched the library's way.
    unz_global_info64 info{};
    bool intact = zip && unzGetGlobalInfo64(zip, &info) == UNZ_OK;
    Index index;
    if (intact && info.number_entry > 0) {
        int walk = unzGoToFirstFile(zip);
        index.complete = info.number_entry <= kIndexedEntries;
        while (walk == UNZ_OK && index.complete) {
            char name[kMaxIndexedName + 1] = {};
            unz_file_info64 entry{};
            unz64_file_pos pos{};
            if (unzGetCurrentFileInfo64(zip, &entry, name, sizeof name, nullptr, 0, nullptr, 0) !=
                    UNZ_OK ||
                unzGetFilePos64(zip, &pos) != UNZ_OK) {
                walk = UNZ_BADZIPFILE;
                break;
            }
            if (entry.size_filename < sizeof name)
                index.entries.emplace(foldCase(name),
                                      Entry{std::string(name), pos.pos_in_zip_directory,
                                            pos.num_of_file, entry.uncompressed_size});
            walk = unzGoToNextFile(zip);
        }
        while (walk == UNZ_OK)
            walk = unzGoToNextFile(zip);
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
        Source::seek(nullptr, &s, 0, ZLIB_FILEFUNC_SEEK_END);
        const std::uint64_t size = Source::tell(nullptr, &s);
        readAt(tail, size - std::min<std::uint64_t>(size, kEndRecordReach));
        failOpen(displayName, zip != nullptr || looksLikeZip(head, tail));
    }
    ZipArchive archive(zip, std::move(source), std::move(displayName));
    archive.index_ = std::move(index);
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
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(handle(zip_), &info) != UNZ_OK) return 0;
    return info.number_entry;
}

std::optional<ZipArchive::Entry> ZipArchive::find(std::string_view part) const {
    if (index_.complete) {
        const auto it = index_.entries.find(foldCase(part));
        if (it == index_.entries.end()) return std::nullopt;
        return it->second;
    }
    const std::string name(part);
    constexpr int kIgnoreCase = 2;
    if (unzLocateFile(handle(zip_), name.c_str(), kIgnoreCase) != UNZ_OK) return std::nullopt;
    unz64_file_pos pos{};
    unz_file_info64 info{};
    if (unzGetFilePos64(handle(zip_), &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(handle(zip_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        damaged(name_, "не читается часть " + name);
    return Entry{name, pos.pos_in_zip_directory, pos.num_of_file, info.uncompressed_size};
}

std::string ZipArchive::readWhole(const Entry& entry, std::uint64_t limit) {
    PartReader stream(*this, entry, limit);
    std::string out;
    char buf[16384];
    while (const std::size_t n = stream.read(buf, sizeof buf))
        out.append(buf, n);
    return out;
}

ZipArchive::PartReader::PartReader(ZipArchive& archive, const Entry& entry, std::uint64_t limit)
    : archive_(archive), part_(entry.name) {
    const unzFile zip = handle(archive_.zip_);
    const std::string& file = archive_.name();
    const unz64_file_pos pos{entry.position, entry.number};
    unz_file_info64 st{};
    if (unzGoToFilePos64(zip, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &st, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        damaged(file, "не читается часть " + part_);
    size_ = st.uncompressed_size;
    if (st.uncompressed_size > limit)
        fail(file, "отклонена: часть " + part_ + " распаковывается в " +
                       megabytes(st.uncompressed_size) + ", больше допустимых " + megabytes(limit) +
                       ".");
    if (st.uncompressed_size >= kRatioCheckFrom &&
        st.uncompressed_size / (st.compressed_size + 1) > kMaxRatio)
        fail(file, "отклонена: часть " + part_ + " сжата в " +
                       std::to_string(st.uncompressed_size / (st.compressed_size + 1)) +
                       " раз, так сжимаются только искусственные данные.");
    if (st.flag & 1) failProtected(file); // the part is encrypted
    if (st.compression_method != 0 && st.compression_method != Z_DEFLATED)
        damaged(file, "часть " + part_ + " сжата неизвестным способом");
    if (unzOpenCurrentFile(zip) != UNZ_OK) damaged(file, "не открывается часть " + part_);
    open_ = true;
}

ZipArchive::PartReader::~PartReader() {
    if (open_) unzCloseCurrentFile(handle(archive_.zip_));
}

std::size_t ZipArchive::PartReader::read(char* buf, std::size_t size) {
    const unzFile zip = handle(archive_.zip_);
    const std::string& file = archive_.name();
    if (!open_) return 0;
    const int n =
        unzReadCurrentFile(zip, buf, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (n < 0) damaged(file, "часть " + part_ + " не распаковывается");
    total_ += static_cast<std::uint64_t>(n);
    if (n == 0) {
        // The library stops at the declared size, so a part that inflates to less is cut
        // short or declares too much. It compares the CRC only once the declared size has
        // been inflated, as closing the part then does.
        open_ = false;
        const int closed = unzCloseCurrentFile(zip);
        if (total_ != size_)
            damaged(file, "часть " + part_ + " распаковывается в " + std::to_string(total_) +
                              " байт, а объявлено " + std::to_string(size_));
        if (closed == UNZ_CRCERROR)
            damaged(file, "контрольная сумма (CRC) части " + part_ + " не сходится");
        if (closed != UNZ_OK) damaged(file, "часть " + part_ + " не распаковывается");
    }
    return static_cast<std::size_t>(n);
}

void ZipArchive::PartReader::finish() {
    std::vector<char> scratch(1u << 16);
    while (read(scratch.data(), scratch.size()) > 0) {
    }
}

} // namespace kliche::workbook
