#include "workbook_io.h"

#include <charconv>
#include <cmath>
#include <memory>

#include <zip.h>

namespace kliche::workbook {

void fail(const std::string& file, const std::string& what) {
    throw PriceError("Книга цен " + file + " " + what);
}

void damaged(const std::string& file, const std::string& detail) {
    fail(file, "повреждена: " + detail + ".");
}

namespace {

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " МБ"; }

} // namespace

// ---- Archive ------------------------------------------------------------------------

Archive::Archive(zip_source* source, std::string displayName, bool startsLikeZip) : name_(std::move(displayName)) {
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
    while (const std::size_t n = stream.read(buf, sizeof buf)) out.append(buf, n);
    return out;
}

Part::Part(Archive& archive, std::uint64_t index, std::string_view part, std::uint64_t limit)
    : archive_(archive), part_(part), limit_(limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.handle(), index, 0, &st) != 0)
        damaged(archive_.name(), "не читается часть " + part_);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit_)
        fail(archive_.name(), "отклонена: часть " + part_ + " распаковывается в " + megabytes(st.size) +
                                  ", больше допустимых " + megabytes(limit_) + ".");
    if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE) && st.size >= kRatioCheckFrom &&
        st.size / (st.comp_size + 1) > kMaxRatio)
        fail(archive_.name(), "отклонена: часть " + part_ + " сжата в " +
                                  std::to_string(st.size / (st.comp_size + 1)) +
                                  " раз, так сжимаются только искусственные данные.");
    file_ = zip_fopen_index(archive_.handle(), index, 0);
    if (!file_) {
        const int code = zip_error_code_zip(zip_get_error(archive_.handle()));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            fail(archive_.name(), "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу.");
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
        fail(archive_.name(), "отклонена: часть " + part_ + " распаковывается больше чем в " + megabytes(limit_) + ".");
    return static_cast<std::size_t>(n);
}

// ---- XML ----------------------------------------------------------------------------

const char* attribute(const XML_Char** attributes, std::string_view ns, std::string_view local) {
    for (const XML_Char** a = attributes; a && *a; a += 2) {
        const std::string_view name(a[0]);
        const auto bar = name.rfind('|');
        const std::string_view attrNs = bar == std::string_view::npos ? std::string_view() : name.substr(0, bar);
        const std::string_view attrLocal = bar == std::string_view::npos ? name : name.substr(bar + 1);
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

struct ParseState {
    XML_Parser parser;
    XmlHandler& handler;
    int depth = 0;
    std::string refused; // why the parse was stopped by us, apart from the handler's own reasons
    std::uint64_t lastEvent = 0;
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

void stopIfFinished(ParseState& s) {
    if (s.handler.done || !s.handler.fault.empty()) XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    if (++s.depth > kMaxDepth) {
        s.refused = "элементы вложены глубже " + std::to_string(kMaxDepth) + " уровней";
        XML_StopParser(s.parser, XML_FALSE);
        return;
    }
    std::string_view ns, local;
    split(name, ns, local);
    s.handler.startElement(ns, local, attributes);
    stopIfFinished(s);
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    --s.depth;
    std::string_view ns, local;
    split(name, ns, local);
    s.handler.endElement(ns, local);
    stopIfFinished(s);
}

void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<ParseState*>(data);
    mark(s);
    s.handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
    stopIfFinished(s);
}

void XMLCALL onOther(void* data, const XML_Char*, const XML_Char*) { mark(*static_cast<ParseState*>(data)); }
void XMLCALL onComment(void* data, const XML_Char*) { mark(*static_cast<ParseState*>(data)); }

// A workbook part never needs a document type declaration; refusing it outright rules
// out entity expansion attacks and any reference to outside files.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& s = *static_cast<ParseState*>(data);
    s.refused = "объявление DTD (DOCTYPE) недопустимо";
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
    auto& s = *static_cast<ParseState*>(data);
    s.refused = "объявление сущности недопустимо";
    XML_StopParser(s.parser, XML_FALSE);
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR; // never fetched
}

} // namespace

void parsePart(Archive& archive, std::string_view part, std::uint64_t limit, XmlHandler& handler) {
    const auto index = archive.find(part);
    if (!index) damaged(archive.name(), "нет части " + std::string(part));

    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, '|'),
                                                                         &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    ParseState state{parser.get(), handler, 0, {}, 0};
    XML_Parser p = parser.get();
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, onStart, onEnd);
    XML_SetCharacterDataHandler(p, onCharacters);
    XML_SetProcessingInstructionHandler(p, onOther);
    XML_SetCommentHandler(p, onComment);
    XML_SetStartDoctypeDeclHandler(p, onDoctype);
    XML_SetEntityDeclHandler(p, onEntityDecl);
    XML_SetExternalEntityRefHandler(p, onExternalEntity);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

    Part stream(archive, *index, part, limit);
    const std::string where = "часть " + std::string(part);
    std::uint64_t fed = 0;
    constexpr int kChunk = 65536;
    for (;;) {
        void* buf = XML_GetBuffer(p, kChunk);
        if (!buf) throw std::bad_alloc();
        const std::size_t n = stream.read(static_cast<char*>(buf), kChunk);
        fed += n;
        const XML_Status status = XML_ParseBuffer(p, static_cast<int>(n), n == 0);
        if (!state.refused.empty()) damaged(archive.name(), where + ": " + state.refused);
        if (!handler.fault.empty()) damaged(archive.name(), where + ": " + handler.fault);
        if (handler.done) return;
        if (status != XML_STATUS_OK)
            damaged(archive.name(), where + " не является правильным XML (строка " +
                                        std::to_string(XML_GetCurrentLineNumber(p)) + ", ошибка «" +
                                        XML_ErrorString(XML_GetErrorCode(p)) + "»)");
        if (n == 0) return;
        if (fed - state.lastEvent > kMaxPendingBytes)
            damaged(archive.name(), where + ": слишком длинный тег, комментарий или текст без разметки");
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
    if (!digits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' || !digits(text, pos, 2, month) ||
        pos >= text.size() || text[pos++] != '-' || !digits(text, pos, 2, day))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    double seconds = 0;
    if (pos < text.size() && text[pos] == 'T') {
        ++pos;
        int h, m, s = 0;
        if (!digits(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':' || !digits(text, pos, 2, m))
            return std::nullopt;
        double fraction = 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!digits(text, pos, 2, s)) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                const std::size_t start = pos;
                ++pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
                const auto f = parseXmlNumber("0" + std::string(text.substr(start, pos - start)));
                if (!f) return std::nullopt;
                fraction = *f;
            }
        }
        if (h > 24 || m > 59 || s > 60) return std::nullopt;
        seconds = h * 3600.0 + m * 60.0 + s + fraction;
    }
    // A time zone, if written, does not move a serial date.
    if (pos < text.size() && text[pos] != 'Z' && text[pos] != '+' && text[pos] != '-') return std::nullopt;
    const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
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
        while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.')) ++pos;
        if (pos == start || pos >= text.size()) return std::nullopt;
        const auto value = parseXmlNumber(text.substr(start, pos - start));
        if (!value) return std::nullopt;
        const char unit = text[pos++];
        if (!inTime && unit == 'D') seconds += *value * 86400;
        else if (!inTime && unit == 'W') seconds += *value * 7 * 86400;
        else if (inTime && unit == 'H') seconds += *value * 3600;
        else if (inTime && unit == 'M') seconds += *value * 60;
        else if (inTime && unit == 'S') seconds += *value;
        else return std::nullopt;
        any = true;
    }
    if (!any) return std::nullopt;
    const double days = seconds / 86400.0;
    return negative ? -days : days;
}

std::optional<double> parseXmlNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would also take "inf" and "nan", which no writer produces for a cell.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

int priceCellAt(std::uint64_t row, std::uint64_t column) {
    // The cells sit in rows 2..19 and columns A..N, a table small enough to look up directly.
    static const auto table = [] {
        std::array<std::array<signed char, 15>, 20> t{};
        for (auto& r : t) r.fill(-1);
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
