#pragma once
// Passing over markup the reader does not need, without parsing it: the tables of an
// .ods before the active one, and the rows after the price rows. Such content is only
// scanned for the end of the element it sits in, which costs a small part of what
// parsing it would.
//
// Outside markup a '<' always starts a tag, comment, CDATA section or processing
// instruction (XML allows no bare '<' in text or attribute values), so text is passed
// over with memchr; comments, CDATA and processing instructions are passed over to
// their closing delimiter, so markup-like text inside them is not mistaken for tags;
// start tags are read quote by quote, because a '>' or "/>" may stand in an attribute
// value. Every end tag must name the element it closes, as in any XML, so the skipped
// content cannot end early or late without the file being refused.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kliche::workbook {

class MarkupSkipper {
public:
    enum class Result {
        More,     // the bytes so far are scanned; append more
        Closed,   // every open element has ended; rest() follows the last end tag
        Invalid,  // markup no XML allows
        Mismatch, // an end tag naming another element than the one it closes
        TooDeep,  // nesting beyond maxDepth
    };

    // `maxDepth` bounds the nesting of the open elements and everything inside them.
    explicit MarkupSkipper(std::size_t maxDepth) : maxDepth_(maxDepth) {}

    // An element open when scanning starts, outermost first (its name as written).
    void open(std::string_view name);
    std::size_t depth() const { return starts_.size(); }

    // Adds bytes to scan: append() copies them; reserve(n) gives room for n bytes to be
    // written in place, and added(count) says how many of them were.
    void append(std::string_view bytes);
    char* reserve(std::size_t n);
    void added(std::size_t count);

    Result scan();

    // The bytes scanned since the last dropScanned(), the bytes held (scanned or not),
    // and after Closed the bytes that follow the end of the skipped content.
    std::string_view scanned() const { return std::string_view(buf_).substr(0, pos_); }
    std::size_t held() const { return buf_.size(); }
    std::string_view rest() const { return std::string_view(buf_).substr(pos_); }
    void dropScanned();

private:
    void closeInnermost();

    std::size_t maxDepth_;
    std::string buf_;                 // bytes not yet dropped
    std::size_t pos_ = 0;             // where scanning goes on
    std::size_t reserved_ = 0;        // where the room from reserve() starts
    std::string names_;               // the open names, one after another
    std::vector<std::size_t> starts_; // where each begins in names_
    std::size_t resume_ = 0; // where the construct at pos_ is read on; <= pos_ between constructs
    char quote_ = 0;         // the quote open at resume_ in a start tag
};

// The qualified name of a raw start tag ("<table:table ...>" → "table:table").
std::string_view tagName(std::string_view tag);

} // namespace kliche::workbook
