#include "workbook_io.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <zip.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kliche::workbook {

void fail(const std::string& file, const std::string& what) {
    throw PriceError("Книга цен " + file + " " + what);
}

void damaged(const std::string& file, const std::string& detail) {
    fail(file, "повреждена: " + detail + ".");
}

namespace {

std::string megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " МБ";
}

} // namespace

// ---- Archive ------------------------------------------------------------------------

Archive::Archive(zip_source* source, std::string displayName, bool startsLikeZip)
    : name_(std::move(displayName)) {
    zip_error_t error;
    zip_error_init(&error);
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!zip_) {
        zip_source_free(source);
        if (code == ZIP_ER_NOZIP && !startsLikeZip)
            fail(name_, "не является книгой Excel (.xlsx, .xlsm) или OpenDocument (.ods).");
        damaged(name_, "архив не читается (оглавление архива испорчено или файл обрезан)");
    }
}

Archive::~Archive() {
    if (zip_) zip_discard(zip_);
}

std::optional<std::uint64_t> Archive::find(std::string_view part) const {
    const std::string name(part);
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

std::uint64_t Archive::entryCount() const {
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

std::string Archive::readWhole(std::uint64_t index, std::string_view part, std::uint64_t limit) {
    Part stream(*this, index, part, limit);
    std::string out;
    char buf[16384];
    while (const std::size_t n = stream.read(buf, sizeof buf))
        out.append(buf, n);
    return out;
}

Part::Part(Archive& archive, std::uint64_t index, std::string_view part, std::uint64_t limit)
    : archive_(archive), part_(part), limit_(limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.handle(), index, 0, &st) != 0)
        damaged(archive_.name(), "не читается часть " + part_);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit_)
        fail(archive_.name(), "отклонена: часть " + part_ + " распаковывается в " +
                                  megabytes(st.size) + ", больше допустимых " + megabytes(limit_) +
                                  ".");
    if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) &&
        st.size >= kRatioCheckFrom && st.size / (st.comp_size + 1) > kMaxRatio)
        fail(archive_.name(), "отклонена: часть " + part_ + " сжата в " +
                                  std::to_string(st.size / (st.comp_size + 1)) +
                                  " раз, так сжимаются только искусственные данные.");
    file_ = zip_fopen_index(archive_.handle(), index, 0);
    if (!file_) {
        const int code = zip_error_code_zip(zip_get_error(archive_.handle()));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            fail(archive_.name(), "защищена паролем. Снимите пароль в программе электронных таблиц "
                                  "и сохраните книгу.");
        if (code == ZIP_ER_COMPNOTSUPP)
            damaged(archive_.name(), "часть " + part_ + " сжата неизвестным способом");
        damaged(archive_.name(), "не открывается часть " + part_);
    }
}

Part::~Part() {
    if (file_) zip_fclose(file_);
}

std::size_t Part::read(char* buf, std::size_t size) {
    const zip_int64_t n = zip_fread(file_, buf, size);
    if (n < 0) damaged(archive_.name(), "часть " + part_ + " не распаковывается");
    total_ += static_cast<std::uint64_t>(n);
    if (total_ > limit_)
        fail(archive_.name(), "отклонена: часть " + part_ + " распаковывается больше чем в " +
                                  megabytes(limit_) + ".");
    return static_cast<std::size_t>(n);
}

// ---- XML ----------------------------------------------------------------------------

const char* attribute(const XML_Char** attributes, std::string_view ns, std::string_view local) {
    for (const XML_Char** a = attributes; a && *a; a += 2) {
        const std::string_view name(a[0]);
        const auto bar = name.rfind('|');
        const std::string_view attrNs =
            bar == std::string_view::npos ? std::string_view() : name.substr(0, bar);
        const std::string_view attrLocal =
            bar == std::string_view::npos ? name : name.substr(bar + 1);
        if (attrLocal == local && attrNs == ns) return a[1];
    }
    return nullptr;
}

bool appendBounded(std::string& text, std::string_view piece) {
    if (text.size() + piece.size() > kMaxTextBytes) return false;
    text.append(piece);
    return true;
}

namespace {

// Start tags are kept for the open elements this shallow, so that parsing can resume
// after skipped content with their namespace declarations in force again.
constexpr int kKeptTags = 8;
constexpr std::size_t kMaxKeptTag = 64u << 10;
constexpr int kChunk = 65536;

struct ParseState {
    explicit ParseState(XmlHandler& h) : handler(h) {}
    XML_Parser parser = nullptr;
    XmlHandler& handler;
    int depth = 0;
    std::string refused; // why the parse was stopped by us, apart from the handler's own reasons
    std::uint64_t lastEvent = 0;
    // The raw start tags of the open elements up to kKeptTags deep; empty when not kept.
    std::vector<std::string> openTags = std::vector<std::string>(kKeptTags);
    // The raw bytes are UTF-8 (or ASCII), so they can be scanned and fed to a new parser.
    bool utf8 = true;
    // Re-opening the kept ancestors in a new parser: no events for the handler.
    bool priming = false;
    // While above 0, the element at this depth is being skipped event by event.
    int quietFrom = 0;
    // A skip handed over to the scanner: the depth of the skipped element, the names of
    // its open elements (outermost first), the bytes after the current tag and their line.
    int skipTo = 0;
    std::vector<std::string> skipOpen;
    std::string skipRest;
    std::uint64_t skipLine = 0;
    // Line of the first byte this parser got after the re-opened tags (which hold no line break).
    std::uint64_t lineBase = 1;
};

// Counts line breaks the way the parser reports lines: CR LF, CR and LF each end a line.
struct LineCounter {
    std::uint64_t line = 1;
    bool lastCR = false;
    void count(std::string_view bytes) {
        if (bytes.empty()) return;
        if (!std::memchr(bytes.data(), '\r', bytes.size())) {
            // memchr from break to break: a part is often one long line, or lines of
            // some dozens of bytes, and either way this beats looking at every byte.
            const char* const end = bytes.data() + bytes.size();
            for (const char* p = bytes.data();
                 (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
                ++line;
            if (lastCR && bytes.front() == '\n') --line;
            lastCR = false;
            return;
        }
        for (const char c : bytes) {
            if (c == '\r' || (c == '\n' && !lastCR)) ++line;
            lastCR = c == '\r';
        }
    }
};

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

// The qualified name of a raw start tag ("<table:table ...>" → "table:table").
std::string_view tagName(std::string_view tag) {
    if (tag.size() < 2) return {};
    const char* const begin = tag.data() + 1;
    const char* const end =
        findFirstOf<' ', '\t', '\n', '\r', '/', '>'>(begin, tag.data() + tag.size());
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

void split(const XML_Char* name, std::string_view& ns, std::string_view& local) {
    const std::string_view full(name);
    const auto bar = full.rfind('|');
    if (bar == std::string_view::npos) {
        ns = {};
        local = full;
    } else {
        ns = full.substr(0, bar);
        local = full.substr(bar + 1);
    }
}

void mark(ParseState& s) {
    const XML_Index at = XML_GetCurrentByteIndex(s.parser);
    if (at > 0) s.lastEvent = static_cast<std::uint64_t>(at);
}

void stopIfFinished(ParseState& s) {
    if (s.handler.done || !s.handler.fault.empty()) XML_StopParser(s.parser, XML_FALSE);
}

// The raw bytes of the current event, when the parser still holds them.
std::optional<std::string_view> currentTag(ParseState& s) {
    int offset = 0, size = 0;
    const char* context = s.utf8 ? XML_GetInputContext(s.parser, &offset, &size) : nullptr;
    const int count = XML_GetCurrentByteCount(s.parser);
    if (!context || offset < 0 || count <= 0 || offset + count > size) return std::nullopt;
    return std::string_view(context + offset, static_cast<std::size_t>(count));
}

void keepTag(ParseState& s) {
    if (s.depth > kKeptTags) return;
    std::string& kept = s.openTags[static_cast<std::size_t>(s.depth - 1)];
    const auto tag = currentTag(s);
    if (tag && tag->size() <= kMaxKeptTag)
        kept.assign(*tag);
    else
        kept.clear();
}

// The handler asked to skip the rest of the element at depth handler.skipDepth. When the
// raw bytes and the start tags of every open element are at hand, the parser is stopped
// and the scanner takes over from the end of the current tag; else the events are
// dropped one by one until that element ends.
void beginSkip(ParseState& s) {
    const int target = std::clamp(s.handler.skipDepth, 1, s.depth);
    s.handler.skipDepth = 0;
    if (s.handler.done || !s.handler.fault.empty()) return;
    s.quietFrom = target; // also drops the end of an empty element the parser reports next
    const auto tag = currentTag(s);
    // Skipping the root would leave nothing to re-open: the parser must see the end of the
    // document.
    bool known = tag && target > 1 && s.depth <= kKeptTags;
    for (int d = 1; known && d < s.depth; ++d)
        known = !s.openTags[static_cast<std::size_t>(d - 1)].empty();
    if (!known) return;
    const bool empty = tag->size() >= 2 && (*tag)[tag->size() - 2] == '/';
    s.skipOpen.clear();
    for (int d = target; d < s.depth; ++d)
        s.skipOpen.emplace_back(tagName(s.openTags[static_cast<std::size_t>(d - 1)]));
    if (!empty) s.skipOpen.emplace_back(tagName(*tag));
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(s.parser, &offset, &size);
    const std::size_t after = static_cast<std::size_t>(offset) + tag->size();
    s.skipRest.assign(context + after, static_cast<std::size_t>(size) - after);
    LineCounter lines;
    lines.line = s.lineBase + XML_GetCurrentLineNumber(s.parser) - 1;
    lines.count(*tag);
    s.skipLine = lines.line;
    s.skipTo = target;
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    if (++s.depth > kMaxDepth) {
        s.refused = "элементы вложены глубже " + std::to_string(kMaxDepth) + " уровней";
        XML_StopParser(s.parser, XML_FALSE);
        return;
    }
    if (s.priming || s.quietFrom > 0) return;
    keepTag(s);
    std::string_view ns, local;
    split(name, ns, local);
    s.handler.depth = s.depth;
    s.handler.startElement(ns, local, attributes);
    if (s.handler.skipDepth > 0) beginSkip(s);
    if (s.skipTo == 0) stopIfFinished(s);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    const int closing = s.depth--;
    if (s.priming) return;
    if (s.quietFrom > 0) {
        if (closing == s.quietFrom) s.quietFrom = 0;
        return;
    }
    std::string_view ns, local;
    split(name, ns, local);
    s.handler.depth = closing;
    s.handler.endElement(ns, local);
    stopIfFinished(s);
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    if (s.priming || s.quietFrom > 0) return;
    s.handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
    stopIfFinished(s);
}

void XMLCALL onOther(void* data, const XML_Char*, const XML_Char*) {
    mark(*static_cast<ParseState*>(data));
}
void XMLCALL onComment(void* data, const XML_Char*) {
    mark(*static_cast<ParseState*>(data));
}

// Only UTF-8 bytes are scanned by hand; another encoding is parsed event by event.
void XMLCALL onXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    if (!encoding) return;
    const std::string_view e(encoding);
    constexpr std::string_view utf8 = "utf-8";
    s.utf8 = s.utf8 && e.size() == utf8.size() &&
             std::equal(e.begin(), e.end(), utf8.begin(),
                        [](char a, char b) { return (a | 0x20) == b; });
}

// A workbook part never needs a document type declaration; refusing it outright rules
// out entity expansion attacks and any reference to outside files.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& s = *static_cast<ParseState*>(data);
    s.refused = "объявление DTD (DOCTYPE) недопустимо";
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& s = *static_cast<ParseState*>(data);
    s.refused = "объявление сущности недопустимо";
    XML_StopParser(s.parser, XML_FALSE);
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                             const XML_Char*) {
    return XML_STATUS_ERROR; // never fetched
}

using ParserPtr = std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)>;

ParserPtr newParser(ParseState& state) {
    ParserPtr parser(XML_ParserCreateNS(nullptr, '|'), &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    XML_Parser p = parser.get();
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onCharacters);
    XML_SetProcessingInstructionHandler(p, onOther);
    XML_SetCommentHandler(p, onComment);
    XML_SetXmlDeclHandler(p, onXmlDecl);
    XML_SetStartDoctypeDeclHandler(p, onDoctype);
    XML_SetEntityDeclHandler(p, onEntityDecl);
    XML_SetExternalEntityRefHandler(p, onExternalEntity);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    return parser;
}

// Finds the end of skipped content in the raw bytes without parsing it. Outside markup
// a '<' always starts a tag, comment, CDATA section or processing instruction (XML
// allows no bare '<' in text or attribute values), so text is passed over with memchr;
// comments, CDATA and processing instructions are passed over to their closing
// delimiter, so markup-like text inside them is not mistaken for tags; start tags are
// read quote by quote, because a '>' or "/>" may stand in an attribute value. Every end
// tag must name the element it closes, as in any XML, so the skipped content cannot
// end early or late without the file being refused.
class Skipper {
public:
    enum class Result { More, Closed, Invalid, Mismatch, TooDeep };

    std::string buf; // unscanned bytes from `pos` on
    std::size_t pos = 0;

    void open(std::string_view name) {
        starts_.push_back(names_.size());
        names_.append(name);
    }
    std::size_t depth() const { return starts_.size(); }
    // Drops the scanned bytes before `pos`.
    void compact() {
        buf.erase(0, pos);
        resume_ = resume_ > pos ? resume_ - pos : 0;
        pos = 0;
    }

    Result scan(std::size_t outerDepth) {
        const std::string_view view(buf);
        const std::size_t n = view.size();
        while (!starts_.empty()) {
            if (resume_ <= pos) { // between constructs
                const void* lt = std::memchr(view.data() + pos, '<', n - pos);
                if (!lt) {
                    pos = resume_ = n;
                    return Result::More;
                }
                pos = static_cast<std::size_t>(static_cast<const char*>(lt) - view.data());
                resume_ = pos + 1;
                quote_ = 0;
            }
            if (n - pos < 2) return Result::More;
            const char kind = view[pos + 1];
            if (kind == '!' || kind == '?') {
                const std::string_view head = view.substr(pos, 9);
                std::string_view close;
                std::size_t body = 0;
                if (kind == '?') {
                    close = "?>";
                    body = pos + 2;
                } else if (head.starts_with("<!--")) {
                    close = "-->";
                    body = pos + 4;
                } else if (head.starts_with("<![CDATA[")) {
                    close = "]]>";
                    body = pos + 9;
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
                pos = resume_ = at + close.size();
            } else if (kind == '/') {
                // Nearly always the end tag of the innermost open element, written plainly.
                const std::string_view open = std::string_view(names_).substr(starts_.back());
                if (n - pos > open.size() + 2 && view[pos + 2 + open.size()] == '>' &&
                    view.substr(pos + 2, open.size()) == open) {
                    closeInnermost();
                    pos = resume_ = pos + open.size() + 3;
                    continue;
                }
                const std::size_t gt = view.find('>', std::max(resume_, pos + 2));
                if (gt == std::string_view::npos) {
                    resume_ = n;
                    return Result::More;
                }
                std::string_view name = view.substr(pos + 2, gt - pos - 2);
                while (!name.empty() && isSpace(name.back()))
                    name.remove_suffix(1);
                if (name.empty()) return Result::Invalid;
                for (const char c : name)
                    if (isSpace(c) || c == '<') return Result::Invalid;
                if (name != std::string_view(names_).substr(starts_.back()))
                    return Result::Mismatch;
                closeInnermost();
                pos = resume_ = gt + 1;
            } else {
                std::size_t i = std::max(resume_, pos + 1);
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
                const std::string_view name = tagName(view.substr(pos, i + 1 - pos));
                if (name.empty()) return Result::Invalid;
                if (view[i - 1] != '/') {
                    if (outerDepth + depth() + 1 > static_cast<std::size_t>(kMaxDepth))
                        return Result::TooDeep;
                    open(name);
                }
                pos = resume_ = i + 1;
                quote_ = 0;
            }
        }
        return Result::Closed;
    }

private:
    void closeInnermost() {
        names_.resize(starts_.back());
        starts_.pop_back();
    }

    std::string names_;               // the open names, one after another
    std::vector<std::size_t> starts_; // where each begins in names_
    std::size_t resume_ = 0; // where the construct at pos is read on; <= pos between constructs
    char quote_ = 0;         // the quote open at resume_ in a start tag
};

bool looksLikeUtf8(const char* bytes, std::size_t n) {
    // UTF-16 and UTF-32 start with a byte order mark or a zero byte next to '<'.
    if (n < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    return b0 != 0 && b1 != 0 && b0 != 0xFE && b0 != 0xFF;
}

} // namespace

void parsePart(Archive& archive, std::string_view part, std::uint64_t limit, XmlHandler& handler) {
    const auto index = archive.find(part);
    if (!index) damaged(archive.name(), "нет части " + std::string(part));

    ParseState state(handler);
    ParserPtr parser = newParser(state);

    Part stream(archive, *index, part, limit);
    const std::string where = "часть " + std::string(part);
    const auto notXml = [&](std::uint64_t line, XML_Error code) {
        damaged(archive.name(), where + " не является правильным XML (строка " +
                                    std::to_string(line) + ", ошибка «" + XML_ErrorString(code) +
                                    "»)");
    };
    const auto tooLong = [&] {
        damaged(archive.name(),
                where + ": слишком длинный тег, комментарий или текст без разметки");
    };

    // Skips to the end of the element the handler gave up, then starts a new parser
    // there with the kept ancestors re-opened; returns the bytes to feed it next.
    const auto skip = [&]() -> std::string {
        Skipper skipper;
        for (const std::string& name : state.skipOpen)
            skipper.open(name);
        skipper.buf = std::move(state.skipRest);
        LineCounter lines;
        lines.line = state.skipLine;
        const std::size_t outer = static_cast<std::size_t>(state.skipTo - 1);
        state.skipTo = 0;
        for (;;) {
            const Skipper::Result result = skipper.scan(outer);
            if (result == Skipper::Result::Closed) break;
            lines.count(std::string_view(skipper.buf).substr(0, skipper.pos));
            skipper.compact();
            if (result == Skipper::Result::TooDeep)
                damaged(archive.name(), where + ": элементы вложены глубже " +
                                            std::to_string(kMaxDepth) + " уровней");
            if (result == Skipper::Result::Invalid) notXml(lines.line, XML_ERROR_INVALID_TOKEN);
            if (result == Skipper::Result::Mismatch) notXml(lines.line, XML_ERROR_TAG_MISMATCH);
            if (skipper.buf.size() > kMaxPendingBytes) tooLong();
            const std::size_t had = skipper.buf.size();
            skipper.buf.resize(had + kChunk);
            const std::size_t n = stream.read(skipper.buf.data() + had, kChunk);
            skipper.buf.resize(had + n);
            if (n == 0)
                notXml(lines.line, had > 0 ? XML_ERROR_UNCLOSED_TOKEN : XML_ERROR_NO_ELEMENTS);
        }
        lines.count(std::string_view(skipper.buf).substr(0, skipper.pos));

        std::string ancestors;
        for (std::size_t d = 0; d < outer; ++d)
            ancestors += state.openTags[d];
        std::replace_if(
            ancestors.begin(), ancestors.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        parser = newParser(state);
        state.depth = 0;
        state.quietFrom = 0;
        state.priming = true;
        const XML_Status primed = XML_Parse(state.parser, ancestors.data(),
                                            static_cast<int>(ancestors.size()), XML_FALSE);
        state.priming = false;
        if (primed != XML_STATUS_OK || state.depth != static_cast<int>(outer) ||
            !state.refused.empty())
            notXml(lines.line, XML_GetErrorCode(state.parser));
        state.lineBase = lines.line;
        state.lastEvent = ancestors.size();
        return skipper.buf.substr(skipper.pos);
    };

    std::uint64_t fed = 0;
    bool started = false;
    std::string carry; // bytes read past a skip, fed before reading on
    for (;;) {
        XML_Parser p = state.parser;
        std::size_t n = 0;
        XML_Status status;
        if (!carry.empty()) {
            const std::string bytes = std::move(carry);
            carry.clear();
            n = bytes.size();
            fed = state.lastEvent + n;
            status = XML_Parse(p, bytes.data(), static_cast<int>(n), XML_FALSE);
        } else {
            void* buf = XML_GetBuffer(p, kChunk);
            if (!buf) throw std::bad_alloc();
            n = stream.read(static_cast<char*>(buf), kChunk);
            if (!started && n > 0) {
                state.utf8 = looksLikeUtf8(static_cast<const char*>(buf), n);
                started = true;
            }
            fed += n;
            status = XML_ParseBuffer(p, static_cast<int>(n), n == 0);
        }
        if (!state.refused.empty()) damaged(archive.name(), where + ": " + state.refused);
        if (!handler.fault.empty()) damaged(archive.name(), where + ": " + handler.fault);
        if (handler.done) return;
        if (state.skipTo > 0) {
            carry = skip();
            fed = state.lastEvent;
            continue;
        }
        if (status != XML_STATUS_OK)
            notXml(state.lineBase + XML_GetCurrentLineNumber(p) - 1, XML_GetErrorCode(p));
        if (n == 0) return;
        if (fed - state.lastEvent > kMaxPendingBytes) tooLong();
    }
}

// ---- Values -------------------------------------------------------------------------

namespace {

bool digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = text[pos + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

std::optional<double> isoDateToSerial(std::string_view text) {
    std::size_t pos = 0;
    int year, month, day;
    if (!digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
        !digits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !digits(text, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    double seconds = 0;
    if (pos < text.size() && text[pos] == 'T') {
        ++pos;
        int h, m, s = 0;
        if (!digits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' ||
            !digits(text, pos, 2, m))
            return std::nullopt;
        double fraction = 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!digits(text, pos, 2, s)) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                const std::size_t start = pos;
                ++pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                    ++pos;
                const auto f = parseXmlNumber("0" + std::string(text.substr(start, pos - start)));
                if (!f) return std::nullopt;
                fraction = *f;
            }
        }
        if (h > 24 || m > 59 || s > 60) return std::nullopt;
        seconds = h * 3600.0 + m * 60.0 + s + fraction;
    }
    // A time zone, if written, does not move a serial date.
    if (pos < text.size() && text[pos] != 'Z' && text[pos] != '+' && text[pos] != '-')
        return std::nullopt;
    const long long days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        daysFromCivil(1899, 12, 30);
    return static_cast<double>(days) + seconds / 86400.0;
}

std::optional<double> isoDurationToDays(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    if (pos >= text.size() || text[pos++] != 'P') return std::nullopt;
    double seconds = 0;
    bool inTime = false, any = false;
    while (pos < text.size()) {
        if (text[pos] == 'T') {
            if (inTime) return std::nullopt;
            inTime = true;
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.'))
            ++pos;
        if (pos == start || pos >= text.size()) return std::nullopt;
        const auto value = parseXmlNumber(text.substr(start, pos - start));
        if (!value) return std::nullopt;
        const char unit = text[pos++];
        if (!inTime && unit == 'D')
            seconds += *value * 86400;
        else if (!inTime && unit == 'W')
            seconds += *value * 7 * 86400;
        else if (inTime && unit == 'H')
            seconds += *value * 3600;
        else if (inTime && unit == 'M')
            seconds += *value * 60;
        else if (inTime && unit == 'S')
            seconds += *value;
        else
            return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    const double days = seconds / 86400.0;
    return negative ? -days : days;
}

std::optional<double> parseXmlNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "inf" and "nan", which no writer produces for a cell.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int priceCellAt(std::uint64_t row, std::uint64_t column) {
    // The cells sit in rows 2..19 and columns A..N, a table small enough to look up directly.
    static const auto table = [] {
        std::array<std::array<signed char, 15>, 20> t{};
        for (auto& r : t)
            r.fill(-1);
        const auto& cells = priceCells();
        for (std::size_t i = 0; i < cells.size(); ++i)
            t[static_cast<std::size_t>(cells[i].row)][static_cast<std::size_t>(cells[i].column)] =
                static_cast<signed char>(i);
        return t;
    }();
    if (row >= table.size() || column >= table[0].size()) return -1;
    return table[row][column];
}

} // namespace kliche::workbook
