// The price workbook reader against workbooks from several writers, against damaged
// and hostile files, and the rule that a failure keeps what was read before it.

#include "prices/price_loader.h"
#include "testing/build_tree.h"
#include "testing/ole2_writer.h"
#include "testing/test_files.h"
#include "testing/test_names.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace kliche;
using namespace kliche::testfiles;
namespace fs = std::filesystem;

const fs::path kFixtures = kliche::buildtree::priceFixtures;

// The kinds table every fixture writer stores (see tests/fixtures), read with a comma
// as the decimal separator.
PriceList kindsTable() {
    // The expected values are exact, because expectFields compares without a tolerance. TRUE
    // becomes -1, the value a Variant's True has as a number, and a date becomes its day number
    // counted from 1899-12-30, which makes 2024-01-15 day 45306. Empty cells give an empty size
    // text or a zero price, which a default PriceList also holds.
    PriceList p;
    p.SS = u"30";   // number
    p.SSS = u"40";  // text
    p.zz = u"40,5"; // fractional number, written with the separator
    p.zzz = u"";    // empty
    p.Zena_L_min = 1500;
    p.Zena_M_Gr_min = 12.5;                   // text " 12,5 " with blanks around
    p.Zena_M7_min = -1;                       // TRUE
    p.Zena_M4_min = 0;                        // FALSE
    p.Zena_M3_min = 0;                        // empty
    p.Zena_M2_min = 45306;                    // the date 2024-01-15
    p.Zena_KM_min = 800;                      // formula result
    // A cell's number is read in double precision, so 0.1 and the 0.3 further down are written as
    // doubles and then widened. The literal 0.1L would be another value wherever long double is
    // wider than double, and the comparison would fail. Prices such as 12.5 or 0.5 are exact in
    // binary and need no cast.
    p.Zena_L = static_cast<long double>(0.1); // double precision, widened
    p.Zena_M_Gr = 32.5;                       // formula string result "32,5"
    p.Zena_M7_1 = 38, p.Zena_M7_2 = 34, p.Zena_M7_3 = 30, p.Zena_M7_4 = 27, p.Zena_M7_5 = 24;
    p.Zena_M4_1 = 30, p.Zena_M4_2 = 27, p.Zena_M4_3 = 24, p.Zena_M4_4 = 21.5, p.Zena_M4_5 = 19;
    p.Zena_M3_1 = 26, p.Zena_M3_2 = 23, p.Zena_M3_3 = 20.5, p.Zena_M3_4 = 18, p.Zena_M3_5 = 16;
    p.Zena_M2_1 = 22, p.Zena_M2_2 = 19.5, p.Zena_M2_3 = 17, p.Zena_M2_4 = 15, p.Zena_M2_5 = 13.5;
    p.Zena_KM = 12;
    p.Zena_File_A4 = 350;
    p.Zena_Faski = 4.5;
    p.Zena_Frezer = 6;
    p.Zena_Otv = 25;
    p.Zena_ot_1_5 = static_cast<long double>(0.3);
    p.Zena_Sr_budni = static_cast<long double>(0.3);
    p.Zena_Sr_Vihodn = 0.5;
    p.TP = 0.5;
    return p;
}

// Compares field by field, cells [from, to) of the map, naming the field on a mismatch.
void expectFields(const PriceList& actual, const PriceList& expected, std::size_t from = 0,
                  std::size_t to = priceCellCount) {
    // The index runs over the price map, whose order is the order of reading. That is why a range
    // [from, to) can stand for "already read" or "not yet read" when a load stops part of the way.
    for (std::size_t i = from; i < to; ++i)
        EXPECT_TRUE(priceField(actual, i) == priceField(expected, i))
            << "field " << priceCells()[i].field;
}

// What one load left behind. The prices are kept even when error is set, so a test can check the
// fields stored before the failure. An empty error means that loadPrices returned without
// throwing.
struct Loaded {
    PriceList prices;
    std::string error;
    int sizeTextCalls = 0;
    PriceList atSizeTexts; // the list as it was when the captions were composed
};

// Loads `fixture` the way the program does: as "Price" without extension in a directory.
Loaded loadAsPrice(const fs::path& fixture, char16_t separator = u',') {
    // The copy has no extension whichever fixture it comes from, so xlsx, xlsm and ods content all
    // arrive under the same name and the loader has to tell the format from the bytes.
    TempDir dir;
    fs::copy_file(fixture, dir.path() / "Price");
    Loaded r;
    try {
        // The callback copies r.prices while loadPrices is still filling it, so atSizeTexts shows
        // just the fields stored up to that moment. It has to capture by reference; a captured
        // copy would show the list as it was before the load.
        loadPrices(dir.path(), r.prices, separator, [&] {
            ++r.sizeTextCalls;
            r.atSizeTexts = r.prices;
        });
    } catch (const PriceError& e) {
        // Only PriceError is turned into a result. Another kind of exception passes through and
        // fails the test that called this.
        r.error = e.what();
    }
    return r;
}

// ---- every writer and format gives the same values ----------------------------------

class KindsTable : public ::testing::TestWithParam<const char*> {};

// Each fixture must give the same table, whatever program wrote it and however it stores a cell.
// The error is asserted first, since after a failed load the field comparisons would only add
// noise.
TEST_P(KindsTable, ReadsEveryCellKindAsTheCalculatorConvertsIt) {
    const Loaded r = loadAsPrice(kFixtures / GetParam());
    ASSERT_EQ(r.error, "");
    expectFields(r.prices, kindsTable());
    // The captions are composed after the four size texts and before any price.
    ASSERT_EQ(r.sizeTextCalls, 1);
    // Together these two checks fix the moment of the callback: fields 0 to 3, the size texts, are
    // final, and from field 4 on the list still equals an empty one. A loader that called back one
    // cell too early or too late would fail one of them.
    expectFields(r.atSizeTexts, kindsTable(), 0, 4);
    expectFields(r.atSizeTexts, PriceList{}, 4);
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so the file name
// goes through testName. The resulting names must also differ from each other, so a fixture can be
// listed only once here.
INSTANTIATE_TEST_SUITE_P(
    Writers, KindsTable,
    ::testing::Values(
        "xw_kinds.xlsx",               // libxlsxwriter, shared strings, second sheet active
        "xw_inline.xlsx",              // libxlsxwriter constant memory: inline strings
        "op_kinds.xlsx",               // openpyxl, second sheet active
        "raw_kinds.xlsm",              // formula results of each kind, ISO date, rich inline text
        "raw_broken_after_table.xlsx", // not well-formed after row 19: never parsed
        "ods_kinds.ods",               // typed ods values, active table in the middle
        "ods_first_table.ods",         // no settings: first table; broken after it
        "ods_after_tricky_table.ods",  // passed over: a table with end-tag look-alikes, own prefix
        "ods_missing_active.ods"),     // named active table missing: the first stands in
    [](const auto& info) { return testName(info.param); });

TEST(PriceSeparator, TheUsersSeparatorDecidesBothWays) {
    // With a point as separator the fractional size shows a point, and " 12,5 " is no number.
    const Loaded r = loadAsPrice(kFixtures / "xw_kinds.xlsx", u'.');
    // The separator works in both directions. The stored number 40.5 becomes the size text "40.5",
    // while the text " 12,5 " no longer converts to a price. The load stops there, so Zena_L_min,
    // read just before it, keeps 1500 and Zena_M_Gr_min stays 0.
    EXPECT_EQ(r.error, "Could not convert variant of type (OleStr) into type (Double)");
    EXPECT_EQ(r.prices.zz, u"40.5");
    EXPECT_EQ(r.prices.Zena_L_min, 1500);
    EXPECT_EQ(r.prices.Zena_M_Gr_min, 0);
}

TEST(SampleWorkbook, ReadsCompletelyFromItsPriceSheet) {
    const fs::path sample = KLICHE_SAMPLE_PRICE;
    const Loaded r = loadAsPrice(sample);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.prices.SS, u"30");
    EXPECT_EQ(r.prices.SSS, u"40");
    EXPECT_EQ(r.prices.zz, u"40");
    EXPECT_EQ(r.prices.zzz, u"60");
    EXPECT_EQ(r.prices.Zena_L_min, 1500);
    EXPECT_EQ(r.prices.Zena_M_Gr, 32.5);
    EXPECT_EQ(r.prices.Zena_M2_5, 13.5);
    EXPECT_EQ(r.prices.Zena_Sr_Vihodn, 0.5);
    EXPECT_EQ(r.prices.TP, 0.5);
    // The same bytes read from memory give the same values.
    const std::string bytes = readFile(sample);
    // This path takes reading and conversion apart: all cells come back unconverted, in the order
    // of the price map, and storePriceCell then converts them one by one. It has to end with the
    // same list as loadPrices, which does both in one call.
    const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
    PriceList fromMemory;
    for (std::size_t i = 0; i < priceCellCount; ++i)
        storePriceCell(i, cells[i], fromMemory, u',');
    expectFields(fromMemory, r.prices);
}

// LibreOffice saves a formula whose result is the empty text with no value type and an
// empty paragraph; it is the empty text, exactly as the same workbook saved as xlsx says.
TEST(EmptyTextFormula, ReadsAsItsXlsxTwin) {
    // The raw cells are compared before any conversion, because the difference between an empty
    // text and an empty cell shows here: an empty cell becomes price 0, while an empty text in a
    // price stops the load.
    const PriceCellValues ods = readPriceCells(kFixtures / "ods_empty_text_formulas.ods");
    const PriceCellValues xlsx = readPriceCells(kFixtures / "raw_empty_text_formulas.xlsx");
    for (const char* address : {"N3", "J5"}) {
        SCOPED_TRACE(address);
        std::size_t i = 0;
        // The search ends only at a match, so the addresses listed above must be in the price map.
        while (priceCells()[i].address != address)
            ++i;
        EXPECT_EQ(ods[i].kind, CellValue::Kind::Text);
        EXPECT_EQ(ods[i].text, u"");
        EXPECT_EQ(xlsx[i].kind, ods[i].kind);
        EXPECT_EQ(xlsx[i].text, ods[i].text);
    }
    // The same two files are now converted. The empty text is a valid size in N3 but no number in
    // J5, so both loads are expected to stop, with the same error, after the same number of cells
    // and with the same fields filled.
    PriceList fromOds, fromXlsx;
    const PriceLoad a = loadPriceWorkbook(kFixtures / "ods_empty_text_formulas.ods", fromOds, u',');
    const PriceLoad b =
        loadPriceWorkbook(kFixtures / "raw_empty_text_formulas.xlsx", fromXlsx, u',');
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.cellsRead, b.cellsRead);
    expectFields(fromOds, fromXlsx);
}

// ---- a failure keeps what was read before it ----------------------------------------

struct StopCase {
    const char* fixture;
    // Must be an address in the price map: the test looks it up there to learn how many fields
    // come before the stop, and that search has no other end.
    const char* cell;
    const char* message; // exact, or a part of it for our own messages
    bool exact;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of StopCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.fixture << " at " << c.cell;
}

class StopsAtCell : public ::testing::TestWithParam<StopCase> {};

// The fixtures hold the kinds table up to the bad cell, so kindsTable() serves as the expected
// result for the fields before it and an empty PriceList for those from it on. The bad cell's own
// field belongs to the second group: a failed conversion must not leave a value in it.
TEST_P(StopsAtCell, FieldsBeforeTheCellKeepTheirValuesLaterOnesStayEmpty) {
    const StopCase& c = GetParam();
    const Loaded r = loadAsPrice(kFixtures / c.fixture);
    if (c.exact)
        EXPECT_EQ(r.error, c.message);
    else
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;

    std::size_t stop = 0;
    while (priceCells()[stop].address != c.cell)
        ++stop;
    expectFields(r.prices, kindsTable(), 0, stop);
    expectFields(r.prices, PriceList{}, stop);
    // The callback runs once the four size texts, indexes 0 to 3, are stored. A stop at index 4 or
    // later therefore comes after one call, and a stop in a size text comes before any.
    EXPECT_EQ(r.sizeTextCalls, stop >= 4 ? 1 : 0);
}

const char* const kToDouble = "Could not convert variant of type (OleStr) into type (Double)";
const char* const kErrorToDouble = "Could not convert variant of type (Error) into type (Double)";

INSTANTIATE_TEST_SUITE_P(
    Failures, StopsAtCell,
    ::testing::Values(StopCase{"op_bad_j5.xlsx", "J5", kToDouble, true},
                      StopCase{"ods_bad_j5.ods", "J5", kToDouble, true},
                      StopCase{"raw_formula_error_j5.xlsx", "J5", kErrorToDouble, true},
                      StopCase{"op_error_b12.xlsx", "B12", kErrorToDouble, true},
                      StopCase{"ods_error_b12.ods", "B12", kErrorToDouble, true},
                      StopCase{"op_error_m3.xlsx", "M3",
                               "Could not convert variant of type (Error) into type (OleStr)",
                               true},
                      StopCase{"op_formula_c3.xlsx", "C3",
                               "Ячейка C3 книги цен содержит формулу без вычисленного значения. "
                               "Откройте книгу в программе электронных таблиц и сохраните её",
                               false},
                      StopCase{"ods_formula_c3.ods", "C3",
                               "Ячейка C3 книги цен содержит формулу без вычисленного", false},
                      // A formula whose result is the empty text, in N3 and in J5.
                      StopCase{"ods_empty_text_formulas.ods", "J5", kToDouble, true},
                      StopCase{"raw_empty_text_formulas.xlsx", "J5", kToDouble, true}),
    [](const auto& info) { return testName(info.param.fixture); });

// Names the fields that follow J5 in reading order, independently of the price map that the
// parameterized test walks. If the order in the map changed, that test would move along with it,
// but this one would fail.
TEST(StopsAtCell, BadJ5LeavesTheFieldsReadAfterItAtZero) {
    // J6 is read before J5, and J10, J8, J9 and A19 after it.
    const Loaded r = loadAsPrice(kFixtures / "op_bad_j5.xlsx");
    ASSERT_EQ(r.error, kToDouble);
    EXPECT_EQ(r.prices.Zena_File_A4, 350);
    EXPECT_EQ(r.prices.Zena_Faski, 4.5);
    EXPECT_EQ(r.prices.Zena_Frezer, 6);
    EXPECT_EQ(r.prices.Zena_Otv, 0);
    EXPECT_EQ(r.prices.Zena_ot_1_5, 0);
    EXPECT_EQ(r.prices.Zena_Sr_budni, 0);
    EXPECT_EQ(r.prices.Zena_Sr_Vihodn, 0);
    EXPECT_EQ(r.prices.TP, 0);
}

// Hands cells straight to storePriceCell, so only the conversion is tested and no workbook is
// needed. Index 4 is the first price, Zena_L_min, and index 0 the first size text, SS. The largest
// double is about 1.8e308, so "1e400" is written like a number but has no double value; the field
// must keep its 0.
TEST(CellConversion, NumbersTooLargeForADoubleDoNotConvert) {
    PriceList p;
    CellValue text{CellValue::Kind::Text, 0, u"1e400"};
    EXPECT_THROW(storePriceCell(4, text, p, u','), PriceError);
    EXPECT_EQ(p.Zena_L_min, 0);
    CellValue boolean{CellValue::Kind::Boolean, 1, {}};
    storePriceCell(0, boolean, p, u',');
    EXPECT_EQ(p.SS, u"True");
}

// ---- where the workbook is looked for -----------------------------------------------

TEST(PriceLocation, PriceWithoutExtensionComesFirstThenXlsxXlsmOds) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files; // name in the directory, fixture
        bool complete;                                          // the complete fixture was chosen
    };
    // Where two files compete, one is complete and the other stops at J5, so whether the load
    // succeeds tells which file was chosen. The last case turns this round: the file that comes
    // first is the bad one, and the load must fail. A loader that went on to the next file after a
    // failure would pass the other cases but not this one.
    const std::vector<Case> cases = {
        {{{"Price", "op_kinds.xlsx"}, {"Price.xlsx", "op_bad_j5.xlsx"}}, true},
        {{{"Price.xlsx", "op_kinds.xlsx"}, {"Price.xlsm", "op_bad_j5.xlsx"}}, true},
        {{{"Price.xlsm", "raw_kinds.xlsm"}, {"Price.ods", "ods_bad_j5.ods"}}, true},
        {{{"Price.ods", "ods_kinds.ods"}}, true},
        {{{"Price.xlsm", "op_bad_j5.xlsx"}, {"Price.ods", "ods_kinds.ods"}}, false},
    };
    for (const auto& c : cases) {
        std::string files;
        for (const auto& [name, fixture] : c.files)
            files += std::string(files.empty() ? "" : ", ") + name + " = " + fixture;
        SCOPED_TRACE(files);
        TempDir dir;
        for (const auto& [name, fixture] : c.files)
            fs::copy_file(kFixtures / fixture, dir.path() / name);
        PriceList p;
        bool complete = true;
        try {
            // The callback may be empty: the complete cases read past the four size texts with
            // none given.
            loadPrices(dir.path(), p, u',', {});
        } catch (const PriceError&) {
            complete = false;
        }
        EXPECT_EQ(complete, c.complete) << c.files.front().first;
    }
}

// A directory under the first name must be reported as such, with its full path, and not end in a
// general read error. In the second half the directory is still there, so the loader has to pass
// over it and go on to Price.xlsx.
TEST(PriceLocation, ADirectoryNamedPriceIsNoWorkbook) {
    TempDir dir;
    fs::create_directory(dir.path() / "Price");
    PriceList p;
    try {
        loadPrices(dir.path(), p, u',', {});
        FAIL() << "a directory was read as a workbook";
    } catch (const PriceError& e) {
        EXPECT_NE(std::string(e.what()).find((dir.path() / "Price").string()), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("папка"), std::string::npos) << e.what();
    }
    // A file with an extension beside it is used instead.
    fs::copy_file(kFixtures / "op_kinds.xlsx", dir.path() / "Price.xlsx");
    EXPECT_NO_THROW(loadPrices(dir.path(), p, u',', {}));
}

// The text is compared whole, so a name added to or removed from the list of places searched has
// to be changed here as well.
TEST(PriceLocation, AMissingWorkbookIsNamedWithItsFullPath) {
    TempDir dir;
    PriceList p;
    try {
        loadPrices(dir.path(), p, u',', {});
        FAIL();
    } catch (const PriceError& e) {
        EXPECT_EQ(std::string(e.what()), "Книга цен " + (dir.path() / "Price").string() +
                                             " не найдена (нет и файлов Price.xlsx, Price.xlsm, "
                                             "Price.ods, Price.xls в той же папке).");
    }
}

// ---- damaged and hostile files ------------------------------------------------------

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Built from kMain, which therefore has to be defined above it in this file, as globals are
// initialized in order of definition. The r:id of the only sheet must match the Id in rels(), and
// activeTab is left out, so that a case can insert its own.
const std::string kWorkbook =
    R"(<workbook xmlns=")" + kMain +
    R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Цены" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// The parameter is the last segment of the relationship type, which tells a sheet with cells from
// other kinds such as "chartsheet". The target is relative to the xl folder and so names the part
// xl/worksheets/sheet1.xml that xlsx() writes.
std::string rels(const std::string& type = "worksheet") {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           type + R"(" Target="worksheets/sheet1.xml"/></Relationships>)";
}
// The rows are inserted as they are, without escaping or checking, so a case can pass markup that
// is broken on purpose.
std::string sheet(const std::string& data) {
    return R"(<worksheet xmlns=")" + kMain + R"("><sheetData>)" + data + "</sheetData></worksheet>";
}
Parts xlsx(const std::string& sheetXml, const std::string& workbook = kWorkbook) {
    // The smallest package that the reader accepts: the streaming test at the end loads one with
    // this empty Types element. The order of the parts matters, because the chart sheet case
    // replaces the relationships by their index, 2. There is no shared strings part; cases that
    // refer to one append it.
    return {{"[Content_Types].xml", "<Types/>"},
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", rels()},
            {"xl/worksheets/sheet1.xml", sheetXml}};
}

// Sets the declared uncompressed size of every entry, in the local headers and the
// central directory alike, as a crafted archive would.
std::string withDeclaredSize(std::string zip, std::uint32_t size) {
    // The size field takes four bytes, the lowest first, so 0xFFFFFF00 is stored as 00 FF FF FF.
    // It lies 22 bytes into a local header and 24 bytes into a central directory entry. The
    // compressed data stays as small as it was, so a refusal can rest only on the declared number.
    // 0xFFFFFFFF would not do, since in Zip64 it means that the size stands in an extra field.
    auto put = [&](std::size_t at) {
        for (int k = 0; k < 4; ++k)
            zip[at + static_cast<std::size_t>(k)] = static_cast<char>((size >> (8 * k)) & 0xFF);
    };
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
         at = zip.find("PK\x03\x04", at + 4))
        put(at + 22);
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
         at = zip.find("PK\x01\x02", at + 4))
        put(at + 24);
    return zip;
}

// One input and the reason it must be refused for. The expected part names the reason, and in
// several cases the part of the archive too, so an input that is refused on other grounds still
// fails the test.
struct HostileCase {
    std::string name;
    // A function rather than the bytes themselves, so that large inputs, such as a sheet with 64
    // MiB of blanks, are built one at a time when their turn comes.
    std::function<std::string()> bytes;
    std::string expected; // a part of the message
};

std::vector<HostileCase> hostileCases() {
    const std::string kinds = readFile(kFixtures / "op_kinds.xlsx");
    const std::string ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Fully expanded, these entities give only a few hundred characters, so a limit on size would
    // not stop them. The case passes only if the DOCTYPE itself is refused.
    const std::string laughs =
        R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
        R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
        R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>)"
        "<workbook>&lol3;</workbook>";
    return {
        {"empty file", [] { return std::string(); }, "пуста (0 байт)"},
        {"text file", [] { return std::string("Цены: гравировка 45 руб/см2\n"); },
         "не является книгой Excel (.xlsx, .xlsm, .xls) или OpenDocument (.ods)"},
        {"truncated zip", [=] { return kinds.substr(0, kinds.size() / 2); }, "повреждена"},
        {"corrupt central directory",
         [=] {
             // Overwrites the signature and most of the 46-byte fixed part of the first central
             // directory entry. The end record is left intact and still points at it, so the
             // archive is recognized as a zip and fails only when its directory is read.
             std::string z = kinds;
             const auto cd = z.find("PK\x01\x02");
             for (std::size_t k = cd; k < cd + 40; ++k)
                 z[k] = '\x5A';
             return z;
         },
         "повреждена"},
        {"no workbook.xml",
         [] {
             return zipBytes(
                 {{"[Content_Types].xml", "<Types/>"}, {"xl/_rels/workbook.xml.rels", rels()}});
         },
         "повреждена: нет части xl/workbook.xml"},
        {"another kind of zip",
         [] {
             return zipBytes({{"word/document.xml", "<w:document/>"}});
         },
         "не является книгой Excel"},
        {"another OpenDocument",
         [] {
             return zipBytes({{"mimetype", "application/vnd.oasis.opendocument.text"},
                              {"content.xml", "<x/>"}});
         },
         "это другой документ OpenDocument"},
        {"malformed sheet XML",
         [] { return zipBytes(xlsx(sheet(R"(<row r="2"><c r="M2"><v>30</v></row>)"))); },
         "часть xl/worksheets/sheet1.xml не является правильным XML"},
        {"huge declared size",
         [] { return withDeclaredSize(zipBytes(xlsx(sheet(""))), 0xFFFFFF00u); },
         "отклонена: часть xl/workbook.xml распаковывается в 4096 МБ"},
        {"compression ratio of a bomb",
         [] {
             return zipBytes(xlsx(R"(<worksheet xmlns=")" + kMain + R"(">)" +
                                  std::string(64u << 20, ' ') + "</worksheet>"));
         },
         "так сжимаются только искусственные данные"},
        {"external entity (XXE)",
         [] {
             return zipBytes(xlsx(
                 R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
                 R"(<worksheet xmlns=")" +
                 kMain +
                 R"("><sheetData><row r="2"><c r="M2" t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)"));
         },
         "объявление DTD (DOCTYPE) недопустимо"},
        {"billion laughs", [=] { return zipBytes(xlsx(sheet(""), laughs)); },
         "часть xl/workbook.xml: объявление DTD (DOCTYPE) недопустимо"},
        {"deep nesting",
         [] {
             // The elements are never closed, so the text is not well-formed either. The depth
             // limit has to act while the tags are being read, before the end of the part shows
             // that the end tags are lacking.
             std::string deep;
             for (int i = 0; i < 100000; ++i)
                 deep += "<x>";
             return zipBytes(xlsx(sheet(deep)));
         },
         "элементы вложены глубже"},
        {"endless inline text",
         [] {
             // Random letters compress poorly, which keeps this case away from the limit on the
             // compression ratio; 3 MiB of one letter would be refused for that instead. The fixed
             // seed gives the same bytes on every run.
             std::mt19937 random(7);
             std::string text(3u << 20, 'a');
             for (char& c : text)
                 c = static_cast<char>('a' + random() % 26);
             return zipBytes(xlsx(sheet(R"(<row r="2"><c r="M2" t="inlineStr"><is><t>)" + text +
                                        "</t></is></c></row>")));
         },
         "слишком длинный текст ячейки"},
        {"shared string beyond the table",
         [] {
             // Shared strings are numbered from 0 and the table appended below has a single one,
             // so index 5 lies beyond it.
             Parts p = xlsx(sheet(R"(<row r="2"><c r="M2" t="s"><v>5</v></c></row>)"));
             p.push_back(
                 {"xl/sharedStrings.xml", "<sst xmlns=\"" + kMain + "\"><si><t>30</t></si></sst>"});
             return zipBytes(p);
         },
         "нет общей строки номер 5"},
        {"active tab out of range",
         [] {
             // activeTab counts from 0 while the message counts from 1, so 3 is reported as sheet
             // number 4. The workbook has only one sheet.
             std::string book = kWorkbook;
             book.insert(book.find("<sheets>"),
                         R"(<bookViews><workbookView activeTab="3"/></bookViews>)");
             return zipBytes(xlsx(sheet(""), book));
         },
         "активный лист номер 4 отсутствует"},
        {"active sheet is a chart",
         [] {
             Parts p = xlsx(sheet(""));
             // Only the relationship type changes; the target is still a valid worksheet. The
             // refusal must therefore come from the type and not from the content of the part.
             p[2].second = rels("chartsheet");
             return zipBytes(p);
         },
         "активный лист не является листом с ячейками"},
        {"compound document with nothing but its signature",
         [=] { return ole2 + std::string(2000, '\0') + "Workbook"; },
         "неверная структура составного документа OLE2"},
        {"password-protected xlsx",
         [] {
             // Both streams hold filler letters and there is no workbook stream, so the names of
             // the streams are what marks a protected package.
             return testfiles::writeOle2Streams({{"EncryptionInfo", std::string(200, 'i')},
                                                 {"EncryptedPackage", std::string(5000, 'p')}})
                 .bytes;
         },
         "защищена паролем"},
        {"password-protected ods",
         [] {
             // The manifest marks content.xml as encrypted, and the bytes of that part are no XML.
             // The manifest has to be consulted first, or the user would be told of a damaged file
             // instead of a password.
             return zipBytes(
                 {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"META-INF/manifest.xml",
                   R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
                   R"(<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/></manifest:file-entry>)"
                   "</manifest:manifest>"},
                  {"content.xml", "\x93\x11 encrypted"}});
         },
         "защищена паролем"},
    };
}

// Besides the reason, each message must begin with the full path of the workbook; rfind with
// position 0 matches only at the start. A refused file must leave no trace either: the callback is
// not called and the price list stays empty, even where the fault lies in the first cell, M2.
TEST(HostileWorkbooks, EachIsRefusedWithAClearMessageNamingTheFile) {
    for (const auto& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.path() / "Price", c.bytes());
        PriceList p;
        bool called = false;
        try {
            loadPrices(dir.path(), p, u',', [&] { called = true; });
            ADD_FAILURE() << "read without a failure";
        } catch (const PriceError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_EQ(message.rfind("Книга цен " + (dir.path() / "Price").string() + " ", 0), 0u)
                << message;
        }
        EXPECT_FALSE(called);
        expectFields(p, PriceList{});
    }
}

// ---- reading stops where the price table ends ---------------------------------------

TEST(Streaming, SharedStringsAreReadOnlyUpToTheLastOneNeeded) {
    TempDir dir;
    // M2 asks for string 1, the second one, whose two runs "3" and "0" must be joined to "30".
    // String 0 is "0", so counting from 1 by mistake would show in the result.
    Parts p = xlsx(sheet(R"(<row r="2"><c r="M2" t="s"><v>1</v></c></row>)"));
    // Anything after the second string is not even XML: it must never be parsed.
    p.push_back({"xl/sharedStrings.xml",
                 "<sst xmlns=\"" + kMain +
                     "\"><si><t>0</t></si><si><r><t>3</t></r><r><t>0</t></r></si><si><<<"});
    writeFile(dir.path() / "Price", zipBytes(p));
    PriceList prices;
    // Not wrapped in a try block: if the reader went on into the broken markup after string 1, the
    // exception would fail the test. The remaining cells of the price table are not in the sheet
    // and count as empty, so the load still completes.
    loadPrices(dir.path(), prices, u',', {});
    EXPECT_EQ(prices.SS, u"30");
}

} // namespace
