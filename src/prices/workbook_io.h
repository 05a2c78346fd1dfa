#pragma once
// The two building blocks of the workbook reader: an archive whose parts are inflated
// only up to a bound, and a hardened streaming XML parser over such a part. The file
// comes from outside, so everything here assumes it may be damaged or hostile.

#include "price_loader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <expat.h>

struct zip;
struct zip_file;
struct zip_source;

namespace kliche::workbook {

// Bounds on what one part may inflate to. A sheet (or the ods content) may be large
// because data below the price table counts too; the rest are small by nature.
inline constexpr std::uint64_t kLargePartLimit = 256ull << 20;
inline constexpr std::uint64_t kSmallPartLimit = 16ull << 20;
// A part above this size that inflates more than kMaxRatio times is a bomb, not a sheet.
inline constexpr std::uint64_t kRatioCheckFrom = 4ull << 20;
inline constexpr std::uint64_t kMaxRatio = 500;
// Longest text kept for one cell or one setting (bytes of UTF-8).
inline constexpr std::size_t kMaxTextBytes = 1u << 20;
// Deepest element nesting accepted.
inline constexpr int kMaxDepth = 256;
// Most bytes the parser may hold for one unfinished token (a giant tag or comment).
inline constexpr std::uint64_t kMaxPendingBytes = 16ull << 20;

// Messages name the workbook by its full path; every failure carries it.
[[noreturn]] void fail(const std::string& file, const std::string& what);
[[noreturn]] void damaged(const std::string& file, const std::string& detail);

class Archive {
public:
    // Takes ownership of `source`. Throws PriceError when it is no readable zip;
    // `startsLikeZip` tells a damaged archive from a file of another kind.
    Archive(zip_source* source, std::string displayName, bool startsLikeZip);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::string& name() const { return name_; }
    // Part names are compared without regard to case, as the package formats want.
    std::optional<std::uint64_t> find(std::string_view part) const;
    std::uint64_t entryCount() const;

    // Reads a small part whole (at most `limit` bytes, else fails).
    std::string readWhole(std::uint64_t index, std::string_view part, std::uint64_t limit);

    zip* handle() const { return zip_; }

private:
    zip* zip_ = nullptr;
    std::string name_;
};

// One part being inflated, refused up front when its declared size or its compression
// ratio is out of bounds, and stopped when it inflates past `limit` anyway.
class Part {
public:
    Part(Archive& archive, std::uint64_t index, std::string_view part, std::uint64_t limit);
    ~Part();
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    // The next bytes into buf; 0 at the end of the part.
    std::size_t read(char* buf, std::size_t size);

private:
    Archive& archive_;
    std::string part_;
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    zip_file* file_ = nullptr;
};

// Receives the parse events of one part. Names arrive split into namespace URI and local name.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(std::string_view ns, std::string_view local,
                              const XML_Char** attributes) = 0;
    virtual void endElement(std::string_view ns, std::string_view local) = 0;
    virtual void characters(std::string_view) {}
    // Set by a handler when it has everything it needs; parsing then stops quietly.
    bool done = false;
    // Set by a handler for a fault in the content; parsing then stops with this message.
    std::string fault;
    // Depth of the element whose start is being reported (the root is 1).
    int depth = 0;
    // Set by startElement to the depth of an open element (the one just started or one
    // of its ancestors) whose remaining content the handler does not need: no events
    // arrive for it, not even its end, and parsing carries on after its end tag.
    // Skipped content is only scanned for its markup (see parsePart), which is much
    // cheaper than parsing it.
    int skipDepth = 0;
};

// The value of attribute `local` in namespace `ns` ("" for none), or nullptr.
const char* attribute(const XML_Char** attributes, std::string_view ns, std::string_view local);

// Parses part `part` of `archive` with `handler`. A DOCTYPE (and with it any entity)
// is refused, external entities are never fetched, and depth and token size are bounded.
// Content the handler skips is checked only for balanced, matching tags (and the same
// depth and token bounds); its attributes, text and references are not looked at.
void parsePart(Archive& archive, std::string_view part, std::uint64_t limit, XmlHandler& handler);

// Appends `piece` to `text`, failing on the workbook when it grows past kMaxTextBytes.
bool appendBounded(std::string& text, std::string_view piece);

// "2024-01-15T10:30:00" → 45306.4375 (days since 1899-12-30), nullopt if malformed.
std::optional<double> isoDateToSerial(std::string_view text);
// "PT12H30M00S" → 0.520833... (fraction of a day), nullopt if malformed.
std::optional<double> isoDurationToDays(std::string_view text);
// A plain decimal number as the file formats write it ("1.5E-3"), finite only.
std::optional<double> parseXmlNumber(std::string_view text);

// Index into priceCells() of the cell at (row, column), or -1 when it is not one of them.
int priceCellAt(std::uint64_t row, std::uint64_t column);

// The format readers; both fill `cells` and throw PriceError on anything unusable.
void readXlsx(Archive& archive, PriceCellValues& cells);
void readOds(Archive& archive, PriceCellValues& cells);

} // namespace kliche::workbook
