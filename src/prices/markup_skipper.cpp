#include "prices/markup_skipper.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kliche::workbook {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte from `p` on that is one of `Cs`, or `end`. Start tags are most of the
// bytes of a table passed over, so where it can this looks at sixteen bytes at a time.
template <char... Cs> const char* findFirstOf(const char* p, const char* end) {
#ifdef __SSE2__
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !((*p == Cs) || ...))
        ++p;
    return p;
}

} // namespace

// The qualified name of a raw start tag ("<table:table ...>" → "table:table").
std::string_view tagName(std::string_view tag) {
    if (tag.size() < 2) return {};
    const char* const begin = tag.data() + 1;
    const char* const end =
        findFirstOf<' ', '\t', '\n', '\r', '/', '>'>(begin, tag.data() + tag.size());
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

void MarkupSkipper::open(std::string_view name) {
    starts_.push_back(names_.size());
    names_.append(name);
}

void MarkupSkipper::append(std::string_view bytes) {
    buf_.append(bytes);
}

char* MarkupSkipper::reserve(std::size_t n) {
    reserved_ = buf_.size();
    buf_.resize(reserved_ + n);
    return buf_.data() + reserved_;
}

void MarkupSkipper::added(std::size_t n) {
    buf_.resize(reserved_ + n);
}

void MarkupSkipper::dropScanned() {
    buf_.erase(0, pos_);
    resume_ = resume_ > pos_ ? resume_ - pos_ : 0;
    pos_ = 0;
}

void MarkupSkipper::closeInnermost() {
    names_.resize(starts_.back());
    starts_.pop_back();
}

MarkupSkipper::Result MarkupSkipper::scan() {
    const std::string_view view(buf_);
    const std::size_t n = view.size();
    while (!starts_.empty()) {
        if (resume_ <= pos_) { // between constructs
            const void* lt = std::memchr(view.data() + pos_, '<', n - pos_);
            if (!lt) {
                pos_ = resume_ = n;
                return Result::More;
            }
            pos_ = static_cast<std::size_t>(static_cast<const char*>(lt) - view.data());
            resume_ = pos_ + 1;
            quote_ = 0;
        }
        if (n - pos_ < 2) return Result::More;
        const char kind = view[pos_ + 1];
        if (kind == '!' || kind == '?') {
            const std::string_view head = view.substr(pos_, 9);
            std::string_view close;
            std::size_t body = 0;
            if (kind == '?') {
                close = "?>";
                body = pos_ + 2;
            } else if (head.starts_with("<!--")) {
                close = "-->";
                body = pos_ + 4;
            } else if (head.starts_with("<![CDATA[")) {
                close = "]]>";
                body = pos_ + 9;
            } else if (std::string_view("<!--").starts_with(head) ||
                       std::string_view("<![CDATA[").starts_with(head)) {
                return Result::More;
            } else {
                return Result::Invalid;
            }
            const std::size_t from = std::max(resume_, body);
            const std::size_t at = view.find(close, from);
            if (at == std::string_view::npos) {
                resume_ = std::max(from, n - std::min(n, close.size() - 1));
                return Result::More;
            }
            pos_ = resume_ = at + close.size();
        } else if (kind == '/') {
            // Nearly always the end tag of the innermost open element, written plainly.
            const std::string_view open = std::string_view(names_).substr(starts_.back());
            if (n - pos_ > open.size() + 2 && view[pos_ + 2 + open.size()] == '>' &&
                view.substr(pos_ + 2, open.size()) == open) {
                closeInnermost();
                pos_ = resume_ = pos_ + open.size() + 3;
                continue;
            }
            const std::size_t gt = view.find('>', std::max(resume_, pos_ + 2));
            if (gt == std::string_view::npos) {
                resume_ = n;
                return Result::More;
            }
            std::string_view name = view.substr(pos_ + 2, gt - pos_ - 2);
            while (!name.empty() && isSpace(name.back()))
                name.remove_suffix(1);
            if (name.empty()) return Result::Invalid;
            for (const char c : name)
                if (isSpace(c) || c == '<') return Result::Invalid;
            if (name != std::string_view(names_).substr(starts_.back())) return Result::Mismatch;
            closeInnermost();
            pos_ = resume_ = gt + 1;
        } else {
            std::size_t i = std::max(resume_, pos_ + 1);
            char q = quote_;
            for (; i < n; ++i) {
                i = static_cast<std::size_t>(
                    findFirstOf<'"', '\'', '<', '>'>(view.data() + i, view.data() + n) -
                    view.data());
                if (i == n) break;
                const char c = view[i];
                if (c == '<') return Result::Invalid;
                if (q) { // inside an attribute value only its own quote counts
                    if (c == q) q = 0;
                } else if (c == '>') {
                    break;
                } else {
                    q = c;
                }
            }
            if (i == n) {
                resume_ = n;
                quote_ = q;
                return Result::More;
            }
            const std::string_view name = tagName(view.substr(pos_, i + 1 - pos_));
            if (name.empty()) return Result::Invalid;
            if (view[i - 1] != '/') {
                if (depth() + 1 > maxDepth_) return Result::TooDeep;
                open(name);
            }
            pos_ = resume_ = i + 1;
            quote_ = 0;
        }
    }
    return Result::Closed;
}

} // namespace kliche::workbook
