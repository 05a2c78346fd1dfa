// The .xlsx/.xlsm reader: workbook.xml names the active sheet, its relationships give
// the sheet's part, and only that part is parsed, up to the last row of the price
// table. Shared strings are parsed only as far as the highest index the cells use. What
// follows in either part is inflated unparsed, for its CRC.

#include "prices/cell_values.h"
#include "prices/format_readers.h"
#include "prices/workbook_errors.h"
#include "prices/xml_stream.h"

#include "convert/chars.h"
#include "convert/convert.h"

#include <map>
#include <vector>

namespace kliche::workbook {

namespace {

// Transitional and strict OOXML use different namespace URIs for the same elements.
bool isSheetNs(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}
const char* relAttribute(const XmlElement& element, std::string_view local) {
    if (const char* v = element.attribute(
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships", local))
        return v;
    return element.attribute("http://purl.oclc.org/ooxml/officeDocument/relationships", local);
}

// ---- workbook.xml -------------------------------------------------------------------

class WorkbookHandler : public XmlHandler {
public:
    std::uint64_t activeTab() const { return activeTab_; }
    const std::vector<std::string>& sheetRelIds() const { return sheetRelIds_; }
    const std::vector<std::string>& sheetNames() const { return sheetNames_; }

    Next startElement(const XmlElement& e) override {
        if (!isSheetNs(e.ns)) return Next::proceed();
        if (e.local == "workbookView" && !sawView_) {
            sawView_ = true; // the first view is the one a spreadsheet program opens with
            if (const char* tab = e.attribute("", "activeTab")) {
                const auto value = parseIndex(tab);
                if (!value) return fail("неверный номер активного листа");
                activeTab_ = *value;
            }
        } else if (e.local == "sheet") {
            const char* id = relAttribute(e, "id");
            if (sheetRelIds_.size() >= kMaxSheets) return refuse(tooManySheets());
            sheetRelIds_.emplace_back(id ? id : "");
            const char* name = e.attribute("", "name");
            sheetNames_.emplace_back(name ? name : "");
        }
        return Next::proceed();
    }
    Next endElement(std::string_view ns, std::string_view local) override {
        return isSheetNs(ns) && local == "sheets" ? Next::stop() : Next::proceed();
    }

private:
    std::uint64_t activeTab_ = 0;
    bool sawView_ = false;
    std::vector<std::string> sheetRelIds_;
    std::vector<std::string> sheetNames_; // beside sheetRelIds_, for the reports
};

// ---- workbook.xml.rels --------------------------------------------------------------

struct Relationship {
    std::string id, type, target;
    bool external = false;
};

class RelsHandler : public XmlHandler {
public:
    const std::vector<Relationship>& rels() const { return rels_; }

    Next startElement(const XmlElement& e) override {
        if (e.local != "Relationship") return Next::proceed();
        if (rels_.size() > 100000) return fail("слишком много связей");
        Relationship r;
        if (const char* v = e.attribute("", "Id")) r.id = v;
        if (const char* v = e.attribute("", "Type")) r.type = v;
        if (const char* v = e.attribute("", "Target")) r.target = v;
        if (const char* v = e.attribute("", "TargetMode"))
            r.external = std::string_view(v) == "External";
        rels_.push_back(std::move(r));
        return Next::proceed();
    }

private:
    std::vector<Relationship> rels_;
};

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A relationship target is relative to xl/ unless it starts with "/"; it may use
// "..", "." and percent escapes like any URI path.
std::string resolveTarget(std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const int high = i + 2 < target.size() ? chars::hexDigitValue(target[i + 1]) : -1;
        const int low = i + 2 < target.size() ? chars::hexDigitValue(target[i + 2]) : -1;
        if (target[i] == '%' && high >= 0 && low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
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

class SheetHandler : public XmlHandler {
public:
    // The price cells met, in file order.
    const std::vector<PendingCell>& found() const { return found_; }

    Next startElement(const XmlElement& e) override {
        if (!isSheetNs(e.ns)) return Next::proceed();
        if (!inSheetData_) {
            if (e.local == "sheetData") inSheetData_ = true;
            return Next::proceed();
        }
        if (e.local == "row") {
            const char* r = e.attribute("", "r");
            const auto number = r ? parseIndex(r) : std::optional<std::uint64_t>(row_ + 1);
            if (!number || *number == 0) return fail("неверный номер строки");
            if (*number > kMaxRows) return refuse(tooManyRows());
            // Rows come in ascending order, as spreadsheet programs write and demand them;
            // that is what lets the reader stop after the price rows, and it bounds the
            // cells parsed before then to those of the price rows.
            if (*number <= row_)
                return fail("строка " + std::to_string(*number) + " стоит после строки " +
                            std::to_string(row_));
            row_ = *number;
            column_ = 0;
            cellsInRow_ = 0;
            // Rows are stored in ascending order: nothing after this can be a price cell.
            if (row_ > lastPriceRow()) return Next::stop();
        } else if (e.local == "c") {
            const char* r = e.attribute("", "r");
            std::uint64_t cellRow = row_, cellColumn = column_ + 1;
            if (r && !parseReference(r, cellRow, cellColumn)) return fail("неверный адрес ячейки");
            if (cellRow > kMaxRows) return refuse(tooManyRows());
            // Counted as well as placed: cells may all name the same column.
            if (cellColumn > kMaxColumns || ++cellsInRow_ > kMaxColumns)
                return refuse(tooManyCells(row_));
            column_ = cellColumn;
            inCell_ = true;
            cell_ = PendingCell{};
            cell_.index = priceCellAt(cellRow, cellColumn);
            if (const char* t = e.attribute("", "t")) cell_.type = t;
        } else if (inCell_ && cell_.index >= 0) {
            if (e.local == "f")
                cell_.formula = true;
            else if (e.local == "v")
                inValue_ = cell_.hasValue = true;
            else if (e.local == "is")
                inInline_ = true;
            else if (inInline_)
                item_.start(e.local);
        }
        return Next::proceed();
    }

    Next endElement(std::string_view ns, std::string_view local) override {
        if (!isSheetNs(ns) || !inSheetData_) return Next::proceed();
        if (local == "sheetData") return Next::stop();
        if (local == "c") {
            if (inCell_ && cell_.index >= 0) found_.push_back(std::move(cell_));
            inCell_ = inValue_ = inInline_ = false;
            item_ = {};
        } else if (local == "v") {
            inValue_ = false;
        } else if (local == "is") {
            inInline_ = false;
        } else if (inInline_) {
            item_.end(local);
        }
        return Next::proceed();
    }

    Next characters(std::string_view text) override {
        if (!inCell_ || cell_.index < 0) return Next::proceed();
        if (inValue_) return appendBounded(cell_.value, text, "слишком длинное значение ячейки");
        if (inInline_ && item_.inT())
            return appendBounded(cell_.inlineText, text, "слишком длинный текст ячейки");
        return Next::proceed();
    }

private:
    std::vector<PendingCell> found_;
    bool inSheetData_ = false;
    std::uint64_t row_ = 0, column_ = 0;
    std::uint64_t cellsInRow_ = 0;
    PendingCell cell_;
    bool inCell_ = false, inValue_ = false, inInline_ = false;
    StringItemText item_;
};

class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(std::map<std::uint64_t, std::string> indexes)
        : needed_(std::move(indexes)) {
        if (!needed_.empty()) lastNeeded_ = needed_.rbegin()->first;
    }

    // The strings the price cells use, by index; the items seen; the last index needed.
    std::map<std::uint64_t, std::string>& strings() { return needed_; }
    std::uint64_t count() const { return count_; }
    std::uint64_t lastNeeded() const { return lastNeeded_; }

    Next startElement(const XmlElement& e) override {
        if (!isSheetNs(e.ns)) return Next::proceed();
        if (e.local == "si") {
            inItem_ = true;
            item_ = {};
            const auto it = needed_.find(count_);
            current_ = it == needed_.end() ? nullptr : &it->second;
            currentBytes_ = 0;
        } else if (inItem_) {
            item_.start(e.local);
        }
        return Next::proceed();
    }
    Next endElement(std::string_view ns, std::string_view local) override {
        if (!isSheetNs(ns)) return Next::proceed();
        if (local == "si") {
            inItem_ = false;
            current_ = nullptr;
            totalBytes_ += currentBytes_;
            if (++count_ > lastNeeded_) return Next::stop();
        } else if (inItem_) {
            item_.end(local);
        }
        return Next::proceed();
    }
    Next characters(std::string_view text) override {
        if (!inItem_ || !item_.inT()) return Next::proceed();
        // Every string up to the last one needed counts: each one and their sum are bounded.
        currentBytes_ += text.size();
        if (currentBytes_ > kMaxTextBytes || totalBytes_ + currentBytes_ > 4 * kMaxTextBytes)
            return fail("слишком длинные общие строки");
        if (current_) current_->append(text);
        return Next::proceed();
    }

private:
    // The indexes the price cells use, each mapped to its string once read. Only these
    // are kept: a table of millions of strings costs a count, not millions of entries.
    std::map<std::uint64_t, std::string> needed_;
    std::uint64_t lastNeeded_ = 0;
    std::uint64_t count_ = 0; // items seen so far
    bool inItem_ = false;
    std::string* current_ = nullptr; // the needed string being read, else nullptr
    std::size_t currentBytes_ = 0;   // bytes of the item being read, kept or not
    StringItemText item_;
    std::size_t totalBytes_ = 0;
};

CellValue textValue(std::string_view utf8) {
    CellValue v;
    v.kind = CellValue::Kind::Text;
    v.text = fromUtf8(utf8);
    return v;
}

} // namespace

void readXlsx(ZipArchive& archive, PriceCellValues& cells, std::u16string& sheetName) {
    const std::string& file = archive.name();

    WorkbookHandler book;
    parsePart(archive, "xl/workbook.xml", kSmallPartLimit, book);
    if (book.sheetRelIds().empty()) failNoSheet(file);
    if (book.activeTab() >= book.sheetRelIds().size())
        failMissingActiveSheet(file, book.activeTab() + 1);
    const std::string& relId = book.sheetRelIds()[book.activeTab()];
    sheetName = fromUtf8(book.sheetNames()[book.activeTab()]);

    RelsHandler rels;
    parsePart(archive, "xl/_rels/workbook.xml.rels", kSmallPartLimit, rels);
    const Relationship* sheetRel = nullptr;
    std::string sharedStringsPart = "xl/sharedStrings.xml";
    for (const auto& r : rels.rels()) {
        if (r.id == relId && !relId.empty()) sheetRel = &r;
        if (endsWith(r.type, "/sharedStrings") && !r.external)
            sharedStringsPart = resolveTarget(r.target);
    }
    if (!sheetRel || sheetRel->external) damaged(file, "не найдена часть активного листа");
    if (!endsWith(sheetRel->type, "/worksheet")) failNotACellSheet(file);

    SheetHandler sheet;
    parsePart(archive, resolveTarget(sheetRel->target), kStreamedPartLimit, sheet);

    std::map<std::uint64_t, std::string> shared;
    for (const auto& c : sheet.found()) {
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
        parsePart(archive, sharedStringsPart, kStreamedPartLimit, strings);
        if (strings.count() <= strings.lastNeeded())
            damaged(file, "нет общей строки номер " + std::to_string(strings.lastNeeded()));
        shared = std::move(strings.strings());
    }

    for (const auto& c : sheet.found()) {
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
