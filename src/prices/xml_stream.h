#pragma once
// A hardened streaming XML parser over one part of a workbook archive (expat
// underneath). A handler receives the elements it asks for and answers each event with
// what the parser does next: go on, skip the rest of an element unparsed, or stop. A
// fault in the content is reported with fail() and ends the parse with that message.

#include "prices/zip_archive.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kliche::workbook {

// Longest text kept for one cell or one setting (bytes of UTF-8).
inline constexpr std::size_t kMaxTextBytes = 1u << 20;
// Deepest element nesting accepted.
inline constexpr int kMaxDepth = 256;
// Most bytes the parser may hold for one unfinished token (a giant tag or comment).
inline constexpr std::uint64_t kMaxPendingBytes = 16ull << 20;

// What the parser does after an event.
class Next {
public:
    enum class Action { Continue, SkipElement, Stop };
    static constexpr Next proceed() { return Next(Action::Continue, 0); }
    static constexpr Next stop() { return Next(Action::Stop, 0); }
    // Skip what remains of the open element at `depth` (the one just started, or one of
    // its ancestors): no events arrive for it, not even its end, and parsing carries on
    // after its end tag. Skipped content is only scanned for balanced, matching tags,
    // which costs far less than parsing it.
    static constexpr Next skipElement(int depth) { return Next(Action::SkipElement, depth); }

    Action action() const { return action_; }
    int depth() const { return depth_; }

private:
    constexpr Next(Action action, int depth) : action_(action), depth_(depth) {}
    Action action_;
    int depth_;
};

// A start tag as the handler sees it. Names arrive split into namespace URI and local name.
struct XmlElement {
    std::string_view ns, local;
    int depth; // the root is 1
    const char** attributes;
    // The value of attribute `local` in namespace `ns` ("" for none), or nullptr.
    const char* attribute(std::string_view ns, std::string_view local) const;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual Next startElement(const XmlElement& element) = 0;
    virtual Next endElement(std::string_view ns, std::string_view local) {
        (void)ns, (void)local;
        return Next::proceed();
    }
    virtual Next characters(std::string_view text) {
        (void)text;
        return Next::proceed();
    }

    // Why the handler gave up on the content, or empty.
    const std::string& fault() const { return fault_; }
    // The fault is a workbook beyond what a real one holds, not a damaged one.
    bool refused() const { return refused_; }

protected:
    // Records a fault in the content; the parse ends with it. Returns Next::stop() for
    // use as `return fail(...)`.
    Next fail(std::string why) {
        if (fault_.empty()) fault_ = std::move(why);
        return Next::stop();
    }
    // Refuses the workbook for holding more than a real one can: the parse ends with
    // "Книга цен FILE отклонена: " + why + ".". Returns Next::stop().
    Next refuse(std::string why) {
        refused_ = fault_.empty();
        return fail(std::move(why));
    }
    // Appends to `text`, failing with `why` when it grows past kMaxTextBytes.
    Next appendBounded(std::string& text, std::string_view piece, const char* why);

private:
    std::string fault_;
    bool refused_ = false;
};

// Parses part `part` of `archive` with `handler`. A DOCTYPE (and with it any entity)
// is refused, external entities are never fetched, and depth and token size are bounded.
// Content the handler skips is checked only for balanced, matching tags (and the same
// depth and token bounds); its attributes, text and references are not looked at. When
// the handler stops, the rest of the part is inflated unparsed, so that a part read from
// is always checked against its length and CRC.
void parsePart(ZipArchive& archive, std::string_view part, std::uint64_t limit,
               XmlHandler& handler);

} // namespace kliche::workbook
