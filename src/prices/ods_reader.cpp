// The .ods reader. All tables of an OpenDocument spreadsheet live in one part,
// content.xml, so the active table cannot be opened on its own: every table before it
// must be inflated, but the body of a table that is not needed is skipped unparsed
// (only its markup is scanned for the end of the table), and so are the rows of the
// first table after the price rows. Parsing stops at the first row after the price
// rows of the active table; the tables after it are inflated for the part's CRC, but not
// parsed or scanned.
//
// The first table is read up to its price rows even when settings name an active
// table: the named table may not exist, and then the first one stands in. Those rows
// are few, so keeping them costs nothing against a second pass over the part.

#include "prices/cell_values.h"
#include "prices/format_readers.h"
#include "prices/workbook_errors.h"
#include "prices/xml_stream.h"

#include "convert/chars.h"
#include "convert/convert.h"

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

// Repeat counts are clamped far above any price cell so that sums cannot overflow.
constexpr std::uint64_t kMaxRepeat = 1ull << 40;

std::uint64_t repeatCount(const char* text) {
    if (!text) return 1;
    std::uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        const int d = chars::digitValue(*c);
        if (d < 0) return 1;
        value = std::min(value * 10 + static_cast<std::uint64_t>(d), kMaxRepeat);
    }
    return value == 0 ? 1 : value;
}

// An encrypted package keeps its manifest readable and says so there.
class ManifestHandler : public XmlHandler {
public:
    bool encrypted() const { return encrypted_; }
    Next startElement(const XmlElement& e) override {
        if (e.ns == kManifest && e.local == "encryption-data") {
            encrypted_ = true;
            return Next::stop();
        }
        return Next::proceed();
    }

private:
    bool encrypted_ = false;
};

class SettingsHandler : public XmlHandler {
public:
    const std::string& activeTable() const { return activeTable_; }
    Next startElement(const XmlElement& e) override {
        if (e.ns == kConfig && e.local == "config-item") {
            const char* name = e.attribute(kConfig, "name");
            inActiveTable_ = name && std::string_view(name) == "ActiveTable";
        }
        return Next::proceed();
    }
    Next endElement(std::string_view ns, std::string_view local) override {
        return ns == kConfig && local == "config-item" && inActiveTable_ ? Next::stop()
                                                                         : Next::proceed();
    }
    Next characters(std::string_view text) override {
        if (!inActiveTable_) return Next::proceed();
        return appendBounded(activeTable_, text, "слишком длинное имя активного листа");
    }

private:
    bool inActiveTable_ = false;
    std::string activeTable_;
};

class ContentHandler : public XmlHandler {
public:
    explicit ContentHandler(std::string active) : activeName_(std::move(active)) {}

    std::uint64_t tableCount() const { return tableOrdinal_; }
    // The active table's cells: the named one, else the first table.
    const PriceCellValues& cells() const { return foundNamed_ ? named_ : first_; }
    const std::string& tableName() const { return foundNamed_ ? activeName_ : firstName_; }

    Next startElement(const XmlElement& e) override {
        if (inCell_) {
            ++cellDepth_;
            if (annotationDepth_ > 0 || (e.ns == kOffice && e.local == "annotation")) {
                ++annotationDepth_;
                return Next::proceed();
            }
            if (e.ns != kText) return Next::proceed();
            if (e.local == "p" || e.local == "h") {
                if (paragraphs_++ > 0) return add("\n");
            } else if (e.local == "s") {
                return add(std::string(
                    std::min<std::uint64_t>(repeatCount(e.attribute(kText, "c")), 1024), ' '));
            } else if (e.local == "tab") {
                return add("\t");
            } else if (e.local == "line-break") {
                return add("\n");
            }
            return Next::proceed();
        }
        if (e.ns != kTable) return Next::proceed();
        if (e.local == "table") {
            if (tableDepth_++ > 0) return Next::proceed();
            if (tableOrdinal_ >= kMaxSheets) return refuse(tooManySheets());
            const char* name = e.attribute(kTable, "name");
            const bool isNamed =
                !foundNamed_ && name && !activeName_.empty() && activeName_ == name;
            target_ = isNamed ? &named_ : (tableOrdinal_ == 0 ? &first_ : nullptr);
            if (isNamed) foundNamed_ = true;
            if (tableOrdinal_ == 0 && name) firstName_ = name;
            ++tableOrdinal_;
            nextRow_ = 1;
            columns_ = 0;
            inRow_ = false;
            tableElementDepth_ = e.depth;
            // A table that is not kept is skipped whole; its end never arrives.
            if (!target_) return skipTable();
        } else if (tableDepth_ == 1 && target_ && e.local == "table-column") {
            // Column styles before the rows, each for one or more columns.
            columns_ += repeatCount(e.attribute(kTable, "number-columns-repeated"));
            if (columns_ > kMaxColumns) return refuse(tooManyColumns());
        } else if (tableDepth_ == 1 && target_ && e.local == "table-row") {
            if (nextRow_ > kMaxRows) return refuse(tooManyRows());
            const std::uint64_t repeat = repeatCount(e.attribute(kTable, "number-rows-repeated"));
            block_.firstRow = nextRow_;
            block_.lastRow = nextRow_ + repeat - 1;
            nextRow_ += repeat;
            nextColumn_ = 1;
            inRow_ = true;
            if (block_.firstRow > lastPriceRow()) {
                if (leaveTable()) return Next::stop();
                // The first table, kept in case the named one is missing: its price rows are read.
                return skipTable();
            }
        } else if (tableDepth_ == 1 && target_ && inRow_ &&
                   (e.local == "table-cell" || e.local == "covered-table-cell")) {
            if (nextColumn_ > kMaxColumns) return refuse(tooManyCells(block_.firstRow));
            const std::uint64_t repeat =
                repeatCount(e.attribute(kTable, "number-columns-repeated"));
            block_.firstColumn = nextColumn_;
            block_.lastColumn = nextColumn_ + repeat - 1;
            nextColumn_ += repeat;
            return startCell(e);
        }
        return Next::proceed();
    }

    Next endElement(std::string_view ns, std::string_view local) override {
        if (inCell_) {
            if (cellDepth_ > 0) {
                --cellDepth_;
                if (annotationDepth_ > 0) --annotationDepth_;
                return Next::proceed();
            }
            finishCell();
            return Next::proceed();
        }
        if (ns != kTable) return Next::proceed();
        if (local == "table" && tableDepth_ > 0) {
            if (--tableDepth_ == 0 && leaveTable()) return Next::stop();
        } else if (local == "table-row") {
            inRow_ = false;
        }
        return Next::proceed();
    }

    Next characters(std::string_view piece) override {
        if (inCell_ && annotationDepth_ == 0 && cellDepth_ > 0) return add(piece);
        return Next::proceed();
    }

private:
    Next add(std::string_view piece) {
        return appendBounded(text_, piece, "слишком длинный текст ячейки");
    }

    Next skipTable() {
        tableDepth_ = 0;
        inRow_ = false;
        target_ = nullptr;
        return Next::skipElement(tableElementDepth_);
    }

    // Leaves the table being kept; true when it is the active one, so nothing after it
    // matters.
    bool leaveTable() {
        const bool active = target_ == &named_ || (target_ == &first_ && activeName_.empty());
        target_ = nullptr;
        return active;
    }

    // The first price cell the current cell stands for, or -1.
    int firstPriceCell() const {
        int found = -1;
        visitPriceCells(block_, [&](int i) {
            found = i;
            return false;
        });
        return found;
    }

    std::string address() const {
        const int i = firstPriceCell();
        return i < 0 ? std::string()
                     : std::string(priceCells()[static_cast<std::size_t>(i)].address);
    }

    Next startCell(const XmlElement& e) {
        // A cell that is no price cell is skipped without looking into it.
        if (firstPriceCell() < 0) {
            inCell_ = false;
            return Next::proceed();
        }
        inCell_ = true;
        cellDepth_ = 0;
        annotationDepth_ = 0;
        paragraphs_ = 0;
        text_.clear();
        cell_ = CellValue{};
        textFromContent_ = false;
        untypedFormula_ = false;

        const char* type = e.attribute(kOffice, "value-type");
        const char* calcType = e.attribute(kCalcExt, "value-type");
        const char* formula = e.attribute(kTable, "formula");
        const std::string_view t = type ? type : "";
        if (calcType && std::string_view(calcType) == "error") {
            cell_.kind = CellValue::Kind::Error;
            textFromContent_ = true; // the error code is the shown text
        } else if (t == "float" || t == "percentage" || t == "currency") {
            return number(e.attribute(kOffice, "value"), parseXmlNumber, formula);
        } else if (t == "date") {
            return number(e.attribute(kOffice, "date-value"), isoDateToSerial, formula);
        } else if (t == "time") {
            return number(e.attribute(kOffice, "time-value"), isoDurationToDays, formula);
        } else if (t == "boolean") {
            const char* b = e.attribute(kOffice, "boolean-value");
            if (!b && formula) return withoutResult();
            const std::string_view v = b ? b : "";
            if (v != "true" && v != "false" && v != "1" && v != "0")
                return fail("неверное логическое значение в ячейке " + address());
            cell_.kind = CellValue::Kind::Boolean;
            cell_.number = (v == "true" || v == "1") ? 1 : 0;
        } else if (t == "string") {
            cell_.kind = CellValue::Kind::Text;
            if (const char* str = e.attribute(kOffice, "string-value"))
                cell_.text = fromUtf8(str);
            else
                textFromContent_ = true;
        } else if (t.empty()) {
            // Untyped: empty, or text some writers leave untyped. An untyped formula is
            // how LibreOffice saves a formula whose result is the empty text.
            textFromContent_ = true;
            untypedFormula_ = formula != nullptr;
        } else {
            return fail("неизвестный тип значения в ячейке " + address());
        }
        return Next::proceed();
    }

    // A formula saved with a value type but without the value itself.
    Next withoutResult() {
        cell_.kind = CellValue::Kind::FormulaWithoutResult;
        return Next::proceed();
    }

    template <typename Parse> Next number(const char* text, Parse parse, const char* formula) {
        if (!text && formula) return withoutResult();
        const auto value = text ? parse(text) : std::nullopt;
        if (!value) return fail("неверное значение в ячейке " + address());
        cell_.kind = CellValue::Kind::Number;
        cell_.number = *value;
        return Next::proceed();
    }

    void finishCell() {
        inCell_ = false;
        if (untypedFormula_) {
            // The empty text when nothing is shown; shown text without a type is no result.
            cell_.kind =
                text_.empty() ? CellValue::Kind::Text : CellValue::Kind::FormulaWithoutResult;
        } else if (textFromContent_) {
            if (cell_.kind == CellValue::Kind::Error)
                cell_.text = fromUtf8(text_);
            else if (!text_.empty()) {
                cell_.kind = CellValue::Kind::Text;
                cell_.text = fromUtf8(text_);
            }
        }
        visitPriceCells(block_, [&](int i) {
            (*target_)[static_cast<std::size_t>(i)] = cell_;
            return true;
        });
    }

    std::string activeName_;
    // The first table stands in when no table carries the active name.
    PriceCellValues first_, named_;
    std::string firstName_;
    bool foundNamed_ = false;

    // Where we are.
    int tableDepth_ = 0;                // nesting of table:table (sub-tables in cells are skipped)
    int tableElementDepth_ = 0;         // element depth of the outer table being read
    PriceCellValues* target_ = nullptr; // the table being kept, or null while skipping
    std::uint64_t tableOrdinal_ = 0;
    std::uint64_t nextRow_ = 1, nextColumn_ = 1;
    std::uint64_t columns_ = 0;   // declared by the table's column elements
    CellBlock block_{0, 0, 0, 0}; // the rows of the current row element, the columns of its cell
    bool inRow_ = false;

    // The cell being read.
    bool inCell_ = false;
    int cellDepth_ = 0; // elements open inside the cell
    int annotationDepth_ = 0;
    int paragraphs_ = 0;
    CellValue cell_;
    std::string text_;
    bool textFromContent_ = false;
    bool untypedFormula_ = false;
};

} // namespace

void readOds(ZipArchive& archive, PriceCellValues& cells, std::u16string& sheetName) {
    const std::string& file = archive.name();
    if (archive.find("META-INF/manifest.xml")) {
        ManifestHandler manifest;
        parsePart(archive, "META-INF/manifest.xml", kSmallPartLimit, manifest);
        if (manifest.encrypted()) failProtected(file);
    }
    SettingsHandler settings;
    if (archive.find("settings.xml")) parsePart(archive, "settings.xml", kSmallPartLimit, settings);

    ContentHandler content(settings.activeTable());
    parsePart(archive, "content.xml", kStreamedPartLimit, content);
    if (content.tableCount() == 0) damaged(file, "в книге нет ни одного листа");
    cells = content.cells();
    sheetName = fromUtf8(content.tableName());
}

} // namespace kliche::workbook
