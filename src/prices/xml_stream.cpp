#include "prices/xml_stream.h"

#include "prices/markup_skipper.h"
#include "prices/workbook_errors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <expat.h>

namespace kliche::workbook {

const char* XmlElement::attribute(std::string_view wantedNs, std::string_view wantedLocal) const {
    for (const char** a = attributes; a && *a; a += 2) {
        const std::string_view name(a[0]);
        const auto bar = name.rfind('|');
        const std::string_view attrNs =
            bar == std::string_view::npos ? std::string_view() : name.substr(0, bar);
        const std::string_view attrLocal =
            bar == std::string_view::npos ? name : name.substr(bar + 1);
        if (attrLocal == wantedLocal && attrNs == wantedNs) return a[1];
    }
    return nullptr;
}

Next XmlHandler::appendBounded(std::string& text, std::string_view piece, const char* why) {
    if (text.size() + piece.size() > kMaxTextBytes) return fail(why);
    text.append(piece);
    return Next::proceed();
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
    // The handler has all it needs, or gave up with a fault.
    bool stopped = false;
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

// Acts on a handler's answer to an event other than a start tag.
void follow(ParseState& s, Next next) {
    if (next.action() != Next::Action::Continue || !s.handler.fault().empty()) {
        s.stopped = true;
        XML_StopParser(s.parser, XML_FALSE);
    }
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

// The handler asked to skip the rest of the element at depth `depth`. When the raw bytes
// and the start tags of every open element are at hand, the parser is stopped and the
// scanner takes over from the end of the current tag; else the events are dropped one
// by one until that element ends.
void beginSkip(ParseState& s, int depth) {
    const int target = std::clamp(depth, 1, s.depth);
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
    XmlElement element{{}, {}, s.depth, attributes};
    split(name, element.ns, element.local);
    const Next next = s.handler.startElement(element);
    if (next.action() == Next::Action::SkipElement && s.handler.fault().empty())
        beginSkip(s, next.depth());
    else
        follow(s, next);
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
    follow(s, s.handler.endElement(ns, local));
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    if (s.priming || s.quietFrom > 0) return;
    follow(s, s.handler.characters(std::string_view(text, static_cast<std::size_t>(length))));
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

bool looksLikeUtf8(const char* bytes, std::size_t n) {
    // UTF-16 and UTF-32 start with a byte order mark or a zero byte next to '<'.
    if (n < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    return b0 != 0 && b1 != 0 && b0 != 0xFE && b0 != 0xFF;
}

} // namespace

void parsePart(ZipArchive& archive, std::string_view part, std::uint64_t limit,
               XmlHandler& handler) {
    const auto entry = archive.find(part);
    if (!entry) damaged(archive.name(), "нет части " + std::string(part));

    ParseState state(handler);
    ParserPtr parser = newParser(state);

    ZipArchive::PartReader stream(archive, *entry, limit);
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
        const std::size_t outer = static_cast<std::size_t>(state.skipTo - 1);
        MarkupSkipper skipper(static_cast<std::size_t>(kMaxDepth) - outer);
        for (const std::string& name : state.skipOpen)
            skipper.open(name);
        skipper.append(state.skipRest);
        state.skipRest.clear();
        LineCounter lines;
        lines.line = state.skipLine;
        state.skipTo = 0;
        for (;;) {
            const MarkupSkipper::Result result = skipper.scan();
            if (result == MarkupSkipper::Result::Closed) break;
            lines.count(skipper.scanned());
            skipper.dropScanned();
            if (result == MarkupSkipper::Result::TooDeep)
                damaged(archive.name(), where + ": элементы вложены глубже " +
                                            std::to_string(kMaxDepth) + " уровней");
            if (result == MarkupSkipper::Result::Invalid)
                notXml(lines.line, XML_ERROR_INVALID_TOKEN);
            if (result == MarkupSkipper::Result::Mismatch)
                notXml(lines.line, XML_ERROR_TAG_MISMATCH);
            if (skipper.held() > kMaxPendingBytes) tooLong();
            const std::size_t had = skipper.held();
            const std::size_t n = stream.read(skipper.reserve(kChunk), kChunk);
            skipper.added(n);
            if (n == 0)
                notXml(lines.line, had > 0 ? XML_ERROR_UNCLOSED_TOKEN : XML_ERROR_NO_ELEMENTS);
        }
        lines.count(skipper.scanned());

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
        return std::string(skipper.rest());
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
            // The parser scans an unfinished token (a long comment, tag or text) again
            // from its start at every read; reading at least as much again as is pending
            // keeps that scanning linear in the token's length.
            const auto chunk = static_cast<int>(std::max<std::uint64_t>(
                kChunk, std::min<std::uint64_t>(fed - state.lastEvent, kMaxPendingBytes)));
            void* buf = XML_GetBuffer(p, chunk);
            if (!buf) throw std::bad_alloc();
            n = stream.read(static_cast<char*>(buf), static_cast<std::size_t>(chunk));
            if (!started && n > 0) {
                state.utf8 = looksLikeUtf8(static_cast<const char*>(buf), n);
                started = true;
            }
            fed += n;
            status = XML_ParseBuffer(p, static_cast<int>(n), n == 0);
        }
        if (!state.refused.empty()) damaged(archive.name(), where + ": " + state.refused);
        if (handler.refused()) fail(archive.name(), "отклонена: " + handler.fault() + ".");
        if (!handler.fault().empty()) damaged(archive.name(), where + ": " + handler.fault());
        if (state.stopped) {
            // What follows is not parsed, but inflated all the same, for the CRC.
            stream.finish();
            return;
        }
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

} // namespace kliche::workbook
