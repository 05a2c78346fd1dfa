// The .ods reader. All tables of an OpenDocument spreadsheet live in one part,
// content.xml, so the active table cannot be opened on its own: every table before it
// must be inflated, but the body of a table that is not needed is skipped unparsed
// (only its markup is scanned for the end of the table), and so are the rows of the
// first table after the price rows. Parsing stops at the first row after the price
// rows of the active table; tables after it are never inflated.
//
// The first table is read up to its price rows even when settings name an active
// table: the named table may not exist, and then the first one stands in. Those rows
// are few, so keeping them costs nothing against a second pass over the part.

#include "workbook_io.h"

#include <convert.h>

#include <algorithm>

namespace kliche::workbook {

namespace {

constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
constexpr std::string_view kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
constexpr std::string_view kCalcExt =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

constexpr std::uint64_t kLastRow = 19;
// Repeat counts are clamped far above any price cell so that sums cannot overflow.
constexpr std::uint64_t kMaxRepeat = 1ull << 40;

std::uint64_t repeatCount(const char* text) {
    if (!text) return 1;
    std::uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 1;
        value = std::min(value * 10 + static_cast<std::uint64_t>(*c - '0'), kMaxRepeat);
    }
    return value == 0 ? 1 : value;
}

// An encrypted package keeps its manifest readable and says so there.
struct ManifestHandler : XmlHandler {
    bool encrypted = false;
    void startElement(std::string_view ns, std::string_view local, const XML_Char**) override {
        if (ns == kManifest && local == "encryption-data") {
            encrypted = true;
            done = true;
        }
    }
    void endElement(std::string_view, std::string_view) override {}
};

struct SettingsHandler : XmlHandler {
    bool inActiveTable = false;
    std::string activeTable;
    void startElement(std::string_view ns, std::string_view local,
                      const XML_Char** attributes) override {
        if (ns == kConfig && local == "config-item") {
            const char* name = attribute(attributes, kConfig, "name");
            inActiveTable = name && std::string_view(name) == "ActiveTable";
        }
    }
    void endElement(std::string_view ns, std::string_view local) override {
        if (ns == kConfig && local == "config-item" && inActiveTable) done = true;
    }
    void characters(std::string_view text) override {
        if (inActiveTable && !appendBounded(activeTable, text))
            fault = "слишком длинное имя активного листа";
    }
};

struct ContentHandler : XmlHandler {
    explicit ContentHandler(std::string active) : activeName(std::move(active)) {}

    std::string activeName;
    // The first table stands in when no table carries the active name.
    PriceCellValues first, named;
    bool foundNamed = false;

    // Where we are.
    int tableDepth = 0;                // nesting of table:table (sub-tables in cells are skipped)
    int tableElementDepth = 0;         // element depth of the outer table being read
    PriceCellValues* target = nullptr; // the table being kept, or null while skipping
    std::uint64_t tableOrdinal = 0;
    std::uint64_t nextRow = 1, rowFirst = 0, rowLast = 0;
    std::uint64_t nextColumn = 1;
    bool inRow = false;

    // The cell being read.
    bool inCell = false;
    int cellDepth = 0; // elements open inside the cell
    int annotationDepth = 0;
    int paragraphs = 0;
    std::uint64_t cellFirstColumn = 0, cellLastColumn = 0;
    CellValue cell;
    std::string text;
    bool textFromContent = false;

    void startElement(std::string_view ns, std::string_view local,
                      const XML_Char** attributes) override {
        if (inCell) {
            ++cellDepth;
            if (annotationDepth > 0 || (ns == kOffice && local == "annotation")) {
                ++annotationDepth;
                return;
            }
            if (ns != kText) return;
            if (local == "p" || local == "h") {
                if (paragraphs++ > 0) add("\n");
            } else if (local == "s") {
                add(std::string(
                    std::min<std::uint64_t>(repeatCount(attribute(attributes, kText, "c")), 1024),
                    ' '));
            } else if (local == "tab") {
                add("\t");
            } else if (local == "line-break") {
                add("\n");
            }
            return;
        }
        if (ns != kTable) return;
        if (local == "table") {
            if (tableDepth++ > 0) return;
            const char* name = attribute(attributes, kTable, "name");
            const bool isNamed = !foundNamed && name && !activeName.empty() && activeName == name;
            target = isNamed ? &named : (tableOrdinal == 0 ? &first : nullptr);
            if (isNamed) foundNamed = true;
            ++tableOrdinal;
            nextRow = 1;
            inRow = false;
            tableElementDepth = depth;
            // A table that is not kept is skipped whole; its end never arrives.
            if (!target) skipTable();
        } else if (tableDepth == 1 && target && local == "table-row") {
            const std::uint64_t repeat =
                repeatCount(attribute(attributes, kTable, "number-rows-repeated"));
            rowFirst = nextRow;
            rowLast = nextRow + repeat - 1;
            nextRow += repeat;
            nextColumn = 1;
            inRow = true;
            if (rowFirst > kLastRow) {
                leaveTable();
                // The first table, kept in case the named one is missing: its price rows are read.
                if (!done) skipTable();
            }
        } else if (tableDepth == 1 && target && inRow &&
                   (local == "table-cell" || local == "covered-table-cell")) {
            const std::uint64_t repeat =
                repeatCount(attribute(attributes, kTable, "number-columns-repeated"));
            cellFirstColumn = nextColumn;
            cellLastColumn = nextColumn + repeat - 1;
            nextColumn += repeat;
            startCell(attributes);
        }
    }

    void endElement(std::string_view ns, std::string_view local) override {
        if (inCell) {
            if (cellDepth > 0) {
                --cellDepth;
                if (annotationDepth > 0) --annotationDepth;
                return;
            }
            finishCell();
            return;
        }
        if (ns != kTable) return;
        if (local == "table" && tableDepth > 0) {
            if (--tableDepth == 0) leaveTable();
        } else if (local == "table-row") {
            inRow = false;
        }
    }

    void characters(std::string_view piece) override {
        if (inCell && annotationDepth == 0 && cellDepth > 0) add(piece);
    }

    void add(std::string_view piece) {
        if (!appendBounded(text, piece)) fault = "слишком длинный текст ячейки";
    }

    void skipTable() {
        skipDepth = tableElementDepth;
        tableDepth = 0;
        inRow = false;
        target = nullptr;
    }

    void leaveTable() {
        // The active table is complete: nothing after it matters.
        if (target == &named)
            done = true;
        else if (target == &first && activeName.empty())
            done = true;
        target = nullptr;
    }

    bool wanted() const {
        for (std::uint64_t r = rowFirst; r <= std::min(rowLast, kLastRow); ++r)
            for (std::uint64_t c = cellFirstColumn;
                 c <= std::min<std::uint64_t>(cellLastColumn, 14); ++c)
                if (priceCellAt(r, c) >= 0) return true;
        return false;
    }

    void startCell(const XML_Char** attributes) {
        // A cell that is no price cell is skipped without looking into it.
        if (!wanted()) {
            inCell = false;
            return;
        }
        inCell = true;
        cellDepth = 0;
        annotationDepth = 0;
        paragraphs = 0;
        text.clear();
        cell = CellValue{};
        textFromContent = false;

        const char* type = attribute(attributes, kOffice, "value-type");
        const char* calcType = attribute(attributes, kCalcExt, "value-type");
        const char* formula = attribute(attributes, kTable, "formula");
        const std::string_view t = type ? type : "";
        if (calcType && std::string_view(calcType) == "error") {
            cell.kind = CellValue::Kind::Error;
            textFromContent = true; // the error code is the shown text
        } else if (t == "float" || t == "percentage" || t == "currency") {
            number(attribute(attributes, kOffice, "value"), parseXmlNumber);
        } else if (t == "date") {
            number(attribute(attributes, kOffice, "date-value"), isoDateToSerial);
        } else if (t == "time") {
            number(attribute(attributes, kOffice, "time-value"), isoDurationToDays);
        } else if (t == "boolean") {
            const char* b = attribute(attributes, kOffice, "boolean-value");
            const std::string_view v = b ? b : "";
            if (v != "true" && v != "false" && v != "1" && v != "0") {
                fault = "неверное логическое значение в ячейке " + address();
                return;
            }
            cell.kind = CellValue::Kind::Boolean;
            cell.number = (v == "true" || v == "1") ? 1 : 0;
        } else if (t == "string") {
            cell.kind = CellValue::Kind::Text;
            if (const char* s = attribute(attributes, kOffice, "string-value"))
                cell.text = fromUtf8(s);
            else
                textFromContent = true;
        } else if (t.empty()) {
            if (formula)
                cell.kind = CellValue::Kind::FormulaWithoutResult;
            else
                textFromContent = true; // untyped: empty, or text some writers leave untyped
        } else {
            fault = "неизвестный тип значения в ячейке " + address();
        }
    }

    template <typename Parse> void number(const char* text, Parse parse) {
        const auto value = text ? parse(text) : std::nullopt;
        if (!value) {
            fault = "неверное значение в ячейке " + address();
            return;
        }
        cell.kind = CellValue::Kind::Number;
        cell.number = *value;
    }

    std::string address() const {
        for (std::uint64_t r = rowFirst; r <= std::min(rowLast, kLastRow); ++r)
            for (std::uint64_t c = cellFirstColumn;
                 c <= std::min<std::uint64_t>(cellLastColumn, 14); ++c)
                if (const int i = priceCellAt(r, c); i >= 0)
                    return std::string(priceCells()[static_cast<std::size_t>(i)].address);
        return {};
    }

    void finishCell() {
        inCell = false;
        if (textFromContent) {
            if (cell.kind == CellValue::Kind::Error)
                cell.text = fromUtf8(text);
            else if (!text.empty()) {
                cell.kind = CellValue::Kind::Text;
                cell.text = fromUtf8(text);
            }
        }
        for (std::uint64_t r = rowFirst; r <= std::min(rowLast, kLastRow); ++r)
            for (std::uint64_t c = cellFirstColumn;
                 c <= std::min<std::uint64_t>(cellLastColumn, 14); ++c)
                if (const int i = priceCellAt(r, c); i >= 0)
                    (*target)[static_cast<std::size_t>(i)] = cell;
    }
};

} // namespace

void readOds(Archive& archive, PriceCellValues& cells) {
    const std::string& file = archive.name();
    if (archive.find("META-INF/manifest.xml")) {
        ManifestHandler manifest;
        parsePart(archive, "META-INF/manifest.xml", kSmallPartLimit, manifest);
        if (manifest.encrypted)
            fail(file, "защищена паролем. Снимите пароль в программе электронных таблиц и "
                       "сохраните книгу.");
    }
    SettingsHandler settings;
    if (archive.find("settings.xml")) parsePart(archive, "settings.xml", kSmallPartLimit, settings);

    ContentHandler content(settings.activeTable);
    parsePart(archive, "content.xml", kLargePartLimit, content);
    if (content.tableOrdinal == 0) damaged(file, "в книге нет ни одного листа");
    cells = content.foundNamed ? content.named : content.first;
}

} // namespace kliche::workbook
