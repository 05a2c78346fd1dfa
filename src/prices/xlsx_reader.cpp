// The .xlsx/.xlsm reader: workbook.xml names the active sheet, its relationships give
// the sheet's part, and only that part is streamed, up to the last row of the price
// table. Shared strings are read only as far as the highest index the cells use.

#include "workbook_io.h"

#include <convert.h>

#include <map>
#include <vector>

namespace kliche::workbook {

namespace {

// Transitional and strict OOXML use different namespace URIs for the same elements.
bool isSheetNs(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}
const char* relAttribute(const XML_Char** attributes, std::string_view local) {
    if (const char* v =
            attribute(attributes,
                      "http://schemas.openxmlformats.org/officeDocument/2006/relationships", local))
        return v;
    return attribute(attributes, "http://purl.oclc.org/ooxml/officeDocument/relationships", local);
}

std::optional<std::uint64_t> parseIndex(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

constexpr std::uint64_t kLastRow = 19;

// ---- workbook.xml -------------------------------------------------------------------

struct WorkbookHandler : XmlHandler {
    std::uint64_t activeTab = 0;
    bool sawView = false;
    std::vector<std::string> sheetRelIds;

    void startElement(std::string_view ns, std::string_view local,
                      const XML_Char** attributes) override {
        if (!isSheetNs(ns)) return;
        if (local == "workbookView" && !sawView) {
            sawView = true; // the first view is the one a spreadsheet program opens with
            if (const char* tab = attribute(attributes, "", "activeTab")) {
                const auto value = parseIndex(tab);
                if (!value)
                    fault = "неверный номер активного листа";
                else
                    activeTab = *value;
            }
        } else if (local == "sheet") {
            const char* id = relAttribute(attributes, "id");
            if (sheetRelIds.size() > 100000) fault = "слишком много листов";
            sheetRelIds.emplace_back(id ? id : "");
        }
    }
    void endElement(std::string_view ns, std::string_view local) override {
        if (isSheetNs(ns) && local == "sheets") done = true;
    }
};

// ---- workbook.xml.rels --------------------------------------------------------------

struct Relationship {
    std::string id, type, target;
    bool external = false;
};

struct RelsHandler : XmlHandler {
    std::vector<Relationship> rels;
    void startElement(std::string_view, std::string_view local,
                      const XML_Char** attributes) override {
        if (local != "Relationship") return;
        if (rels.size() > 100000) {
            fault = "слишком много связей";
            return;
        }
        Relationship r;
        if (const char* v = attribute(attributes, "", "Id")) r.id = v;
        if (const char* v = attribute(attributes, "", "Type")) r.type = v;
        if (const char* v = attribute(attributes, "", "Target")) r.target = v;
        if (const char* v = attribute(attributes, "", "TargetMode"))
            r.external = std::string_view(v) == "External";
        rels.push_back(std::move(r));
    }
    void endElement(std::string_view, std::string_view) override {}
};

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A relationship target is relative to xl/ unless it starts with "/"; it may use
// "..", "." and percent escapes like any URI path.
std::string resolveTarget(std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hexDigit(target[i + 1]) >= 0 &&
            hexDigit(target[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hexDigit(target[i + 1]) * 16 + hexDigit(target[i + 2])));
            i += 2;
        } else {
            decoded.push_back(target[i]);
        }
    }
    std::string full = decoded.starts_with('/') ? decoded.substr(1) : "xl/" + decoded;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= full.size()) {
        const auto slash = full.find('/', start);
        const std::string seg =
            full.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& seg : segments) {
        if (!out.empty()) out.push_back('/');
        out += seg;
    }
    return out;
}

// ---- the sheet ----------------------------------------------------------------------

struct PendingCell {
    int index = -1;        // into the cell map
    std::string type;      // the t attribute
    bool formula = false;  // an <f> element was present
    bool hasValue = false; // a <v> element was present
    std::string value;     // text of <v>
    std::string inlineText;
};

// Parses "B3" into (row 3, column 2); false for anything else.
bool parseReference(std::string_view ref, std::uint64_t& row, std::uint64_t& column) {
    std::size_t i = 0;
    column = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4)
        column = column * 26 + static_cast<std::uint64_t>(ref[i++] - 'A' + 1);
    if (i == 0 || i == ref.size()) return false;
    const auto r = parseIndex(ref.substr(i));
    if (!r || *r == 0) return false;
    row = *r;
    return true;
}

// Text of a string item (<si> or <is>): its own <t>, or the <t> of its runs; the
// phonetic guide (<rPh>) is not part of the value.
struct StringItemText {
    int tDepth = 0, phoneticDepth = 0;
    bool inT() const { return tDepth > 0 && phoneticDepth == 0; }
    void start(std::string_view local) {
        if (local == "rPh")
            ++phoneticDepth;
        else if (local == "t")
            ++tDepth;
    }
    void end(std::string_view local) {
        if (local == "rPh" && phoneticDepth > 0)
            --phoneticDepth;
        else if (local == "t" && tDepth > 0)
            --tDepth;
    }
};

struct SheetHandler : XmlHandler {
    std::vector<PendingCell> found; // in file order
    bool inSheetData = false;
    std::uint64_t row = 0, column = 0;
    PendingCell cell;
    bool inCell = false, inValue = false, inInline = false;
    StringItemText item;

    void startElement(std::string_view ns, std::string_view local,
                      const XML_Char** attributes) override {
        if (!isSheetNs(ns)) return;
        if (!inSheetData) {
            if (local == "sheetData") inSheetData = true;
            return;
        }
        if (local == "row") {
            const char* r = attribute(attributes, "", "r");
            const auto number = r ? parseIndex(r) : std::optional<std::uint64_t>(row + 1);
            if (!number || *number == 0) {
                fault = "неверный номер строки";
                return;
            }
            row = *number;
            column = 0;
            // Rows are stored in ascending order: nothing after this can be a price cell.
            if (row > kLastRow) done = true;
        } else if (local == "c") {
            const char* r = attribute(attributes, "", "r");
            std::uint64_t cellRow = row, cellColumn = column + 1;
            if (r && !parseReference(r, cellRow, cellColumn)) {
                fault = "неверный адрес ячейки";
                return;
            }
            column = cellColumn;
            inCell = true;
            cell = PendingCell{};
            cell.index = priceCellAt(cellRow, cellColumn);
            if (const char* t = attribute(attributes, "", "t")) cell.type = t;
        } else if (inCell && cell.index >= 0) {
            if (local == "f")
                cell.formula = true;
            else if (local == "v")
                inValue = cell.hasValue = true;
            else if (local == "is")
                inInline = true;
            else if (inInline)
                item.start(local);
        }
    }

    void endElement(std::string_view ns, std::string_view local) override {
        if (!isSheetNs(ns) || !inSheetData) return;
        if (local == "sheetData") {
            done = true;
        } else if (local == "c") {
            if (inCell && cell.index >= 0) found.push_back(std::move(cell));
            inCell = inValue = inInline = false;
            item = {};
        } else if (local == "v") {
            inValue = false;
        } else if (local == "is") {
            inInline = false;
        } else if (inInline) {
            item.end(local);
        }
    }

    void characters(std::string_view text) override {
        if (!inCell || cell.index < 0) return;
        if (inValue) {
            if (!appendBounded(cell.value, text)) fault = "слишком длинное значение ячейки";
        } else if (inInline && item.inT()) {
            if (!appendBounded(cell.inlineText, text)) fault = "слишком длинный текст ячейки";
        }
    }
};

struct SharedStringsHandler : XmlHandler {
    // The indexes the price cells use, each mapped to its string once read. Only these
    // are kept: a table of millions of strings costs a count, not millions of entries.
    std::map<std::uint64_t, std::string> needed;
    std::uint64_t lastNeeded = 0;
    std::uint64_t count = 0; // items seen so far
    bool inItem = false;
    std::string* current = nullptr; // the needed string being read, else nullptr
    std::size_t currentBytes = 0;   // bytes of the item being read, kept or not
    StringItemText item;
    std::size_t totalBytes = 0;

    explicit SharedStringsHandler(std::map<std::uint64_t, std::string> indexes)
        : needed(std::move(indexes)) {
        if (!needed.empty()) lastNeeded = needed.rbegin()->first;
    }

    void startElement(std::string_view ns, std::string_view local, const XML_Char**) override {
        if (!isSheetNs(ns)) return;
        if (local == "si") {
            inItem = true;
            item = {};
            const auto it = needed.find(count);
            current = it == needed.end() ? nullptr : &it->second;
            currentBytes = 0;
        } else if (inItem) {
            item.start(local);
        }
    }
    void endElement(std::string_view ns, std::string_view local) override {
        if (!isSheetNs(ns)) return;
        if (local == "si") {
            inItem = false;
            current = nullptr;
            totalBytes += currentBytes;
            if (++count > lastNeeded) done = true;
        } else if (inItem) {
            item.end(local);
        }
    }
    void characters(std::string_view text) override {
        if (!inItem || !item.inT()) return;
        // Every string up to the last one needed counts: each one and their sum are bounded.
        currentBytes += text.size();
        if (currentBytes > kMaxTextBytes || totalBytes + currentBytes > 4 * kMaxTextBytes) {
            fault = "слишком длинные общие строки";
            return;
        }
        if (current) current->append(text);
    }
};

CellValue textValue(std::string_view utf8) {
    CellValue v;
    v.kind = CellValue::Kind::Text;
    v.text = fromUtf8(utf8);
    return v;
}

} // namespace

void readXlsx(Archive& archive, PriceCellValues& cells) {
    const std::string& file = archive.name();

    WorkbookHandler book;
    parsePart(archive, "xl/workbook.xml", kSmallPartLimit, book);
    if (book.sheetRelIds.empty()) damaged(file, "в книге нет ни одного листа");
    if (book.activeTab >= book.sheetRelIds.size())
        damaged(file, "активный лист номер " + std::to_string(book.activeTab + 1) + " отсутствует");
    const std::string& relId = book.sheetRelIds[book.activeTab];

    RelsHandler rels;
    parsePart(archive, "xl/_rels/workbook.xml.rels", kSmallPartLimit, rels);
    const Relationship* sheetRel = nullptr;
    std::string sharedStringsPart = "xl/sharedStrings.xml";
    for (const auto& r : rels.rels) {
        if (r.id == relId && !relId.empty()) sheetRel = &r;
        if (endsWith(r.type, "/sharedStrings") && !r.external)
            sharedStringsPart = resolveTarget(r.target);
    }
    if (!sheetRel || sheetRel->external) damaged(file, "не найдена часть активного листа");
    if (!endsWith(sheetRel->type, "/worksheet"))
        fail(file, "не подходит: активный лист не является листом с ячейками (это диаграмма или "
                   "лист макросов). "
                   "Сделайте активным лист с ценами и сохраните книгу.");

    SheetHandler sheet;
    parsePart(archive, resolveTarget(sheetRel->target), kLargePartLimit, sheet);

    std::map<std::uint64_t, std::string> shared;
    for (const auto& c : sheet.found) {
        if (c.type != "s") continue;
        const auto index = parseIndex(c.value);
        if (!index)
            damaged(file, "неверная ссылка на общую строку в ячейке " +
                              std::string(priceCells()[c.index].address));
        shared.emplace(*index, std::string());
    }
    if (!shared.empty()) {
        if (!archive.find(sharedStringsPart)) damaged(file, "нет части " + sharedStringsPart);
        SharedStringsHandler strings(std::move(shared));
        parsePart(archive, sharedStringsPart, kLargePartLimit, strings);
        if (strings.count <= strings.lastNeeded)
            damaged(file, "нет общей строки номер " + std::to_string(strings.lastNeeded));
        shared = std::move(strings.needed);
    }

    for (const auto& c : sheet.found) {
        CellValue v;
        const std::string address(priceCells()[c.index].address);
        const bool noResult = !c.hasValue || (c.value.empty() && c.type != "str");
        if (c.type == "inlineStr") {
            v = textValue(c.inlineText);
        } else if (c.formula && noResult) {
            v.kind = CellValue::Kind::FormulaWithoutResult;
        } else if (!c.hasValue) {
            // an empty cell that only carries a style
        } else if (c.type == "s") {
            v = textValue(shared.at(*parseIndex(c.value)));
        } else if (c.type == "str") {
            v = textValue(c.value);
        } else if (c.type == "b") {
            v.kind = CellValue::Kind::Boolean;
            if (c.value == "1" || c.value == "true")
                v.number = 1;
            else if (c.value != "0" && c.value != "false")
                damaged(file, "неверное логическое значение в ячейке " + address);
        } else if (c.type == "e") {
            v.kind = CellValue::Kind::Error;
            v.text = fromUtf8(c.value);
        } else if (c.type == "d") {
            const auto serial = isoDateToSerial(c.value);
            if (!serial) damaged(file, "неверная дата в ячейке " + address);
            v.kind = CellValue::Kind::Number;
            v.number = *serial;
        } else if (c.type.empty() || c.type == "n") {
            if (!c.value.empty()) {
                const auto number = parseXmlNumber(c.value);
                if (!number) damaged(file, "неверное число в ячейке " + address);
                v.kind = CellValue::Kind::Number;
                v.number = *number;
            }
        } else {
            damaged(file, "неизвестный тип значения в ячейке " + address);
        }
        cells[static_cast<std::size_t>(c.index)] = std::move(v);
    }
}

} // namespace kliche::workbook
