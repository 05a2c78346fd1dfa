// Legacy .xls workbooks: the same workbook saved by LibreOffice and Gnumeric as xlsx, ods
// and xls reads to the same values; the BIFF records the reader relies on, built here
// record by record; and damaged or hostile streams, which give a PriceError and no more.

#include "prices/price_loader.h"
#include "prices/tests/run_tool.h"
#include "prices/xls/biff_reader.h"
#include "prices/xls/xls_workbook.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"
#include "testing/ole2_writer.h"
#include "testing/test_files.h"
#include "testing/test_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace {

using namespace kliche;
using namespace std::string_literals;
using namespace kliche::testfiles;

using testprocess::runTool;

namespace fs = std::filesystem;
using Kind = CellValue::Kind;

// Both paths come from macros that this code only uses, so the build has to define them as string
// literals. The tests join file names to the first and treat the second as one workbook.
const fs::path kXls = KLICHE_XLS_FIXTURES;
const fs::path kSample = KLICHE_SAMPLE_PRICE;

// Linear search from an address such as "M2" to its index in priceCells(), which is also the
// subscript into PriceCellValues. An address that is no price cell throws, so a mistyped one ends
// the test rather than reading some other cell.
std::size_t cellIndex(std::string_view address) {
    for (std::size_t i = 0; i < priceCellCount; ++i)
        if (priceCells()[i].address == address) return i;
    throw std::logic_error("no such cell");
}

// Text for failure messages only: {Number, 30, u""} becomes `Number 30.000000 ""`. Each UTF-16
// unit is narrowed to one char, so Cyrillic text does not print readably here.
std::string describe(const CellValue& v) {
    // Indexed by the numeric value of Kind, so the order has to follow the enum's declaration; a
    // kind added to the enum needs a name here, or the lookup runs past the array.
    static const char* const kinds[] = {"Empty", "Number", "Text", "Boolean", "Error", "NoResult"};
    return std::string(kinds[static_cast<int>(v.kind)]) + " " + std::to_string(v.number) + " \"" +
           std::string(v.text.begin(), v.text.end()) + "\"";
}

// All three members are compared, also those the kind does not use, which is why an expected text
// is written with number 0 and an expected number with empty text. Numbers are compared exactly,
// with no tolerance: the formats must give the same double, not a near one.
bool same(const CellValue& a, const CellValue& b) {
    return a.kind == b.kind && a.number == b.number && a.text == b.text;
}

// ---- the same workbook in three formats ---------------------------------------------

// What the kinds workbook of fixtures/make_xls_fixtures.py holds where it is not a plain
// number (those are checked by the comparison across formats).
const std::vector<std::pair<const char*, CellValue>> kKindCells = {
    {"M2", {Kind::Number, 30, u""}},       {"M3", {Kind::Text, 0, u"40"}},
    {"N2", {Kind::Number, 40.5, u""}},     {"N3", {Kind::Empty, 0, u""}},
    {"B3", {Kind::Number, 1500, u""}},     {"C3", {Kind::Text, 0, u" 12,5 "}},
    {"B11", {Kind::Boolean, 1, u""}},      {"C11", {Kind::Boolean, 0, u""}},
    {"D11", {Kind::Error, 0, u"#DIV/0!"}}, {"E11", {Kind::Number, 45306, u""}},
    {"F2", {Kind::Number, 800, u""}},      {"B4", {Kind::Number, 0.1, u""}},
    {"C4", {Kind::Text, 0, u"32,5"}},      {"C12", {Kind::Number, 30, u""}},
    {"D16", {Kind::Boolean, 1, u""}},      {"E15", {Kind::Text, 0, u""}},
    {"E16", {Kind::Error, 0, u"#N/A"}},    {"J10", {Kind::Number, 0.3, u""}},
    {"A19", {Kind::Number, 0.5, u""}},
};

// Where an ods holds another value than the xlsx and xls of the same workbook: the writer
// stores it so. LibreOffice keeps no boolean type (TRUE is the number 1 in its ods);
// Gnumeric writes an error value into ods as text (its own gnm:error-value aside). (E15,
// LibreOffice's empty-text formula saved with no value type, reads as the empty text.)
const std::set<std::pair<std::string, std::string>> kOdsWritesOtherwise = {
    {"libreoffice_kinds.ods", "B11"}, {"libreoffice_kinds.ods", "C11"},
    {"libreoffice_kinds.ods", "D16"}, {"gnumeric_kinds.ods", "D11"},
    {"gnumeric_kinds.ods", "E16"},
};

// The exception list is keyed by file and address together, so B11 is skipped for
// libreoffice_kinds.ods and still checked for the xls and xlsx of the same writer.
bool comparable(const char* file, std::string_view address) {
    return !kOdsWritesOtherwise.contains({file, std::string(address)});
}

// One test parameter: the program that saved the workbook and the names of its files under kXls.
// The order matters only for the first entry.
struct SavedTwice {
    const char* writer;
    std::vector<const char*> files; // the first is the xlsx the others must match
};

// Adds nothing to the GoogleTest base; it exists to give the parameterised test its name and its
// parameter type.
class SameWorkbook : public ::testing::TestWithParam<SavedTwice> {};

// Two checks complement each other. The fixed values of kKindCells catch an error that all formats
// share, and the comparison with the xlsx covers the price cells that the table does not list.
TEST_P(SameWorkbook, ReadsToIdenticalValuesAsXlsxOdsAndXls) {
    const auto& param = GetParam();
    const PriceCellValues reference = readPriceCells(kXls / param.files.front());
    // The reference file takes part in the loop too. Comparing it with itself proves little, but
    // this is how the xlsx is held against kKindCells.
    for (const char* file : param.files) {
        SCOPED_TRACE(file);
        const PriceCellValues cells = readPriceCells(kXls / file);
        for (const auto& [address, expected] : kKindCells) {
            if (!comparable(file, address)) continue;
            EXPECT_TRUE(same(cells[cellIndex(address)], expected))
                << address << ": " << describe(cells[cellIndex(address)]);
        }
        // Cells on the exception list are skipped here as well: the ods holds another value there,
        // so it could not equal the xlsx reference.
        for (std::size_t i = 0; i < priceCellCount; ++i) {
            if (!comparable(file, priceCells()[i].address)) continue;
            EXPECT_TRUE(same(cells[i], reference[i]))
                << priceCells()[i].address << ": " << describe(cells[i]) << " in " << file << ", "
                << describe(reference[i]) << " in " << param.files.front();
        }
    }
}

// The lambda turns the writer into the suffix of the test name. GoogleTest accepts only letters,
// digits and underscores there and wants each suffix once, so a new entry needs a distinct writer
// of that form.
INSTANTIATE_TEST_SUITE_P(
    Writers, SameWorkbook,
    ::testing::Values(SavedTwice{"Gnumeric",
                                 {"gnumeric_kinds.xlsx", "gnumeric_kinds.ods", "gnumeric_kinds.xls",
                                  "gnumeric_kinds_biff7.xls"}},
                      SavedTwice{"LibreOffice",
                                 {"libreoffice_kinds.xlsx", "libreoffice_kinds.ods",
                                  "libreoffice_kinds.xls"}}),
    [](const auto& info) { return std::string(info.param.writer); });

// Compares the loaded price fields and not the raw cells, so the conversion from cell to price is
// covered too. The xlsx is loaded once and serves as the reference for both writers.
TEST(XlsWorkbook, TheSampleSavedAsXlsPricesExactlyAsTheXlsx) {
    PriceList fromXlsx;
    loadPrices(kSample, fromXlsx, u',', {});
    for (const char* file : {"gnumeric_sample.xls", "libreoffice_sample.xls"}) {
        SCOPED_TRACE(file);
        PriceList fromXls;
        // Set by the callback given to loadPrices. Reset for each file, it shows that the callback
        // runs for an .xls too and not just that the prices come out right.
        bool sizeTextsRead = false;
        loadPrices(kXls / file, fromXls, u',', [&] { sizeTextsRead = true; });
        EXPECT_TRUE(sizeTextsRead);
        for (std::size_t i = 0; i < priceCellCount; ++i)
            EXPECT_TRUE(priceField(fromXls, i) == priceField(fromXlsx, i)) << priceCells()[i].field;
    }
}

// The load is meant to fail half way, and what had been stored up to then is part of the behaviour
// under test: the .xls must leave the same partly filled list behind as the .xlsx.
TEST(XlsWorkbook, StopsAtTheSameCellWithTheSameMessageAsTheXlsx) {
    // D11 holds =1/0: the error value stops the reading there, after C3's text number.
    for (const char* writer : {"gnumeric_kinds", "libreoffice_kinds"}) {
        // Index 0 is the xlsx and index 1 the xls. Both arrays stand outside the try block, so the
        // message and the partly filled list outlive the exception.
        std::string messages[2];
        PriceList lists[2];
        for (int k = 0; k < 2; ++k) {
            try {
                loadPrices(kXls / (std::string(writer) + (k ? ".xls" : ".xlsx")), lists[k], u',',
                           {});
            } catch (const PriceError& e) {
                // A load that does not throw leaves its message empty, and the comparison with the
                // full text below then fails; no separate failure call is needed.
                messages[k] = e.what();
            }
        }
        EXPECT_EQ(messages[1], "Could not convert variant of type (Error) into type (Double)");
        EXPECT_EQ(messages[1], messages[0]);
        // Fixed values come before the comparison of the two lists, since two lists that had both
        // stayed untouched would agree with each other as well.
        EXPECT_EQ(lists[1].zz, u"40,5");
        EXPECT_EQ(lists[1].Zena_M_Gr_min, 12.5L);
        EXPECT_EQ(lists[1].Zena_M7_min, -1.0L);
        for (std::size_t i = 0; i < priceCellCount; ++i)
            EXPECT_TRUE(priceField(lists[1], i) == priceField(lists[0], i))
                << writer << " " << priceCells()[i].field;
    }
}

TEST(XlsWorkbook, PriceXlsComesAfterPriceOdsAndTheContentDecidesTheFormat) {
    TempDir dir;
    fs::copy_file(kXls / "libreoffice_sample.xls", dir.path() / "Price.xls");
    EXPECT_EQ(priceWorkbookPath(dir.path()), dir.path() / "Price.xls");
    PriceList p;
    // Here loadPrices is given the folder and has to find the workbook itself; the tests above
    // hand it a file.
    loadPrices(dir.path(), p, u',', {});
    EXPECT_EQ(p.TP, 0.5L);
    // Checked by path only. This kinds workbook has an error cell, so it is no good for a complete
    // load.
    fs::copy_file(kXls / "gnumeric_kinds.ods", dir.path() / "Price.ods");
    EXPECT_EQ(priceWorkbookPath(dir.path()), dir.path() / "Price.ods");
    // An .xls under an xlsx name is still read as what it is.
    fs::copy_file(kXls / "gnumeric_sample.xls", dir.path() / "Price.xlsx");
    // A fresh list, so that the value checked below cannot be left over from the first load.
    PriceList q;
    loadPrices(dir.path(), q, u',', {});
    EXPECT_EQ(q.Zena_L_min, 1500.0L);
}

// kliche-prices alone in a folder of its own reads an .xls: the reader is part of the
// program, with nothing to find beside it.
TEST(XlsWorkbook, TheToolAloneInAFolderReadsAnXls) {
    // The folder holds the copied program and nothing else. The workbooks stay where they are and
    // are passed by full path.
    TempDir dir;
    // Under its own file name, which on Windows ends in .exe.
    const fs::path tool = dir.path() / fs::path(kliche::buildtree::pricesTool).filename();
    fs::copy_file(kliche::buildtree::pricesTool, tool);
    const testprocess::ChildRun r = runTool(tool, (kXls / "gnumeric_sample.xls").string(), true);
    EXPECT_EQ(r.status, 0) << r.out;
    // The same copy then reads the xlsx sample. If this run succeeds and the one above fails, the
    // trouble lies with the .xls and not with starting the copied program.
    const testprocess::ChildRun twin = runTool(tool, kSample.string(), true);
    EXPECT_EQ(twin.status, 0) << twin.out;
}

// A compound document without a workbook stream is another Office document.
TEST(XlsWorkbook, ACompoundDocumentWithoutAWorkbookStreamIsNamedAsSuch) {
    // Starts from a real file and changes one byte, so the container stays well formed and the
    // missing stream name is the only thing to report.
    std::string bytes = readFile(kXls / "libreoffice_sample.xls");
    // The name as the directory stores it, in UTF-16 with the low byte first: 8 characters, 16
    // bytes. The length is given because the constructor would otherwise stop at the first zero
    // byte, after "W".
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const auto at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    // Offset 14 is the low byte of the eighth character (7 × 2). Replacing one letter by another
    // keeps the name's length, so the directory entry remains valid.
    bytes[at + 14] = 'x'; // "Workboox"
    try {
        readPriceCellsFromMemory(bytes, "Price");
        FAIL() << "read without a workbook stream";
    } catch (const PriceError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Книга цен Price не является книгой Excel: это другой документ Microsoft Office "
                  "(в нём нет потока книги).");
    }
}

// Gnumeric's Excel 95 file with its code page and the text of size cell M3 changed, read
// through the whole reader: a text is read in the page the workbook names, and a workbook that
// names none, or one that Excel 95 never wrote, is refused rather than read in a guess.
TEST(XlsWorkbook, Excel95TextsOfARealFileReadInItsCodePageOrAreRefused) {
    // Serves as the template for each row; the rows are made from this copy in memory and the
    // fixture on disk stays as it is.
    const std::string excel95 = readFile(kXls / "gnumeric_kinds_biff7.xls");
    // Read before any change, to tell below whether a new code page or M3 text has disturbed some
    // other cell.
    const PriceCellValues unchanged = readPriceCellsFromMemory(excel95, "Price");
    struct Row {
        const char* name;
        int codePage; // -1: no CODEPAGE record
        // Raw bytes as Excel 95 stores them, with no encoding of their own; `text` is what they
        // become under the row's code page.
        std::string m3;
        std::u16string text; // what M3 reads to
        std::string refusal; // the whole report, when refused
    };
    // These two bytes are read under two pages on purpose: CB F2 is "Лт" in 1251 and "Ëò" in 1252.
    // Only a reader that takes the page from the workbook gives both.
    const std::string brassShort = "\xCB\xF2"; // "Лт" in Windows-1251
    const std::vector<Row> rows = {
        {"Cyrillic in 1251", 1251, brassShort, u"Лт", ""},
        {"the same bytes in 1252", 1252, brassShort, u"Ëò", ""},
        {"ASCII without a code page", -1, "40", u"40", ""},
        {"Cyrillic without a code page", -1, brassShort, u"",
         "Книга цен Price сохранена в формате Excel 95 без указания кодировки, и текст в ячейке "
         "M3 с символами вне ASCII нельзя прочитать однозначно. Откройте её в программе "
         "электронных таблиц и сохраните как книгу Excel (.xlsx)."},
        {"code page 1200", 1200, "40", u"",
         "Книга цен Price сохранена в формате Excel 95 в кодировке 1200, она не поддерживается. "
         "Откройте её в программе электронных таблиц и сохраните как книгу Excel (.xlsx)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = excel95Kinds(excel95, row.codePage, row.m3);
        // A row with a refusal must throw and its `text` is ignored; a row without one must read,
        // and an exception then ends the test.
        if (!row.refusal.empty()) {
            try {
                readPriceCellsFromMemory(bytes, "Price");
                // ADD_FAILURE records the failure and goes on, so the remaining rows are still
                // tried; FAIL would leave the function at once.
                ADD_FAILURE() << "read without complaint";
            } catch (const PriceError& e) {
                EXPECT_EQ(std::string(e.what()), row.refusal);
            }
            continue;
        }
        const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
        EXPECT_TRUE(same(cells[cellIndex("M3")], {Kind::Text, 0, row.text}))
            << describe(cells[cellIndex("M3")]);
        // With M3 left out, the other cells have to equal those of the unchanged file, so a page
        // change or a longer or shorter M3 text must not shift or alter them.
        for (std::size_t i = 0; i < priceCellCount; ++i) {
            if (priceCells()[i].address == "M3") continue;
            EXPECT_TRUE(same(cells[i], unchanged[i])) << priceCells()[i].address;
        }
    }
}

// Real files cut short at every 512 bytes (one sector): each is read or refused.
TEST(XlsWorkbook, RealFilesCutAtEverySectorAreReadOrRefused) {
    // Both writers, a sample and a kinds workbook, and one Excel 95 file, so that the cuts fall on
    // different layouts.
    for (const char* file : {"gnumeric_sample.xls", "libreoffice_sample.xls",
                             "gnumeric_kinds_biff7.xls", "libreoffice_kinds.xls"}) {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(kXls / file);
        // Makes sure that the loop below has work to do: more than 4096 bytes give at least eight
        // cuts, at 512, 1024 and so on up to 4096.
        ASSERT_GT(bytes.size(), 4096u);
        int refused = 0;
        // The first cut leaves the 512-byte header alone, and the full size is excluded because it
        // is read separately at the end.
        for (std::size_t size = 512; size < bytes.size(); size += 512) {
            try {
                // The view shares the bytes of the whole file without copying them, so `bytes` has
                // to stay unchanged through the loop. A cut that still reads is accepted; an
                // exception of another type than PriceError escapes and fails the test.
                readPriceCellsFromMemory(std::string_view(bytes).substr(0, size), "Price");
            } catch (const PriceError& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with("Книга цен Price ")) << e.what();
                ++refused;
            }
        }
        // Because a successful read is accepted above, a reader that never noticed a cut would
        // pass without this line.
        EXPECT_GT(refused, 0);
        EXPECT_EQ(readPriceCellsFromMemory(bytes, "Price")[cellIndex("M2")].number, 30);
    }
}

// ---- the records --------------------------------------------------------------------

std::string le16(unsigned v) {
    // Low byte first: 0x0203 becomes 03 02. Bits above the sixteenth are dropped silently, so
    // callers keep their values below 65,536. The braces build a string of exactly two chars, zero
    // bytes included.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// The low half goes first, then the high half, each through le16: 0x3FE00000 becomes 00 00 E0 3F.
std::string le32(std::uint32_t v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
// Copies the eight bytes of the double as they lie in memory, so no precision is lost and the
// value read back can be compared exactly.
std::string f64(double v) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &v, 8); // the test machine is little-endian, as the format
    return out;
}
// The frame shared by the records: type, length of the data, data, with four bytes of header. The
// length has 16 bits and nothing is split here, so a test that wants a text continued writes the
// continuation record (0x003C) itself.
std::string record(unsigned type, const std::string& data) {
    return le16(type) + le16(static_cast<unsigned>(data.size())) + data;
}
// Opens the globals (kind 0x0005) or a sheet (kind 0x0010), as Stream::build uses it. The version
// is 0x0600 by default and 0x0500 in the Excel 95 tests. Twelve zero bytes bring the data to 16
// and the record to 20 bytes.
std::string bof(unsigned version, unsigned kind) {
    return record(0x0809, le16(version) + le16(kind) + std::string(12, '\0'));
}
// The six bytes that the cell records here begin with. Row and column are counted from 0, so M2 is
// (1, 12); the third word is the same fixed number for each cell.
std::string cellHead(unsigned row, unsigned column) {
    return le16(row) + le16(column) + le16(15);
}
std::string number(unsigned row, unsigned column, double v) {
    return record(0x0203, cellHead(row, column) + f64(v));
}
// The cell holds no text, only an index, counted from 0, into the shared string table of the
// globals. A test that uses it has to supply that table in Stream::globals, unless the absence is
// its point.
std::string labelSst(unsigned row, unsigned column, std::uint32_t index) {
    return record(0x00FD, cellHead(row, column) + le32(index));
}
// `result` has to be exactly eight bytes, from f64 for a number or from special for anything else.
// The zeros after it include the length of the formula's own expression, so the reader has the
// stored result and nothing to calculate.
std::string formula(unsigned row, unsigned column, const std::string& result) {
    return record(0x0006, cellHead(row, column) + result + le16(0) + le32(0) + le16(0));
}
// A result that is no number, in the place of the double. The closing FF FF marks it: as the top
// bytes of a double they would make a NaN, so no ordinary number looks the same. special(2, 0x2A)
// gives 02 00 2A 00 00 00 FF FF. Types used below: 0 text that follows, 1 boolean, 2 error, 3
// empty text.
std::string special(unsigned type, unsigned value) {
    return std::string{static_cast<char>(type), 0, static_cast<char>(value), 0, 0, 0} + "\xFF\xFF";
}

// A workbook stream: the globals, then one sheet per entry of `sheets` (its records,
// without BOF and EOF), of the given BOUNDSHEET kinds.
struct Stream {
    // BIFF8 unless a test says otherwise. It goes into the BOF of the globals and of each sheet,
    // so the two cannot disagree.
    unsigned version = 0x0600;
    std::string globals; // records after the BOF, before the sheet list
    std::vector<std::string> sheets;
    // May be shorter than `sheets`: a sheet without an entry gets kind 0, an ordinary sheet with
    // cells, so only tests of other kinds fill it.
    std::vector<unsigned> kinds;
    // The sheet list comes first but has to name where each sheet begins, which is known only once
    // the globals are complete. So the list is written with offsets of zero and filled in
    // afterwards. With two sheets and no other globals, the BOF takes 20 bytes, each list entry 13
    // and the EOF 4, so the first sheet begins at 50 and its offset is written at byte 24.
    std::string build() const {
        std::string head = bof(version, 0x0005) + globals;
        std::vector<std::size_t> patch;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // The offset is the first field of the record's data, so it lies just after the four
            // bytes of type and length. The position has to be noted before the record is
            // appended.
            patch.push_back(head.size() + 4);
            head += record(0x0085,
                           le32(0) + std::string(1, '\0') +
                               std::string(1, static_cast<char>(i < kinds.size() ? kinds[i] : 0)) +
                               "\x01\x00s"s);
        }
        head += record(0x000A, "");
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // Taken before the sheet's BOF is appended, since the offset must point at that BOF
            // and counts from the start of the stream.
            const std::string offset = le32(static_cast<std::uint32_t>(head.size()));
            // Four bytes replace four bytes, so the length stays the same and the positions noted
            // for later sheets remain right.
            head.replace(patch[i], 4, offset);
            head += bof(version, 0x0010) + sheets[i] + record(0x000A, "");
        }
        return head;
    }
};

// M2 is row 1, column 12 counted from 0; M3 row 2; N2 column 13.
constexpr unsigned kRow2 = 1, kRow3 = 2, kColumnM = 12, kColumnN = 13;

// Hands the stream straight to the BIFF reader, with no compound document around it, so a failure
// in the tests that use it concerns the records and not the container. "Price" is the name that
// the reports then carry.
PriceCellValues readStream(const std::string& bytes) {
    xls::MemoryByteSource stream(bytes);
    PriceCellValues cells;
    xls::readBiffWorkbook(stream, "Price", priceCells(), cells);
    return cells;
}

// The strings lie one after another with no index, so a miscount in one would spoil the next;
// reading all three shows that each ends where it should. The literals are written in pieces
// because "\x00ab" would be taken as one long hex escape, and the s suffix keeps the zero bytes.
TEST(BiffRecords, SharedStringsCutAcrossContinueRecordsAtAnyCharacter) {
    // String 0 "ab"; string 1 begins "12" with one byte a character and goes on after the
    // cut with two, "Цена"; string 2 carries two rich-text runs and a phonetic block, both
    // cut across parts (with no flags byte: they are no characters).
    const std::string sst = record(0x00FC, le32(3) + le32(3) + le16(2) +
                                               "\x00"
                                               "ab"s +
                                               le16(6) +
                                               "\x00"
                                               "12"s);
    // A continuation that starts inside the characters begins with a fresh flags byte, here 1 for
    // two bytes a character: 2 characters before the cut and 4 after make the declared 6. Then
    // comes string 2: 3 characters, flags 0x0C for runs and phonetic data, 2 runs, 6 phonetic
    // bytes. Two runs take 8 bytes, of which "runs" is the first four.
    const std::string more =
        record(0x003C, std::string("\x01", 1) + le16(0x0426) + le16(0x0435) + le16(0x043D) +
                           le16(0x0430) + le16(3) + "\x0C" + le16(2) + le32(6) + "xyz" + "runs");
    // The other four bytes of the runs and the six of the phonetic block. A reader that expected a
    // flags byte here as well would swallow the "1" and end one byte off.
    const std::string rest = record(0x003C, "1234" + std::string("phonet"));
    Stream s;
    s.globals = sst + more + rest;
    // The cells ask for the strings in the order 1, 2, 0, not in the order of the table, so the
    // index is what has to decide.
    s.sheets = {labelSst(kRow2, kColumnM, 1) + labelSst(kRow3, kColumnM, 2) +
                labelSst(kRow2, kColumnN, 0)};
    const auto cells = readStream(s.build());
    EXPECT_EQ(cells[cellIndex("M2")].text, u"12Цена");
    EXPECT_EQ(cells[cellIndex("M3")].text, u"xyz");
    EXPECT_EQ(cells[cellIndex("N2")].text, u"ab");
}

TEST(BiffRecords, FormulaResultsOfEveryKind) {
    Stream s;
    // One sheet with five formula cells. The text of M3 declares 5 characters: "ab" at one byte
    // each, then, after the continuation's flags byte of 1, "Жcd" at two bytes each. The
    // shared-formula record stands between the formula and its text and must be stepped over
    // without losing the cell that waits for it.
    s.sheets = {formula(kRow2, kColumnM, f64(12.5)) +
                // a string result, in the STRING record after a shared formula, continued
                formula(kRow3, kColumnM, special(0, 0)) + record(0x04BC, "shared") +
                record(0x0207, le16(5) + "\x00"
                                         "ab"s) +
                record(0x003C, "\x01"s + le16(0x0416) + le16('c') + le16('d')) +
                formula(kRow2, kColumnN, special(1, 1)) + formula(kRow3, kColumnN, special(3, 0)) +
                formula(2, 1, special(2, 0x2A))}; // B3: #N/A
    const auto cells = readStream(s.build());
    EXPECT_TRUE(same(cells[cellIndex("M2")], {Kind::Number, 12.5, u""}));
    EXPECT_TRUE(same(cells[cellIndex("M3")], {Kind::Text, 0, u"abЖcd"}));
    EXPECT_TRUE(same(cells[cellIndex("N2")], {Kind::Boolean, 1, u""}));
    EXPECT_TRUE(same(cells[cellIndex("N3")], {Kind::Text, 0, u""}));
    EXPECT_TRUE(same(cells[cellIndex("B3")], {Kind::Error, 0, u"#N/A"}));
}

// Two ways to read too much are covered: a value from the wrong sheet and a value from after the
// table. Each wrong value (1, 99 and 7) differs from what is expected, so a mistake shows.
TEST(BiffRecords, TheActiveSheetIsReadAndNothingPastRow19) {
    Stream s;
    // The index of the active sheet is the word at byte 10 of this record's data and counts from
    // 0, so 1 is the second sheet.
    s.globals = record(0x003D, std::string(10, '\0') + le16(1) + std::string(6, '\0'));
    // The low two bits of an RK number tell how to read the rest: 2 is an integer, 1 a division by
    // 100. 30 << 2 | 2 is 122 and reads as 30; 1234 << 2 | 3 reads as 12.34; 0x3FE00000 has
    // neither bit and is the upper half of the double 0.5. The closing text, taken as a record,
    // would claim 8308 bytes where 16 are left, so the reader must have stopped at row 20.
    s.sheets = {number(kRow2, kColumnM, 1),
                // RK 30 as an integer, MULRK with 0.5 (a cut double) and 12.34 (integer / 100)
                record(0x027E, cellHead(kRow2, kColumnM) + le32(30 << 2 | 2)) +
                    record(0x00BD, le16(kRow3) + le16(kColumnM) + le16(15) + le32(0x3FE00000) +
                                       le16(15) + le32(1234 << 2 | 3) + le16(kColumnN)) +
                    number(19, 0, 7) + number(kRow2, kColumnN, 99) + "not even records"};
    const auto cells = readStream(s.build());
    EXPECT_TRUE(same(cells[cellIndex("M2")], {Kind::Number, 30, u""}));
    EXPECT_TRUE(same(cells[cellIndex("M3")], {Kind::Number, 0.5, u""}));
    EXPECT_TRUE(same(cells[cellIndex("N3")], {Kind::Number, 12.34, u""}));
    EXPECT_TRUE(same(cells[cellIndex("N2")], {Kind::Empty, 0, u""}));  // after row 20
    EXPECT_TRUE(same(cells[cellIndex("A19")], {Kind::Empty, 0, u""})); // row 20 is not A19
}

TEST(BiffRecords, Excel95TextIsReadInTheWorkbooksCodePage) {
    // Texts of this version are a 16-bit count and that many bytes, with no flags byte. The bytes
    // D6 E5 ED E0 mean "Цена" only through the code page set in the globals, both in a cell's own
    // text and in a formula's result.
    Stream s;
    s.version = 0x0500;
    s.globals = record(0x0042, le16(1251));
    s.sheets = {record(0x0204, cellHead(kRow2, kColumnM) + le16(4) + "\xD6\xE5\xED\xE0") +
                formula(kRow3, kColumnM, special(0, 0)) + record(0x0207, le16(3) + "\xEC\xEC\x32")};
    const auto cells = readStream(s.build());
    EXPECT_EQ(cells[cellIndex("M2")].text, u"Цена");
    EXPECT_EQ(cells[cellIndex("M3")].text, u"мм2");
}

// An Excel 95 workbook's texts in the code page it names: M2 a LABEL, M3 a formula's string
// result. A1, no price cell, holds Cyrillic bytes in every row: only the price cells' texts
// need a code page.
struct Excel95Text {
    // One row of the table below. Either `text2` or `refusal` counts: an empty refusal means that
    // the workbook has to be read.
    const char* name;
    int codePage;         // the value of the CODEPAGE record; -1: the workbook has none
    // m3 is given as bytes only; when the workbook is read, the test checks that M3 is a text but
    // not which one.
    std::string m2, m3;   // the bytes of the two texts
    std::u16string text2; // what M2 reads to
    std::string refusal;  // a part of the report when the workbook is refused
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// report of a failed case would show a dump of the struct instead of the row's name.
void PrintTo(const Excel95Text& row, std::ostream* os) {
    *os << row.name;
}

// Carries the row type for the parameterised test; it has no state or set-up of its own.
class Excel95CodePage : public ::testing::TestWithParam<Excel95Text> {};

TEST_P(Excel95CodePage, TextsReadInTheNamedPageOrTheWorkbookIsRefused) {
    const Excel95Text& c = GetParam();
    Stream s;
    s.version = 0x0500;
    // The record is left out altogether for -1. A code page of 0 would be written, so a negative
    // value is the one way to say "none".
    if (c.codePage >= 0) s.globals = record(0x0042, le16(static_cast<unsigned>(c.codePage)));
    // A text cell in the Excel 95 layout: the cell head, the length in bytes, then the bytes as
    // given, not converted.
    const auto label = [](unsigned row, unsigned column, const std::string& bytes) {
        return record(0x0204,
                      cellHead(row, column) + le16(static_cast<unsigned>(bytes.size())) + bytes);
    };
    // A1 comes first, so its Cyrillic bytes are met before a price cell's text. If the reader
    // tried to decode them, the rows without a code page that should be read would be refused.
    s.sheets = {label(0, 0, "\xCB\xE0\xF2\xF3\xED\xFC") + label(kRow2, kColumnM, c.m2) +
                formula(kRow3, kColumnM, special(0, 0)) +
                record(0x0207, le16(static_cast<unsigned>(c.m3.size())) + c.m3)};
    const std::string bytes = s.build();
    // An exception on this path is not caught: GoogleTest reports it as a failure of the row.
    if (c.refusal.empty()) {
        const auto cells = readStream(bytes);
        EXPECT_EQ(cells[cellIndex("M2")].text, c.text2);
        EXPECT_EQ(cells[cellIndex("M3")].kind, Kind::Text);
        return;
    }
    try {
        readStream(bytes);
        ADD_FAILURE() << "read without complaint";
    } catch (const PriceError& e) {
        const std::string what = e.what();
        // The start, the row's own part and the closing advice are checked separately, so a row
        // need only state what is special to its refusal.
        EXPECT_TRUE(what.starts_with("Книга цен Price сохранена в формате Excel 95 ")) << what;
        EXPECT_NE(what.find(c.refusal), std::string::npos) << what;
        EXPECT_TRUE(what.ends_with("сохраните как книгу Excel (.xlsx).")) << what;
    }
}

// "Латунь" and "мм" in Windows-1251; "Café" and "€" in Windows-1252.
const std::string kBrass1251 = "\xCB\xE0\xF2\xF3\xED\xFC", kMm1251 = "\xEC\xEC";
const std::string kCafe1252 = "Caf\xE9", kEuro1252 = "\x80";

// The rows set a missing page apart from an unusable one. With no page, ASCII texts are read and
// only a text outside ASCII is refused, by the name of its cell; page 1200 is refused even when
// both texts are ASCII. Page 367 behaves like the missing page, but with a report of its own.
INSTANTIATE_TEST_SUITE_P(
    Texts, Excel95CodePage,
    ::testing::Values(
        Excel95Text{"Cyrillic in 1251", 1251, kBrass1251, kMm1251, u"Латунь", ""},
        Excel95Text{"accents in 1252", 1252, kCafe1252, kEuro1252, u"Café", ""},
        // 1200 (UTF-16) is what BIFF8 names; Excel 95 never wrote it for its byte strings.
        Excel95Text{"Cyrillic under 1200", 1200, kBrass1251, "40", u"",
                    "в кодировке 1200, она не поддерживается"},
        Excel95Text{"ASCII under 1200", 1200, "40", "12", u"",
                    "в кодировке 1200, она не поддерживается"},
        Excel95Text{"ASCII without a code page", -1, "40", "12,5", u"40", ""},
        Excel95Text{"Cyrillic size text without a code page", -1, kBrass1251, "40", u"",
                    "без указания кодировки, и текст в ячейке M2 с символами вне ASCII нельзя "
                    "прочитать однозначно"},
        Excel95Text{"Cyrillic formula result without a code page", -1, "40", kMm1251, u"",
                    "без указания кодировки, и текст в ячейке M3 с символами вне ASCII"},
        Excel95Text{"ASCII under ASCII", 367, "40", "12", u"40", ""},
        Excel95Text{"accents under ASCII", 367, kCafe1252, "12", u"",
                    "в кодировке ASCII, и текст в ячейке M2 с символами вне ASCII"}),
    RowName{});

// Each case spoils one thing in an otherwise plain stream and names the part of the report that
// belongs to it, so a refusal for another reason does not count.
TEST(BiffRecords, UnusableStreamsAreRefusedNamingTheWorkbook) {
    struct Case {
        const char* name;
        // A function, so that a stream is built only when its turn comes; one of them runs to
        // about 11 MB.
        std::function<std::string()> bytes;
        std::string message; // a part of the report
    };
    // Index 5 counted from 0, which the report gives as sheet number 6. The stream that uses it
    // has a single sheet.
    const std::string window5 =
        record(0x003D, std::string(10, '\0') + le16(5) + std::string(6, '\0'));
    const std::vector<Case> cases = {
        {"password",
         [] {
             // The sheet has no records at all, so the report can come only from the password
             // record in the globals.
             Stream s;
             s.globals = record(0x002F, "\x01\x00"s);
             s.sheets = {""};
             return s.build();
         },
         "защищена паролем"},
        {"active chart",
         [] {
             // Nothing in the globals names an active sheet, so the only one counts as active, and
             // its kind is not that of a sheet with cells.
             Stream s;
             s.sheets = {""};
             s.kinds = {2};
             return s.build();
         },
         "не является листом с ячейками"},
        {"active sheet missing",
         [&] {
             Stream s;
             s.globals = window5;
             s.sheets = {""};
             return s.build();
         },
         "повреждена: активный лист номер 6 отсутствует."},
        {"no sheet",
         [] {
             Stream s;
             return s.build();
         },
         "в книге нет ни одного листа"},
        {"record longer than allowed",
         [] {
             // All 9000 bytes are present, so what is refused is the declared length and not a
             // stream that ends too soon.
             Stream s;
             s.sheets = {le16(0x0203) + le16(9000) + std::string(9000, '\0')};
             return s.build();
         },
         "запись длиной 9000 байт"},
        {"string result without its STRING",
         [] {
             // The formula says that its text follows, but the next record is another cell. The
             // report has to name M2, the cell that still waits, and not M3, which was being read.
             Stream s;
             s.sheets = {formula(kRow2, kColumnM, special(0, 0)) + number(kRow3, kColumnM, 1)};
             return s.build();
         },
         "нет текста результата формулы в ячейке M2"},
        {"shared string four billion",
         [] {
             // The table declares 4,294,967,295 strings and holds one. The index asked for is
             // below the declared count, so only a count of what was really read can refuse it,
             // and setting aside room by the declared count would take gigabytes.
             Stream s;
             s.globals = record(0x00FC, le32(~0u) + le32(~0u) + le16(1) +
                                            "\x00"
                                            "a"s);
             s.sheets = {labelSst(kRow2, kColumnM, 4'000'000'000u)};
             return s.build();
         },
         "нет общей строки номер 4000000000"},
        {"sheet beyond the stream",
         [] {
             // The first 0x85 byte begins the sheet's list entry, and four bytes on lies its
             // offset. 1u << 30 points a gigabyte into a stream of 61 bytes.
             Stream s;
             s.sheets = {""};
             std::string b = s.build();
             b.replace(b.find("\x85\x00") + 4, 4, le32(1u << 30));
             return b;
         },
         "повреждена"},
        {"Excel 95 in a DOS code page",
         [] {
             Stream s;
             s.version = 0x0500;
             s.globals = record(0x0042, le16(866));
             s.sheets = {""};
             return s.build();
         },
         "в кодировке 866, она не поддерживается"},
        {"a million records before the price table ends",
         [] {
             // 1,100,000 records of 10 bytes each, all in the first row and in a column that the
             // tests take no price from. The row never passes the table's end, so only a limit on
             // the number of records can stop the reading. The reserve of 15 MB covers the 11 MB
             // needed, without repeated copying.
             Stream s;
             std::string blanks;
             blanks.reserve(15u << 20);
             for (int i = 0; i < 1'100'000; ++i)
                 blanks += record(0x0201, cellHead(0, 20));
             s.sheets = {blanks};
             return s.build();
         },
         "слишком много записей до конца таблицы цен"},
        {"Excel 95 CODEPAGE record of one byte",
         [] {
             // The code page takes two bytes and the record has one, so it must be refused before
             // the second is fetched.
             Stream s;
             s.version = 0x0500;
             s.globals = record(0x0042, "\xE3"s);
             s.sheets = {""};
             return s.build();
         },
         "повреждена: неверная запись кодировки."},
        {"no EOF",
         [] {
             // Put together by hand because Stream::build writes the closing EOF itself. The
             // records present are whole; only the end of the globals is lacking.
             std::string b = bof(0x0600, 5) + record(0x0042, le16(1200));
             return b;
         },
         "общие данные книги обрываются"},
        {"not BIFF", [] { return std::string("\x09\x08\x04\x00\x00\x02\x05\x00", 8); },
         "неизвестная версия формата BIFF"},
    };
    // A case that is wrongly read is recorded and the loop goes on; an exception other than
    // PriceError would end the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readStream(c.bytes());
            ADD_FAILURE() << "read without complaint";
        } catch (const PriceError& e) {
            const std::string what = e.what();
            EXPECT_TRUE(what.starts_with("Книга цен Price ")) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

// Small enough to be cut at each byte, which the real files above are not. It holds a continued
// shared string, a formula with its text and a number, so cuts fall within headers, lengths and
// texts alike.
TEST(BiffRecords, EveryPrefixOfAStreamIsReadOrRefused) {
    Stream s;
    s.globals = record(0x00FC, le32(2) + le32(2) + le16(2) +
                                   "\x00"
                                   "ab"s +
                                   le16(3) +
                                   "\x00"
                                   "x"s) +
                record(0x003C, "\x00"
                               "yz"s);
    s.sheets = {formula(kRow2, kColumnM, special(0, 0)) +
                record(0x0207, le16(1) + "\x00"
                                         "q"s) +
                labelSst(kRow3, kColumnM, 1) + number(kRow2, kColumnN, 2)};
    const std::string bytes = s.build();
    // The uncut stream has to read first, or the refusals below would prove nothing. "xyz" is
    // itself joined from "x" and, after the continuation, "yz".
    EXPECT_EQ(readStream(bytes)[cellIndex("M3")].text, u"xyz");
    // Runs from the empty stream to one byte short. Even the longest prefix lacks part of the
    // sheet's closing EOF, so each of them must throw, although the last ones already contain all
    // the cells.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(readStream(bytes.substr(0, size)), PriceError) << size;
}

// ---- the compound document's directory ----------------------------------------------

// A workbook stream whose M2 holds the number 30, or `m2Text` as a shared string.
std::string workbookStream(const std::u16string& m2Text = u"") {
    // The smallest workbook that has something to check in M2; the container tests put it into
    // their documents and look for that one cell. An empty argument selects the number, so an
    // empty text cannot be asked for.
    Stream s;
    if (m2Text.empty()) {
        s.sheets = {number(kRow2, kColumnM, 30)};
    } else {
        // One shared string in UTF-16 (flags 1), whatever characters it holds.
        std::string chars;
        // Two bytes for each UTF-16 unit, matching the flags value 1 and the count below, which is
        // in units too and not in bytes. The whole text goes into one record, so it has to stay
        // short.
        for (const char16_t c : m2Text)
            chars += le16(c);
        s.globals = record(0x00FC, le32(1) + le32(1) + le16(static_cast<unsigned>(m2Text.size())) +
                                       "\x01"s + chars);
        s.sheets = {labelSst(kRow2, kColumnM, 0)};
    }
    return s.build();
}

// The workbook stream and `n` empty streams beside it.
std::vector<std::pair<std::string, std::string>> workbookAnd(std::size_t n) {
    // The workbook goes first because the tests below count on it being directory entry 1, after
    // the root at 0. The others are s0, s1 and so on, with no content, so they add to the
    // directory only.
    std::vector<std::pair<std::string, std::string>> streams{{"Workbook", workbookStream()}};
    for (std::size_t i = 0; i < n; ++i)
        streams.push_back({"s" + std::to_string(i), ""});
    return streams;
}

// Three empty streams beside the workbook: five entries, two directory sectors.
Ole2File damagedOle2(const std::function<void(Ole2File&)>& damage, std::size_t emptyStreams = 3) {
    // A sound document is written first and then changed in place, so what is refused is the one
    // field that `damage` touched. The callback gets the Ole2File with its offsets, not bare
    // bytes, and can address entries by number.
    Ole2File f = writeOle2Streams(workbookAnd(emptyStreams));
    damage(f);
    return f;
}

// One document and what reading it must give, used for the directory and for the streams alike.
struct DirectoryShape {
    const char* name;
    // Called once in each test, so listing the parameters does not build the large documents.
    std::function<std::string()> bytes;
    // What follows "Книга цен FILE "; empty when the workbook is read.
    std::string refusal;
    std::u16string m2Text = u""; // what M2 reads as when read, or else the number 30
};

// Names the row in GoogleTest's reports; the struct holds a function and has no useful printed
// form.
void PrintTo(const DirectoryShape& shape, std::ostream* os) {
    *os << shape.name;
}

// The common ending for damage to sectors and chains. Faults that have a more telling report, such
// as loops or depth in the directory, spell theirs out in the row.
const std::string kBroken = "повреждена: неверная структура составного документа OLE2.";

// The two limits are approached separately: 5,000 balanced streams exceed 4096 entries while the
// tree stays shallow, and 4,000 chained ones stay under that number but go deeper than 128. The
// 33,000 break both and must report the depth. Among the readable shapes, 4,000 balanced streams
// and 100 nested storages lie just inside.
std::vector<DirectoryShape> directoryShapes() {
    // Entry numbers as workbookAnd lays them out: the root, the workbook, then the empty streams.
    constexpr std::size_t kEntry0 = 0, kWorkbook = 1, kFirstEmpty = 2;
    return {
        {"33,000 empty streams chained as right siblings",
         [] { return writeOle2Streams(workbookAnd(33'000), Ole2Siblings::Chain).bytes; },
         "повреждена: записи оглавления составного документа OLE2 вложены глубже 128 уровней."},
        {"5,000 streams in a balanced tree",
         [] { return writeOle2Streams(workbookAnd(5'000)).bytes; },
         "повреждена: в оглавлении составного документа OLE2 больше 4096 записей."},
        {"4,000 streams chained as right siblings",
         [] { return writeOle2Streams(workbookAnd(4'000), Ole2Siblings::Chain).bytes; },
         "повреждена: записи оглавления составного документа OLE2 вложены глубже 128 уровней."},
        {"200 storages nested one in another",
         [] { return writeOle2NestedStorages(200, workbookStream()).bytes; },
         "повреждена: записи оглавления составного документа OLE2 вложены глубже 128 уровней."},
        {"two siblings linking each other",
         [] {
             // Entry 3 gets the workbook as its left sibling and the workbook gets entry 3 as its
             // right one, so a walk goes 1, 3, 1 and so on. It is far from the depth limit when it
             // meets an entry for the second time, and that is what the report says.
             return damagedOle2([](Ole2File& f) {
                        const std::uint32_t right = kFirstEmpty + 1;
                        f.put32(f.entryOffset(right) + 0x44, kWorkbook);
                        f.put32(f.entryOffset(kWorkbook) + 0x48, right);
                    })
                 .bytes;
         },
         "повреждена: записи оглавления составного документа OLE2 ссылаются друг на друга по "
         "кругу."},
        {"sectors of 1,024 bytes",
         [] { return damagedOle2([](Ole2File& f) { f.bytes[0x1E] = 10; }).bytes; }, kBroken},
        {"directory starting past the end",
         [] { return damagedOle2([](Ole2File& f) { f.put32(0x30, 100'000); }).bytes; }, kBroken},
        {"FAT declared longer than the file",
         [] { return damagedOle2([](Ole2File& f) { f.put32(0x2C, 50'000); }).bytes; }, kBroken},
        {"a FAT sector listed past the end",
         [] { return damagedOle2([](Ole2File& f) { f.put32(0x4C, 0x7FFFFFF0); }).bytes; }, kBroken},
        {"FAT sector listed as free",
         [] { return damagedOle2([](Ole2File& f) { f.put32(0x4C, 0xFFFFFFFF); }).bytes; }, kBroken},
        {"root entry that is a plain stream",
         [] {
             // Only the type byte of entry 0 changes, from root to stream; its links still lead to
             // the other entries.
             return damagedOle2([](Ole2File& f) { f.bytes[f.entryOffset(kEntry0) + 0x42] = 2; })
                 .bytes;
         },
         kBroken},
        {"workbook stream declared 4 GiB",
         [] {
             // Only the declared size changes. The report repeats it as 4294967295, and the
             // comparison with the file's own length has to come before any buffer of that size is
             // made.
             return damagedOle2(
                        [](Ole2File& f) { f.put32(f.entryOffset(kWorkbook) + 0x78, 0xFFFFFFFF); })
                 .bytes;
         },
         "повреждена: поток составного документа OLE2 объявлен длиной 4294967295 байт, больше "
         "самого файла."},
        {"password-protected OOXML package",
         [] {
             // What an encrypted .xlsx looks like from outside: a compound document with these two
             // streams and no workbook stream. The report speaks of the password and not of a
             // foreign Office document.
             return writeOle2Streams({{"EncryptionInfo", std::string(200, 'i')},
                                      {"EncryptedPackage", std::string(5000, 'p')}})
                 .bytes;
         },
         "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу."},
        // What a workbook may hold and still be read.
        {"4,000 streams in a balanced tree",
         [] { return writeOle2Streams(workbookAnd(4'000)).bytes; }, ""},
        {"100 storages nested one in another",
         [] { return writeOle2NestedStorages(100, workbookStream()).bytes; }, ""},
        {"sectors of 4,096 bytes (version 4)",
         [] { return writeOle2Streams(workbookAnd(3), Ole2Siblings::Balanced, 12).bytes; }, ""},
        // A link that leads past the directory is passed over.
        {"a link past the directory",
         [] {
             // The directory has five entries, so number 1,000,000 leads nowhere. Unlike a link to
             // an entry already visited, it does not spoil the workbook, which is still found
             // through the root.
             return damagedOle2(
                        [](Ole2File& f) { f.put32(f.entryOffset(kWorkbook) + 0x44, 1'000'000); })
                 .bytes;
         },
         ""},
        // The loop is cut where it closes: the one directory sector holds every entry.
        {"directory chain looping back to its first sector",
         [] {
             // Two empty streams instead of three: with the root and the workbook that makes four
             // entries of 128 bytes, exactly one sector of 512. With a fifth entry a second sector
             // would be needed and cutting the loop would lose it.
             return damagedOle2(
                        [](Ole2File& f) {
                            f.put32(f.fatEntryOffset(f.firstDirectorySector),
                                    f.firstDirectorySector);
                        },
                        2)
                 .bytes;
         },
         ""},
        {"a stream named EncryptedPackage inside a storage",
         [] {
             // Positions in this vector are the entry numbers that the links below use, so
             // inserting an entry means changing the links too.
             std::vector<Ole2Entry> e{{"Root Entry", Ole2Entry::Root, {}},
                                      {"Workbook", Ole2Entry::Stream, workbookStream()},
                                      {"MBD0001", Ole2Entry::Storage, {}},
                                      {"EncryptedPackage", Ole2Entry::Stream, "x"}};
             // The root leads to the workbook, the workbook to the storage beside it, and the
             // storage to the stream inside. EncryptedPackage is therefore one level down, and
             // only at the top level does that name mean a protected workbook.
             e[0].child = 1, e[1].right = 2, e[2].child = 3;
             return writeOle2(e).bytes;
         },
         ""},
        {"cell text naming EncryptedPackage in UTF-16",
         [] {
             // The text is stored in UTF-16 just as directory names are, so the file contains the
             // bytes of that name without having such a stream. A plain search through the bytes
             // would take it for a protected workbook.
             return writeOle2Streams({{"Workbook", workbookStream(u"EncryptedPackage – заметка")}})
                 .bytes;
         },
         "", u"EncryptedPackage – заметка"},
    };
}

// Shared by the two tables of shapes, one for the directory and one for the streams; both run
// through the same three routes.
class Ole2Directory : public ::testing::TestWithParam<DirectoryShape> {};

// From memory, from a file, and by the .xls reader on its own: refused with the same one
// line, or read.
TEST_P(Ole2Directory, IsRefusedWithItsReportOrRead) {
    const DirectoryShape& shape = GetParam();
    // Built once and used for all three routes, so they judge the very same document.
    const std::string bytes = shape.bytes();
    TempDir dir;
    const fs::path file = dir.path() / "Price.xls";
    writeFile(file, bytes);
    // Reading from a file puts a display name made from the path into the report, while the other
    // two routes carry the name they are given.
    const std::string fileName = workbookDisplayName(file);
    // The lambdas hold references to the locals above, which is fine because they are called only
    // within this function.
    const std::vector<std::pair<std::string, std::function<PriceCellValues()>>> routes = {
        {"memory", [&] { return readPriceCellsFromMemory(bytes, "Price"); }},
        {"file", [&] { return readPriceCells(file); }},
        {"xls reader", [&] { return xls::readXls(bytes, "Price"); }},
    };
    for (const auto& [route, read] : routes) {
        SCOPED_TRACE(route);
        const std::string name = route == "file" ? fileName : "Price";
        if (shape.refusal.empty()) {
            // A PriceError here is not caught, so a shape that ought to be read fails the test
            // with the reader's own message.
            const PriceCellValues cells = read();
            if (shape.m2Text.empty())
                EXPECT_TRUE(same(cells[cellIndex("M2")], {Kind::Number, 30, u""}));
            else
                EXPECT_TRUE(same(cells[cellIndex("M2")], {Kind::Text, 0, shape.m2Text}));
            continue;
        }
        try {
            read();
            ADD_FAILURE() << "read without a failure";
        } catch (const PriceError& e) {
            // The whole report is compared, not a part: the routes may differ in the name of the
            // workbook and in nothing else.
            EXPECT_EQ(std::string(e.what()), "Книга цен " + name + " " + shape.refusal);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Ole2Directory, ::testing::ValuesIn(directoryShapes()), RowName());

// ---- the compound document's streams ------------------------------------------------

// A workbook stream of some `kilobytes` KB whose M2 holds 30: records that mean nothing to
// the reader fill the globals, so that the sheet lies at the stream's end.
std::string longWorkbookStream(std::size_t kilobytes) {
    // Each filler record is 4 bytes of header and 1020 of data, so one makes exactly 1 KB. With 20
    // the stream is 20,559 bytes: past the 4096 below which a stream goes into the mini stream,
    // and 41 sectors of 512 long.
    Stream s;
    s.globals.reserve(kilobytes * 1024);
    for (std::size_t i = 0; i < kilobytes; ++i)
        s.globals += record(0x0800, std::string(1020, static_cast<char>('a' + i % 26)));
    // M2 comes after the filler, so the value is found only if the chain is followed to its last
    // sector in the right order.
    s.sheets = {number(kRow2, kColumnM, 30)};
    return s.build();
}

// The workbook stream (entry 1) and a stream beside it, written and then changed.
Ole2File streamsChanged(const std::string& workbook, const std::function<void(Ole2File&)>& change,
                        unsigned sectorShift = 9) {
    // The workbook stays entry 1. `sectorShift` is the power of two of the sector size: 9 gives
    // 512 bytes and 12 gives 4096.
    Ole2File f = writeOle2Streams({{"Workbook", workbook}, {"Notes", "notes"}},
                                  Ole2Siblings::Balanced, sectorShift);
    change(f);
    return f;
}
// The start field of the workbook's directory entry. For a stream under 4096 bytes the number
// counts mini sectors, so it then goes with miniFatEntryOffset and not with nextSector.
std::uint32_t workbookStart(const Ole2File& f) {
    return f.get32(f.entryOffset(1) + 0x74);
}
// The sector after `sector` in its chain.
std::uint32_t nextSector(const Ole2File& f, std::uint32_t sector) {
    // One step along the FAT, for ordinary sectors only. The last sector gives kOle2EndOfChain,
    // which is no sector number and must not be passed back in.
    return f.get32(f.fatEntryOffset(sector));
}

// The shared string of M2 makes the workbook stream two mini sectors long at least.
const std::u16string kLongerM2 = u"EncryptedPackage – заметка о цене";

// Damage here lies in the chains and sizes that lead to the workbook's bytes, while the directory
// shapes above concern the tree of entries. The shapes that must be read come first, then most of
// those that must be refused.
std::vector<DirectoryShape> streamShapes() {
    // Built here and copied into the row that uses it. The rows outlive this function, so they
    // capture with [=]; a reference would point to a variable that is gone.
    const std::string protectedStream = [] {
        Stream s;
        s.globals = record(0x002F, "\x01\x00"s);
        s.sheets = {number(kRow2, kColumnM, 30)};
        return s.build();
    }();
    // The two names are one letter long, so overwriting their first character, low byte and then
    // high byte, changes the whole name. Ц (U+0426) and ц (U+0446) differ in case only and must
    // clash; Ц and Щ (U+0429) are different letters and must not.
    auto nameEntries = [](char16_t first, char16_t second) {
        Ole2File f = writeOle2Streams({{"Workbook", workbookStream()}, {"a", ""}, {"b", ""}});
        f.bytes[f.entryOffset(2)] = static_cast<char>(first & 0xFF);
        f.bytes[f.entryOffset(2) + 1] = static_cast<char>(first >> 8);
        f.bytes[f.entryOffset(3)] = static_cast<char>(second & 0xFF);
        f.bytes[f.entryOffset(3) + 1] = static_cast<char>(second >> 8);
        return f.bytes;
    };
    return {
        // What is read.
        {"workbook stream of 20 KB in 512-byte sectors",
         [] { return streamsChanged(longWorkbookStream(20), [](Ole2File&) {}).bytes; }, ""},
        {"workbook stream of 20 KB in 4,096-byte sectors",
         [] {
             return streamsChanged(
                        longWorkbookStream(20), [](Ole2File&) {}, 12)
                 .bytes;
         },
         ""},
        {"workbook stream past the 109 FAT sectors of the header (7.4 MB)",
         [] {
             Ole2File f = streamsChanged(longWorkbookStream(7400), [](Ole2File&) {});
             // The header lists 109 FAT sectors, each covering 128 sectors of 512 bytes: 7,143,424
             // bytes in all. The stream has 7,577,600, so further FAT sectors must be listed
             // elsewhere; if the writer had not needed that, this row would test nothing and stops
             // with an error.
             if (f.firstDifatSector == kOle2EndOfChain)
                 throw std::logic_error("the document needs no DIFAT");
             return f.bytes;
         },
         ""},
        {"workbook stream whose last sector lies at the end of the file",
         [] {
             return streamsChanged(
                        longWorkbookStream(20),
                        [](Ole2File& f) {
                            // Walks to the last sector but one, the one whose successor ends the
                            // chain. The chain must have at least two sectors for this; the stream
                            // here has 41.
                            std::uint32_t before = workbookStart(f);
                            while (nextSector(f, nextSector(f, before)) != kOle2EndOfChain)
                                before = nextSector(f, before);
                            const std::uint32_t last = nextSector(f, before);
                            // The number the appended sector will have. The header takes the first
                            // sector's room and is not counted: a file of 100 sectors' length
                            // holds numbers 0 to 98, and the next is 99.
                            const auto moved =
                                static_cast<std::uint32_t>(f.bytes.size() / f.sectorSize - 1);
                            // Each FAT entry is four bytes, so this is the number of sectors the
                            // present FAT can describe. Past it, the entry written below would
                            // land outside the FAT.
                            if (moved >= f.fatSectors * f.sectorSize / 4)
                                throw std::logic_error("no FAT entry for the sector");
                            f.bytes += f.bytes.substr(f.sectorOffset(last), f.sectorSize);
                            // The old place is cleared after the copy. It held the stream's last
                            // 79 bytes, the sheet among them, so a reader that still went there
                            // would not find M2.
                            f.bytes.replace(f.sectorOffset(last), f.sectorSize, f.sectorSize, '\0');
                            // The chain is joined again: the last sector but one leads to the
                            // moved one, and that one ends the chain. The old sector's own entry
                            // is left, since nothing points to it.
                            f.put32(f.fatEntryOffset(before), moved);
                            f.put32(f.fatEntryOffset(moved), kOle2EndOfChain);
                        })
                 .bytes;
         },
         ""},
        {"workbook stream in the mini stream, its two sectors in reverse order",
         [] {
             return streamsChanged(
                        workbookStream(kLongerM2),
                        [](Ole2File& f) {
                            // These numbers count 64-byte mini sectors, whose chain is kept in the
                            // mini FAT and not in the FAT.
                            const std::uint32_t first = workbookStart(f);
                            const std::uint32_t second = f.get32(f.miniFatEntryOffset(first));
                            // Guards the set-up: if the writer laid the sectors out differently,
                            // the row would no longer test what its name says.
                            if (second != first + 1)
                                throw std::logic_error("not two mini sectors in a row");
                            // Exchanges the contents of the two mini sectors. With the links
                            // changed to match below, the stream is the same byte for byte, while
                            // reading it straight on from its start would give the parts in the
                            // wrong order.
                            const std::string a = f.bytes.substr(f.miniSectorOffset(first), 64);
                            f.bytes.replace(f.miniSectorOffset(first), 64,
                                            f.bytes.substr(f.miniSectorOffset(second), 64));
                            f.bytes.replace(f.miniSectorOffset(second), 64, a);
                            // Whatever followed the second sector has to be saved before that
                            // entry is overwritten. The chain then runs second, first, and on to
                            // the saved rest.
                            const std::uint32_t third = f.get32(f.miniFatEntryOffset(second));
                            f.put32(f.entryOffset(1) + 0x74, second);
                            f.put32(f.miniFatEntryOffset(second), first);
                            f.put32(f.miniFatEntryOffset(first), third);
                        })
                 .bytes;
         },
         "", kLongerM2},
        {"workbook chain going on past the stream's size",
         [] {
             return streamsChanged(longWorkbookStream(20),
                                   [](Ole2File& f) {
                                       // Finds the end of the chain and leads it on into the
                                       // directory's sector. The declared size is reached before
                                       // that, so the surplus link has no effect on what is read.
                                       std::uint32_t last = workbookStart(f);
                                       while (nextSector(f, last) != kOle2EndOfChain)
                                           last = nextSector(f, last);
                                       f.put32(f.fatEntryOffset(last), f.firstDirectorySector);
                                   })
                 .bytes;
         },
         ""},
        {"workbook stream named Book, as Excel 5 and 95 name it",
         [] {
             // The records inside are still BIFF8, since workbookStream sets no version: the
             // stream's name does not decide which version is read.
             return writeOle2Streams({{"Book", workbookStream()}}).bytes;
         },
         ""},
        {"a stream named Workbook in a storage beside the workbook stream",
         [] {
             std::vector<Ole2Entry> e{{"Root Entry", Ole2Entry::Root, {}},
                                      {"Workbook", Ole2Entry::Stream, workbookStream()},
                                      {"_VBA_PROJECT_CUR", Ole2Entry::Storage, {}},
                                      {"Workbook", Ole2Entry::Stream, "x"}};
             // The second Workbook hangs under the storage and not beside the first. It holds a
             // single "x", so taking it by mistake would fail, and names in different storages do
             // not count as duplicates.
             e[0].child = 1, e[1].right = 2, e[2].child = 3;
             return writeOle2(e).bytes;
         },
         ""},
        // What is refused.
        {"workbook chain looping back to its first sector",
         [] {
             return streamsChanged(longWorkbookStream(20),
                                   [](Ole2File& f) {
                                       // The second sector leads back to the first, so the chain
                                       // offers two different sectors where 41 are needed. In the
                                       // directory such a loop can be harmless; in the workbook's
                                       // chain it would repeat data.
                                       const std::uint32_t first = workbookStart(f);
                                       f.put32(f.fatEntryOffset(nextSector(f, first)), first);
                                   })
                 .bytes;
         },
         kBroken},
        {"workbook chain ending before the stream's size",
         [] {
             return streamsChanged(longWorkbookStream(20),
                                   [](Ole2File& f) {
                                       // The chain now ends after its first sector: 512 bytes for
                                       // a stream declared as 20,559.
                                       f.put32(f.fatEntryOffset(workbookStart(f)), kOle2EndOfChain);
                                   })
                 .bytes;
         },
         kBroken},
        {"workbook chain leading past the end of the file",
         [] {
             return streamsChanged(longWorkbookStream(20),
                                   [](Ole2File& f) {
                                       // The value is none of the reserved marks, so it counts as
                                       // an ordinary sector number, but one that lies far beyond
                                       // the file.
                                       f.put32(f.fatEntryOffset(workbookStart(f)), 0x7FFFFFF0);
                                   })
                 .bytes;
         },
         kBroken},
        {"workbook chain through a free sector",
         [] {
             return streamsChanged(longWorkbookStream(20),
                                   [](Ole2File& f) {
                                       // OLE2 uses the same number, 0xFFFFFFFF, for "no entry" in
                                       // the directory and for a free sector in the FAT; here it
                                       // is the second meaning that applies.
                                       f.put32(f.fatEntryOffset(workbookStart(f)), kOle2NoStream);
                                   })
                 .bytes;
         },
         kBroken},
        {"mini chain looping back to its first sector",
         [] {
             return streamsChanged(workbookStream(kLongerM2),
                                   [](Ole2File& f) {
                                       // The first mini sector leads to itself. The stream needs
                                       // more than one, so the reader has to follow that link and
                                       // notice.
                                       const std::uint32_t first = workbookStart(f);
                                       f.put32(f.miniFatEntryOffset(first), first);
                                   })
                 .bytes;
         },
         kBroken},
        {"mini chain ending before the stream's size",
         [] {
             return streamsChanged(workbookStream(kLongerM2),
                                   [](Ole2File& f) {
                                       // The longer text is needed here: a stream that fitted one
                                       // mini sector would rightly end after the first.
                                       f.put32(f.miniFatEntryOffset(workbookStart(f)),
                                               kOle2EndOfChain);
                                   })
                 .bytes;
         },
         kBroken},
        {"mini sector past the end of the mini stream",
         [] {
             // Mini sector 1000 would begin at byte 64,000 of the mini stream, which here holds
             // only a small workbook and a note.
             return streamsChanged(workbookStream(),
                                   [](Ole2File& f) { f.put32(f.entryOffset(1) + 0x74, 1000); })
                 .bytes;
         },
         kBroken},
        {"mini stream leading past the end of the file",
         [] {
             // The root entry's start field says where the mini stream itself lies. Breaking it
             // cuts off the small streams at once, though the workbook's own entry is untouched.
             return streamsChanged(
                        workbookStream(),
                        [](Ole2File& f) { f.put32(f.entryOffset(0) + 0x74, 0x7FFFFFF0); })
                 .bytes;
         },
         kBroken},
        {"mini stream shorter than the mini sectors it holds",
         [] {
             // 64 bytes are one mini sector, and the workbook's stream has more, so its second
             // lies past the declared end even though the bytes are there in the file.
             return streamsChanged(workbookStream(kLongerM2),
                                   [](Ole2File& f) { f.put32(f.entryOffset(0) + 0x78, 64); })
                 .bytes;
         },
         kBroken},
        {"mini FAT of no sectors",
         [] {
             // The stream is small and lies in the mini stream, so without a mini FAT its chain
             // cannot be followed.
             return streamsChanged(workbookStream(), [](Ole2File& f) { f.put32(0x40, 0); }).bytes;
         },
         kBroken},
        {"mini-stream cut-off of 8,192 bytes",
         [] {
             // The format fixes this limit at 4096 bytes. Another value would change which streams
             // are sought in the mini stream, so the document is refused.
             return streamsChanged(workbookStream(), [](Ole2File& f) { f.put32(0x38, 8192); })
                 .bytes;
         },
         kBroken},
        {"DIFAT leading past the end of the file",
         [] {
             // The long stream is needed again: only with more than 109 FAT sectors does the
             // header's link to the further list matter.
             return streamsChanged(longWorkbookStream(7400),
                                   [](Ole2File& f) { f.put32(0x44, 0x7FFFFFF0); })
                 .bytes;
         },
         kBroken},
        {"workbook that is a storage",
         [] {
             std::vector<Ole2Entry> e{{"Root Entry", Ole2Entry::Root, {}},
                                      {"Workbook", Ole2Entry::Storage, {}}};
             // Makes the storage the root's only child, so the right name is found but with the
             // wrong type, which has a report of its own.
             e[0].child = 1;
             return writeOle2(e).bytes;
         },
         "повреждена: поток книги является папкой."},
        {"two streams named Workbook",
         [] {
             // Both streams stand directly under the root. The reader must not choose one of them,
             // although the first would read.
             return writeOle2Streams({{"Workbook", workbookStream()}, {"Workbook", "x"}}).bytes;
         },
         "повреждена: в одной папке составного документа OLE2 два элемента с именем «Workbook»."},
        {"streams named WORKBOOK and Workbook",
         [] {
             // Names that differ only in case count as the same. The report shows the second of
             // the two as it is spelled.
             return writeOle2Streams({{"WORKBOOK", workbookStream()}, {"Workbook", "x"}}).bytes;
         },
         "повреждена: в одной папке составного документа OLE2 два элемента с именем «Workbook»."},
        {"streams named Book and book",
         [] {
             // The rule holds for the older stream name too, and again the report has the second
             // spelling.
             return writeOle2Streams({{"Book", workbookStream()}, {"book", "x"}}).bytes;
         },
         "повреждена: в одной папке составного документа OLE2 два элемента с именем «book»."},
        {"Cyrillic streams named Tse and tse (Ц, ц)", [=] { return nameEntries(u'Ц', u'ц'); },
         "повреждена: в одной папке составного документа OLE2 два элемента с именем «ц»."},
        {"Cyrillic streams named Tse and Shcha (Ц, Щ)", [=] { return nameEntries(u'Ц', u'Щ'); },
         ""},
        {"password-protected xls (FILEPASS)",
         [=] {
             // Ends in the same words as for the encrypted .xlsx package above, although here the
             // mark is a record inside the workbook stream and there the names of two streams.
             return writeOle2Streams({{"Workbook", protectedStream}}).bytes;
         },
         "защищена паролем. Снимите пароль в программе электронных таблиц и сохраните книгу."},
    };
}

// A second set of rows for the same test. The prefix has to differ from the one used for the
// directory shapes, because together with the fixture it makes up the test's name.
INSTANTIATE_TEST_SUITE_P(Streams, Ole2Directory, ::testing::ValuesIn(streamShapes()), RowName());

} // namespace
