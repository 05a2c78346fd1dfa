#include "prices/xls/biff_reader.h"

#include "prices/workbook_errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace kliche::xls {

namespace {

using workbook::damaged;
using workbook::fail;

// Record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;

// The CODEPAGE value of US-ASCII.
constexpr std::uint16_t kAscii = 367;
// The advice given with an Excel 95 workbook whose texts cannot be read: the spreadsheet
// program reads them in the code page of the shop's own machine.
constexpr const char* kSaveAsXlsx =
    "Откройте её в программе электронных таблиц и сохраните как книгу Excel (.xlsx).";

// BOF versions and substream kinds.
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kGlobalsStream = 0x0005;
constexpr std::uint16_t kWorksheetStream = 0x0010;

// The longest record BIFF8 allows (BIFF5 allows less).
constexpr std::size_t kMaxRecordLength = 8224;
// The price cells lie in rows 1 to 19 and columns A to N.
constexpr std::uint16_t kRowsRead = 19;
constexpr std::uint16_t kColumnsRead = 14;

double f64(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a double cut to its top 30 bits, or a 30-bit integer, either maybe divided by 100.
double rkNumber(std::uint32_t rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

std::u16string errorCode(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return u"#NULL!";
    case 0x07:
        return u"#DIV/0!";
    case 0x0F:
        return u"#VALUE!";
    case 0x17:
        return u"#REF!";
    case 0x1D:
        return u"#NAME?";
    case 0x24:
        return u"#NUM!";
    case 0x2A:
        return u"#N/A";
    case 0x2B:
        return u"#GETTING_DATA";
    default:
        return u"";
    }
}

// The upper halves of the code pages an Excel 95 workbook is read in.
constexpr char16_t kWindows1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// How the byte strings of an Excel 95 workbook are read. Excel 95 wrote them in the ANSI
// code page of the machine it ran on and records that page in the CODEPAGE record.
enum class CodePage {
    Windows1251,
    Windows1252,
    // Nothing says what a byte above 0x7F stands for: the workbook has no CODEPAGE record
    // (its writer left the page to the reading machine), or names ASCII. A text of ASCII
    // bytes reads the same in every code page Excel 95 ran under; any other is refused,
    // since a guess would put wrong letters into a size caption without a word.
    AsciiOnly,
};

// The characters of `count` bytes, or nothing when the code page does not say what one of
// them is.
std::optional<std::u16string> decodeBytes(const std::uint8_t* bytes, std::size_t count,
                                          CodePage page) {
    std::u16string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80)
            text.push_back(b);
        else if (page == CodePage::Windows1251)
            text.push_back(kWindows1251[b - 0x80]);
        else if (page == CodePage::Windows1252)
            text.push_back(b < 0xA0 ? kWindows1252[b - 0x80] : static_cast<char16_t>(b));
        else
            return std::nullopt;
    }
    return text;
}

// `count` characters of a BIFF8 string from `p`, appended to `out`: two bytes a character
// (UTF-16), or one (the low byte of a UTF-16 character, Latin-1) when the string's flags
// say it is compressed. The caller has checked that the bytes are there.
void appendCharacters(const std::uint8_t* p, std::size_t count, bool twoBytes,
                      std::u16string& out) {
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(twoBytes ? static_cast<char16_t>(le16(p + 2 * i))
                               : static_cast<char16_t>(p[i]));
}

struct Record {
    std::uint16_t type = 0;
    std::uint64_t offset = 0; // of its header in the stream
    std::vector<std::uint8_t> data;
};

// The records of the stream from a position on, read through a window of the stream.
class Records {
public:
    Records(ByteSource& stream, const std::string& file) : stream_(stream), file_(file) {}

    void seek(std::uint64_t offset) { position_ = offset; }

    // The next record into `r`; false at the end of the stream.
    bool next(Record& r) {
        const std::uint64_t size = stream_.size();
        if (position_ >= size) return false;
        if (size - position_ < 4) damaged(file_, "запись обрывается в конце потока книги");
        std::uint8_t head[4];
        read(position_, 4, head);
        const std::size_t length = le16(head + 2);
        if (length > kMaxRecordLength)
            damaged(file_, "запись длиной " + std::to_string(length) + " байт");
        if (size - position_ - 4 < length) damaged(file_, "запись обрывается в конце потока книги");
        r.type = le16(head);
        r.offset = position_;
        r.data.resize(length);
        if (length > 0) read(position_ + 4, length, r.data.data());
        position_ += 4 + length;
        return true;
    }

private:
    static constexpr std::size_t kWindow = 64u << 10;

    void read(std::uint64_t offset, std::size_t n, std::uint8_t* out) {
        if (offset < windowStart_ || offset - windowStart_ + n > window_.size()) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(kWindow, n), stream_.size() - offset));
            window_.resize(want);
            windowStart_ = offset;
            if (!stream_.read(offset, want, window_.data())) {
                window_.clear();
                damaged(file_, "поток книги не читается");
            }
        }
        std::memcpy(out, window_.data() + (offset - windowStart_), n);
    }

    ByteSource& stream_;
    const std::string& file_;
    std::uint64_t position_ = 0;
    std::uint64_t windowStart_ = 0;
    std::vector<std::uint8_t> window_;
};

// A record whose content goes on in the CONTINUE records after it, as the shared-string
// table and long formula strings do. A string's characters may be cut at any character:
// the next part then starts with the string's flags again (one or two bytes a character).
class ContinuedRecord {
public:
    ContinuedRecord(Records& records, const Record& first, std::size_t start,
                    const std::string& file, std::string fault)
        : records_(records), data_(first.data), at_(start), file_(file), fault_(std::move(fault)) {}

    std::uint8_t byte() {
        while (at_ == data_.size())
            nextPart();
        return data_[at_++];
    }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::uint32_t dword() {
        const std::uint32_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }
    void skip(std::uint64_t n) {
        while (n > 0) {
            while (at_ == data_.size())
                nextPart();
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, data_.size() - at_));
            at_ += take;
            n -= take;
        }
    }
    // `count` characters, appended to `out` unless it is null.
    void characters(std::size_t count, bool twoBytes, std::u16string* out) {
        while (count > 0) {
            if (at_ == data_.size()) {
                nextPart();
                twoBytes = (byte() & 1) != 0;
                continue;
            }
            const std::size_t width = twoBytes ? 2 : 1;
            const std::size_t here = std::min(count, (data_.size() - at_) / width);
            if (here == 0) damaged(file_, fault_);
            if (out) appendCharacters(&data_[at_], here, twoBytes, *out);
            at_ += here * width;
            count -= here;
        }
    }

private:
    void nextPart() {
        Record r;
        if (!records_.next(r) || r.type != kContinue) damaged(file_, fault_);
        data_ = std::move(r.data);
        at_ = 0;
    }

    Records& records_;
    std::vector<std::uint8_t> data_;
    std::size_t at_;
    const std::string& file_;
    std::string fault_;
};

// A BIFF8 string with its rich-text runs and phonetic block, which are passed over.
void readUnicodeString(ContinuedRecord& in, std::u16string* out) {
    const std::uint16_t count = in.word();
    const std::uint8_t flags = in.byte();
    const std::uint16_t runs = flags & 0x08 ? in.word() : 0;
    const std::uint32_t phonetic = flags & 0x04 ? in.dword() : 0;
    in.characters(count, (flags & 0x01) != 0, out);
    in.skip(4ull * runs + phonetic);
}

struct SheetEntry {
    std::uint32_t offset;
    std::uint8_t kind;              // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    std::vector<std::uint8_t> name; // the record's bytes from the name's length on
};

struct Globals {
    bool biff8 = true;
    // Excel 95 only: how its byte strings are read, and the page the workbook names
    // (0 when it names none).
    CodePage codePage = CodePage::AsciiOnly;
    std::uint16_t namedCodePage = 0;
    std::vector<SheetEntry> sheets;
    std::uint16_t activeSheet = 0;
    bool sawWindow = false;
    std::optional<Record> sst;
};

Globals readGlobals(Records& records, const std::string& file) {
    Record r;
    if (!records.next(r) || r.type != kBof || r.data.size() < 4)
        damaged(file, "поток книги не начинается с записи BOF");
    const std::uint16_t version = le16(r.data.data());
    if (le16(r.data.data() + 2) != kGlobalsStream)
        damaged(file, "поток книги не начинается с общих данных книги");
    Globals g;
    if (version == kBiff5)
        g.biff8 = false;
    else if (version != kBiff8)
        damaged(file, "неизвестная версия формата BIFF " + std::to_string(version));

    for (std::uint64_t count = 0;; ++count) {
        if (count > kMaxGlobalRecords) damaged(file, "слишком много записей в общих данных книги");
        if (!records.next(r)) damaged(file, "общие данные книги обрываются");
        const std::size_t length = r.data.size();
        switch (r.type) {
        case kEof:
            return g;
        case kFilePass:
            workbook::failProtected(file);
        case kCodePage:
            // BIFF8 keeps its strings in UTF-16 or Latin-1 whatever this record says.
            if (g.biff8) break;
            if (length < 2) damaged(file, "неверная запись кодировки");
            g.namedCodePage = le16(r.data.data());
            if (g.namedCodePage == 1251)
                g.codePage = CodePage::Windows1251;
            else if (g.namedCodePage == 1252)
                g.codePage = CodePage::Windows1252;
            else if (g.namedCodePage == kAscii)
                g.codePage = CodePage::AsciiOnly;
            else // 1200 among them: UTF-16 has no place in the byte strings of Excel 95
                fail(file, "сохранена в формате Excel 95 в кодировке " +
                               std::to_string(g.namedCodePage) + ", она не поддерживается. " +
                               kSaveAsXlsx);
            break;
        case kBoundSheet:
            if (length < 6) damaged(file, "неверная запись листа");
            if (g.sheets.size() >= kMaxSheets) damaged(file, "слишком много листов");
            g.sheets.push_back({le32(r.data.data()), r.data[5],
                                std::vector<std::uint8_t>(r.data.begin() + 6, r.data.end())});
            break;
        case kWindow1:
            if (!g.sawWindow && length >= 12) {
                g.sawWindow = true; // the first window is the one the workbook opens with
                g.activeSheet = le16(r.data.data() + 10);
            }
            break;
        case kSst:
            if (!g.sst) g.sst = r;
            break;
        default:
            break;
        }
    }
}

// The price cell at a BIFF row and column (both from 0), or -1.
class CellIndex {
public:
    explicit CellIndex(const CellMap& map) {
        for (auto& row : table_)
            row.fill(-1);
        for (std::size_t i = 0; i < map.size(); ++i)
            if (map[i].row >= 1 && map[i].row <= kRowsRead && map[i].column >= 1 &&
                map[i].column <= kColumnsRead)
                table_[static_cast<std::size_t>(map[i].row - 1)]
                      [static_cast<std::size_t>(map[i].column - 1)] = static_cast<int>(i);
    }
    int at(std::uint16_t row, std::uint16_t column) const {
        if (row >= kRowsRead || column >= kColumnsRead) return -1;
        return table_[row][column];
    }

private:
    std::array<std::array<int, kColumnsRead>, kRowsRead> table_;
};

class SheetReader {
public:
    SheetReader(Records& records, const Globals& globals, const std::string& file,
                const CellMap& map, PriceCellValues& cells)
        : records_(records), globals_(globals), file_(file), map_(map), index_(map), cells_(cells) {
    }

    void read(const SheetEntry& sheet) {
        records_.seek(sheet.offset);
        Record r;
        if (!records_.next(r) || r.type != kBof || r.data.size() < 4)
            damaged(file_, "активный лист не начинается с записи BOF");
        const std::uint16_t kind = le16(r.data.data() + 2);
        if (kind != kWorksheetStream) {
            if (kind == 0x0020 || kind == 0x0040) workbook::failNotACellSheet(file_);
            damaged(file_, "активный лист не является листом");
        }
        int nested = 0; // embedded charts carry BOF..EOF of their own
        for (std::uint64_t count = 0;; ++count) {
            if (count > kMaxSheetRecords)
                damaged(file_, "слишком много записей до конца таблицы цен");
            if (!records_.next(r)) damaged(file_, "активный лист обрывается");
            if (r.type == kBof) {
                if (++nested > 16) damaged(file_, "слишком глубоко вложенные части листа");
                continue;
            }
            if (r.type == kEof) {
                if (nested == 0) break;
                --nested;
                continue;
            }
            if (nested > 0) continue;
            if (r.type == kString) {
                if (pendingString_ >= 0) formulaString(r);
                continue;
            }
            if (!isCell(r.type)) continue;
            if (pendingString_ >= 0) missingFormulaString();
            if (r.data.size() < 6) damaged(file_, "неверная запись ячейки");
            // Cells are stored row by row: nothing after this row can be a price cell.
            if (le16(r.data.data()) >= kRowsRead) break;
            cell(r);
        }
        if (pendingString_ >= 0) missingFormulaString();
    }

    // The shared strings the cells use, read only up to the last one needed.
    void readSharedStrings() {
        if (sharedNeeded_.empty()) return;
        if (!globals_.sst) damaged(file_, "нет таблицы общих строк");
        const std::uint32_t last = sharedNeeded_.rbegin()->first;
        records_.seek(globals_.sst->offset + 4 + globals_.sst->data.size());
        ContinuedRecord in(records_, *globals_.sst, 0, file_,
                           "нет общей строки номер " + std::to_string(last));
        in.skip(8); // the total and unique counts, which the strings themselves bound
        auto need = sharedNeeded_.begin();
        for (std::uint32_t i = 0; i <= last; ++i) {
            if (i != need->first) {
                readUnicodeString(in, nullptr);
                continue;
            }
            std::u16string text;
            readUnicodeString(in, &text);
            for (const int cellIndex : need->second)
                setText(cellIndex, text);
            ++need;
        }
    }

private:
    static bool isCell(std::uint16_t type) {
        switch (type) {
        case kNumber:
        case kRk:
        case kMulRk:
        case kLabelSst:
        case kLabel:
        case kRString:
        case kBoolErr:
        case kBlank:
        case kMulBlank:
        case kFormula:
            return true;
        default:
            return false;
        }
    }

    std::string addressText(int cellIndex) const {
        return std::string(map_[static_cast<std::size_t>(cellIndex)].address);
    }

    CellValue& at(int cellIndex) { return cells_[static_cast<std::size_t>(cellIndex)]; }

    void setNumber(int cellIndex, double number) {
        if (!std::isfinite(number))
            damaged(file_, "неверное число в ячейке " + addressText(cellIndex));
        at(cellIndex) = CellValue{CellValue::Kind::Number, number, {}};
    }
    void setText(int cellIndex, std::u16string text) {
        at(cellIndex) = CellValue{CellValue::Kind::Text, 0, std::move(text)};
    }

    [[noreturn]] void missingFormulaString() {
        damaged(file_, "нет текста результата формулы в ячейке " + addressText(pendingString_));
    }

    void formulaString(const Record& r) {
        std::u16string text;
        if (globals_.biff8) {
            ContinuedRecord in(records_, r, 0, file_,
                               "текст результата формулы в ячейке " + addressText(pendingString_) +
                                   " обрывается");
            const std::uint16_t count = in.word();
            const std::uint8_t flags = in.byte();
            in.characters(count, (flags & 0x01) != 0, &text);
        } else {
            text = byteString(r, 0, pendingString_);
        }
        setText(pendingString_, std::move(text));
        pendingString_ = -1;
    }

    // A string of the cell record `r` at `offset`, the text of price cell `cellIndex`:
    // Excel 95 bytes in the workbook's code page.
    std::u16string byteString(const Record& r, std::size_t offset, int cellIndex) {
        const auto& d = r.data;
        if (d.size() < offset + 2) damaged(file_, "неверная строка в записи ячейки");
        const std::size_t count = le16(&d[offset]);
        if (d.size() - offset - 2 < count) damaged(file_, "строка длиннее записи ячейки");
        auto text = decodeBytes(&d[offset + 2], count, globals_.codePage);
        if (!text)
            fail(file_, std::string("сохранена в формате Excel 95 ") +
                            (globals_.namedCodePage == 0 ? "без указания кодировки"
                                                         : "в кодировке ASCII") +
                            ", и текст в ячейке " + addressText(cellIndex) +
                            " с символами вне ASCII нельзя прочитать однозначно. " + kSaveAsXlsx);
        return std::move(*text);
    }

    std::u16string cellString(const Record& r, int cellIndex) {
        if (!globals_.biff8) return byteString(r, 6, cellIndex);
        const auto& d = r.data;
        if (d.size() < 9) damaged(file_, "неверная строка в записи ячейки");
        const std::size_t count = le16(&d[6]);
        const bool twoBytes = (d[8] & 0x01) != 0;
        if ((d.size() - 9) / (twoBytes ? 2 : 1) < count)
            damaged(file_, "строка длиннее записи ячейки");
        std::u16string text;
        appendCharacters(d.data() + 9, count, twoBytes, text);
        return text;
    }

    void cell(const Record& r) {
        const auto& d = r.data;
        const std::uint16_t row = le16(&d[0]);
        const std::uint16_t column = le16(&d[2]);
        if (r.type == kMulRk || r.type == kMulBlank) {
            // Columns from `column` on, one entry each (6 bytes with a number, 2 without),
            // and the last column at the end.
            const std::size_t width = r.type == kMulRk ? 6 : 2;
            if ((d.size() - 6) % width != 0) damaged(file_, "неверная запись ряда ячеек");
            const std::size_t count = (d.size() - 6) / width;
            for (std::size_t i = 0; i < count && column + i < kColumnsRead; ++i) {
                const int cellIndex = index_.at(row, static_cast<std::uint16_t>(column + i));
                if (cellIndex < 0) continue;
                if (r.type == kMulBlank)
                    at(cellIndex) = CellValue{};
                else
                    setNumber(cellIndex, rkNumber(le32(&d[4 + 6 * i + 2])));
            }
            return;
        }
        const int cellIndex = index_.at(row, column);
        if (cellIndex < 0) return;
        const auto need = [&](std::size_t size) {
            if (d.size() < size) damaged(file_, "неверная запись ячейки " + addressText(cellIndex));
        };
        switch (r.type) {
        case kNumber:
            need(14);
            setNumber(cellIndex, f64(&d[6]));
            break;
        case kRk:
            need(10);
            setNumber(cellIndex, rkNumber(le32(&d[6])));
            break;
        case kLabelSst:
            need(10);
            sharedNeeded_[le32(&d[6])].push_back(cellIndex);
            break;
        case kLabel:
        case kRString:
            setText(cellIndex, cellString(r, cellIndex));
            break;
        case kBoolErr:
            need(8);
            if (d[7] != 0)
                at(cellIndex) = CellValue{CellValue::Kind::Error, 0, errorCode(d[6])};
            else
                at(cellIndex) = CellValue{CellValue::Kind::Boolean, d[6] != 0 ? 1.0 : 0.0, {}};
            break;
        case kBlank:
            at(cellIndex) = CellValue{};
            break;
        case kFormula:
            need(20);
            formula(cellIndex, &d[6]);
            break;
        default:
            break;
        }
    }

    // A formula's result as the writer computed it: a number, or a marked value.
    void formula(int cellIndex, const std::uint8_t* result) {
        if (le16(result + 6) != 0xFFFF) {
            setNumber(cellIndex, f64(result));
            return;
        }
        switch (result[0]) {
        case 0: // a string, in the STRING record that follows
            pendingString_ = cellIndex;
            break;
        case 1:
            at(cellIndex) = CellValue{CellValue::Kind::Boolean, result[2] != 0 ? 1.0 : 0.0, {}};
            break;
        case 2:
            at(cellIndex) = CellValue{CellValue::Kind::Error, 0, errorCode(result[2])};
            break;
        case 3:
            setText(cellIndex, u"");
            break;
        default:
            damaged(file_, "неизвестный тип результата формулы в ячейке " + addressText(cellIndex));
        }
    }

    Records& records_;
    const Globals& globals_;
    const std::string& file_;
    const CellMap& map_;
    CellIndex index_;
    PriceCellValues& cells_;
    int pendingString_ = -1;
    std::map<std::uint32_t, std::vector<int>> sharedNeeded_;
};

// The sheet's name as its BOUNDSHEET record gives it: a length byte, then in BIFF8 a flags
// byte and one or two bytes a character, in BIFF5 bytes in the workbook's code page. The
// name only labels reports, so one that cannot be read is left empty rather than refused.
std::u16string sheetName(const SheetEntry& sheet, const Globals& globals) {
    const std::vector<std::uint8_t>& d = sheet.name;
    if (d.empty()) return {};
    const std::size_t count = d[0];
    if (!globals.biff8) {
        if (d.size() - 1 < count) return {};
        return decodeBytes(d.data() + 1, count, globals.codePage).value_or(u"");
    }
    if (d.size() < 2) return {};
    const bool twoBytes = (d[1] & 0x01) != 0;
    if ((d.size() - 2) / (twoBytes ? 2 : 1) < count) return {};
    std::u16string name;
    appendCharacters(d.data() + 2, count, twoBytes, name);
    return name;
}

} // namespace

void readBiffWorkbook(ByteSource& stream, const std::string& file, const CellMap& map,
                      PriceCellValues& cells, std::u16string* activeSheetName) {
    Records records(stream, file);
    const Globals globals = readGlobals(records, file);
    if (globals.sheets.empty()) workbook::failNoSheet(file);
    if (globals.activeSheet >= globals.sheets.size())
        workbook::failMissingActiveSheet(file, globals.activeSheet + 1u);
    const SheetEntry& sheet = globals.sheets[globals.activeSheet];
    if (sheet.kind != 0) workbook::failNotACellSheet(file);
    if (activeSheetName) *activeSheetName = sheetName(sheet, globals);
    SheetReader reader(records, globals, file, map, cells);
    reader.read(sheet);
    reader.readSharedStrings();
}

} // namespace kliche::xls
