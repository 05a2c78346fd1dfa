// Start-up on bad or odd price workbooks: what the shop sees (the error report), which
// prices the window still holds, the two size captions, and that the window opens in
// its start state all the same. Each row puts one kind of file in place of "Price".

#include "windows/tests/window_fixture.h"

#include "convert/convert.h"
#include "prices/price_loader.h"
#include "testing/ole2_writer.h"
#include "testing/test_files.h"
#include "testing/test_names.h"
#include "testing/wine.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace kliche {
namespace {

namespace fs = std::filesystem;

using testfiles::readFile;
using testfiles::writeFile;

// ---- workbooks ----------------------------------------------------------------------

// A real workbook written by libxlsxwriter: every cell of the map holds the number of
// `p` (the size texts as numbers). `pricesSheetActive` false leaves a notes sheet active.
void writeRealWorkbook(const fs::path& file, const PriceList& p, bool pricesSheetActive = true) {
    // Nothing reaches the disk until workbook_close() at the end, which also frees the book and
    // its sheets, so the file can only be damaged or locked after this function has returned.
    lxw_workbook* book = workbook_new(file.string().c_str());
    // Notes is added first because libxlsxwriter leaves the first sheet active unless another one
    // is activated. Its two cells lie on addresses that the price list reads, M2 and B3, so a
    // reading of the wrong sheet shows up as "notes" and 99999 instead of passing for an empty
    // workbook.
    lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
    worksheet_write_number(notes, 2, 1, 99999, nullptr);    // B3 of the notes
    worksheet_write_string(notes, 1, 12, "notes", nullptr); // M2 of the notes
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Price");
    if (pricesSheetActive) worksheet_activate(sheet);
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        const PriceCell& c = priceCells()[i];
        const auto value = priceField(p, i);
        // The field comes back as a variant: a long double for a price, a UTF-16 text for one of
        // the size texts. A size text must start with a number here, since std::stod throws on
        // anything else.
        const double number = std::holds_alternative<long double>(value)
                                  ? static_cast<double>(std::get<long double>(value))
                                  : std::stod(toUtf8(std::get<std::u16string>(value)));
        // libxlsxwriter counts rows and columns from 0 and priceCells() from 1, so B3, which is
        // row 3 and column 2, is written at (2, 1).
        worksheet_write_number(sheet, static_cast<lxw_row_t>(c.row - 1),
                               static_cast<lxw_col_t>(c.column - 1), number, nullptr);
    }
    workbook_close(book);
}

// The cells of a hand-made sheet: address → the whole <c> element.
using Cells = std::map<std::string, std::string>;

// A cell without a t attribute is a number in SpreadsheetML. The value goes in as it stands, so it
// has to use a period for its decimals whatever the session's separator is.
std::string numberCell(const std::string& address, const std::string& value) {
    return R"(<c r=")" + address + R"("><v>)" + value + "</v></c>";
}
// The text is put into the XML unescaped. The DOCTYPE row depends on this: its "&x;" has to arrive
// in the sheet as an entity reference, not as three characters.
std::string textCell(const std::string& address, const std::string& text) {
    return R"(<c r=")" + address + R"(" t="inlineStr"><is><t>)" + text + "</t></is></c>";
}

// Gives each case its own map of the shop's cells keyed by address, so a row can replace or erase
// single cells before sheetXml() turns them into a sheet. Prices are written with a period, as the
// format wants; size texts are copied unchanged into number cells.
Cells shopCells(const PriceList& p) {
    Cells cells;
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        const std::string address(priceCells()[i].address);
        const auto value = priceField(p, i);
        if (std::holds_alternative<long double>(value))
            cells[address] =
                numberCell(address, toUtf8(floatToText(std::get<long double>(value), u'.')));
        else
            cells[address] = numberCell(address, toUtf8(std::get<std::u16string>(value)));
    }
    return cells;
}

// Builds a sheet part from the cells. The map's key alone decides where an element is placed, so
// the key and the r attribute inside the element have to name the same address. The prolog goes in
// front of the root element, which is where an XML declaration or a DOCTYPE must stand.
std::string sheetXml(const Cells& cells, const std::string& prolog = "") {
    // Rows in order, cells in column order within a row.
    std::map<int, std::map<int, std::string>> rows;
    // The cells come sorted by address as text, which puts "B11" before "B3". Regrouping them by
    // row and column number gives the order in which a sheet lists them.
    for (const auto& [address, xml] : cells) {
        int column = 0;
        std::size_t k = 0;
        // Reads the column letters as a base-26 number without a zero: M gives 13, and AA gives 1
        // * 26 + 1 = 27. The letters must be capitals. Afterwards k stands on the first digit of
        // the row number.
        while (k < address.size() && std::isalpha(static_cast<unsigned char>(address[k])))
            column = column * 26 + (address[k++] - 'A' + 1);
        rows[std::stoi(address.substr(k))][column] = xml;
    }
    std::string out =
        prolog +
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    // Only rows that hold a cell are written. Erasing a cell from the map therefore removes its
    // element altogether, which is a different case from an element without a value.
    for (const auto& [row, columns] : rows) {
        out += R"(<row r=")" + std::to_string(row) + R"(">)";
        for (const auto& [column, xml] : columns)
            out += xml;
        out += "</row>";
    }
    return out + "</sheetData></worksheet>";
}

using testfiles::Parts;
using testfiles::zipBytes;

// The only sheet is tied to its part through rId1, the Id that relsXml() gives its single
// relationship. Change one and the other has to follow.
const std::string kWorkbookXml =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Цены" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// The type is the last segment of the relationship's type URI. Passing "chartsheet" makes the same
// target a sheet without cells, while its part stays as it was.
std::string relsXml(const std::string& type = "worksheet") {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)" +
           type + R"(" Target="worksheets/sheet1.xml"/></Relationships>)";
}

const std::string kSheetPart = "xl/worksheets/sheet1.xml";

// The order of the parts matters, because rows reach them by index: 1 is the workbook, 2 its
// relationships and 3 the sheet. A part added in front of these would send their changes to the
// wrong place.
Parts handMadeXlsx(const Cells& cells) {
    return {{"[Content_Types].xml", "<Types/>"},
            {"xl/workbook.xml", kWorkbookXml},
            {"xl/_rels/workbook.xml.rels", relsXml()},
            {kSheetPart, sheetXml(cells)}};
}

// Works on its own copy and returns it, so the caller has to assign the result. A name that
// matches no part changes nothing, and the row would then test an intact workbook.
Parts without(Parts parts, const std::string& name) {
    std::erase_if(parts, [&](const auto& part) { return part.first == name; });
    return parts;
}

// The parts named in `stored` go into the archive uncompressed, so their text can be found and
// changed in the finished file. The names must match those in `parts`.
void writeZip(const fs::path& file, const Parts& parts,
              const std::vector<std::string>& stored = {}) {
    writeFile(file, zipBytes(parts, stored));
}

// An OpenDocument spreadsheet of the shop's prices, one row per sheet row, with the
// cell `changed` replaced by the given table-cell element.
void writeOds(const fs::path& file, const PriceList& p, const std::string& changed,
              const std::string& changedCell, const std::vector<std::string>& stored = {}) {
    // Keyed by row and column, both from 1, because an OpenDocument table has no cell addresses: a
    // cell's place follows from its position among the others.
    std::map<std::pair<int, int>, std::string> at;
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        const PriceCell& c = priceCells()[i];
        const auto value = priceField(p, i);
        const std::string number = std::holds_alternative<long double>(value)
                                       ? toUtf8(floatToText(std::get<long double>(value), u'.'))
                                       : toUtf8(std::get<std::u16string>(value));
        // The address decides whether the shop's number or the caller's element is used. The
        // number is written twice, as the value attribute and as the displayed text; a caller that
        // needs it to occur once passes an element without text.
        at[{c.row, c.column}] =
            std::string(c.address) == changed
                ? changedCell
                : R"(<table:table-cell office:value-type="float" office:value=")" + number +
                      R"("><text:p>)" + number + "</text:p></table:table-cell>";
    }
    std::string content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)"
        R"(<table:table table:name="Цены">)";
    // The grid runs to row 19 and column N, the 14th, and gaps are filled with empty cells so that
    // later ones keep their place. A price cell added to the list outside this grid would be
    // missing from the file.
    for (int row = 1; row <= 19; ++row) {
        content += "<table:table-row>";
        for (int column = 1; column <= 14; ++column) {
            const auto it = at.find({row, column});
            content += it == at.end() ? "<table:table-cell/>" : it->second;
        }
        content += "</table:table-row>";
    }
    content += "</table:table></office:spreadsheet></office:body></office:document-content>";
    writeZip(
        file,
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}},
        stored);
}

// Returns a file that starts like a compound document but has no usable structure. The 8 signature
// bytes and 1016 zeros put the stream name at offset 1024, written as UTF-16 with a zero after
// each character, so the name must be ASCII. With "Workbook" the file is 8 + 1016 + 16 + 2048 =
// 3088 bytes long.
std::string ole2(const std::string& streamName) {
    std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    bytes += std::string(1016, '\0');
    for (const char c : streamName)
        bytes += std::string{c, '\0'};
    return bytes + std::string(2048, '\0');
}

// ---- the table ----------------------------------------------------------------------

struct BadWorkbook {
    // Besides labelling the case, the name has one use in the test body: the row called
    // "unreadable" gets a permission probe. Renaming that row means changing the comparison too.
    const char* name;
    // Puts the file (or whatever it is) in place as `price`, from the shop's prices.
    std::function<void(const fs::path& price, const PriceList& shop)> make;
    // The report text, with {Price} for the workbook's full path; empty: no report.
    std::string report;
    // The cell where the reading stopped: the fields before it in reading order hold
    // what the workbook says, the rest stay empty. "" when every cell was read;
    // "M2" when nothing was read.
    std::string stopAt;
    // What the workbook says where it differs from the shop's prices.
    std::function<void(PriceList&)> says = [](PriceList&) {};
    // Why the row cannot be made under Wine; null: it can.
    const char* notUnderWine = nullptr;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would show the bytes of the struct.
void PrintTo(const BadWorkbook& row, std::ostream* os) {
    *os << row.name;
}

// Why the rows of POSIX file system shapes cannot be made under Wine.
constexpr const char* kPosixShapes =
    "named pipes and symbolic links in folders: POSIX file system shapes that Windows (or Wine) "
    "has not got";

const std::string kNotFound = "Книга цен {Price} не найдена (нет и файлов Price.xlsx, Price.xlsm, "
                              "Price.ods, Price.xls в той же папке).";
const std::string kNotAWorkbook =
    "Книга цен {Price} не является книгой Excel (.xlsx, .xlsm, .xls) или OpenDocument (.ods).";
const std::string kArchiveBroken = "Книга цен {Price} повреждена: архив не читается (оглавление "
                                   "архива испорчено или файл обрезан).";
// Neither of these two reports names a cell, so the text alone would also fit a failure in the
// wrong place. The row's stopAt pins it down, through the fields that are filled and those that
// are not.
const std::string kTextToDouble = "Could not convert variant of type (OleStr) into type (Double)";
const std::string kErrorToDouble = "Could not convert variant of type (Error) into type (Double)";

const std::string kOle2Broken =
    "Книга цен {Price} повреждена: неверная структура составного документа OLE2.";

// The .xls files that LibreOffice and Gnumeric wrote (src/prices/tests/fixtures/xls),
// whole or cut in half.
auto xlsFixture(const char* name, bool half = false) {
    // The fixture is read when the case runs, not when the table is built. Only the pointer to the
    // name is captured, so it must outlive the table, as a string literal does.
    return [name, half](const fs::path& price, const PriceList&) {
        const std::string b = readFile(fs::path(KLICHE_XLS_FIXTURES) / name);
        writeFile(price, half ? b.substr(0, b.size() / 2) : b);
    };
}
// Gnumeric's Excel 95 kinds workbook naming code page `codePage` (none when negative), with
// the two bytes `m3` as the text of size cell M3.
auto excel95Fixture(int codePage, std::string m3) {
    // The bytes are handed on undecoded, since their meaning depends on the code page: the same
    // pair is a readable text under 1251 and is refused when no code page is given.
    return [codePage, m3](const fs::path& price, const PriceList&) {
        writeFile(price, testfiles::excel95Kinds(
                             readFile(fs::path(KLICHE_XLS_FIXTURES) / "gnumeric_kinds_biff7.xls"),
                             codePage, m3));
    };
}
// What the sample workbook holds, read from the sample itself.
void samplePrices(PriceList& p) {
    // Starts from an empty list so that none of the shop's prices can hide a field that the sample
    // does not fill.
    p = PriceList{};
    // The expected values come from the loader itself, so the rows that use them check that an
    // .xls copy reads the same as the sample, not that certain numbers are in it. The empty
    // callback stands for having no captions to compose.
    loadPrices(fs::path(KLICHE_XLS_FIXTURES) / "../../../../../sample/Price", p, u',', {});
}
// The cells of the .xls kinds workbook before its error value in D11.
void xlsKinds(PriceList& p) {
    // Sets only the fields read before D11. Later fields keep the shop's values in `p`, which does
    // no harm, because from the stop on the test compares with an empty PriceList.
    p.SS = u"30", p.SSS = u"40", p.zz = u"40,5", p.zzz = u"";
    p.Zena_L_min = 1500, p.Zena_M_Gr_min = 12.5, p.Zena_M7_min = -1, p.Zena_M4_min = 0;
}

// Builds the whole table before any case runs. A `make` function does its work only inside its own
// case, but an argument given to bytes() is computed here, for every row, even if a filter selects
// a single case.
std::vector<BadWorkbook> badWorkbooks() {
    // For faults inside cells: the change is applied to the cell map before the XML is made, so
    // the package around the sheet stays well-formed.
    auto handMade = [](std::function<void(Cells&)> change) {
        return [change](const fs::path& price, const PriceList& shop) {
            Cells cells = shopCells(shop);
            change(cells);
            writeZip(price, handMadeXlsx(cells));
        };
    };
    // For faults in the package: the change is applied to the finished parts, after the sheet has
    // become text, and can drop a part or edit its XML.
    auto parts = [](std::function<void(Parts&)> change) {
        return [change](const fs::path& price, const PriceList& shop) {
            Parts p = handMadeXlsx(shopCells(shop));
            change(p);
            writeZip(price, p);
        };
    };
    auto bytes = [](std::string content) {
        return [content](const fs::path& price, const PriceList&) { writeFile(price, content); };
    };
    // The hand-made workbook with its sheet stored uncompressed and then damaged in place.
    auto storedThen = [](std::function<std::string(std::string)> damage) {
        // Compressed, the sheet's text would not appear literally in the archive, and the damage
        // functions could not find what they have to change.
        return [damage](const fs::path& price, const PriceList& shop) {
            writeZip(price, handMadeXlsx(shopCells(shop)), {kSheetPart});
            writeFile(price, damage(readFile(price)));
        };
    };
    // Counts the bytes of the sheet part made from the same testPrices() that the test hands to
    // each row, so the report about the declared size can be spelled out exactly. Using other
    // prices in one of the two places would make that row fail.
    const std::size_t sheetSize = sheetXml(shopCells(testPrices())).size();
    // Writes a sound workbook with libxlsxwriter first and then rewrites the file from its altered
    // bytes, so the damage is the only thing wrong with it.
    auto realThen = [](std::function<std::string(std::string)> damage) {
        return [damage](const fs::path& price, const PriceList& shop) {
            writeRealWorkbook(price, shop);
            writeFile(price, damage(readFile(price)));
        };
    };
    return {
        {"missing", [](const fs::path&, const PriceList&) {}, kNotFound, "M2"},
        {"folder named Price",
         [](const fs::path& price, const PriceList&) { fs::create_directory(price); },
         "Книга цен {Price} — это папка, а не файл книги.", "M2"},
        {"unreadable",
         [](const fs::path& price, const PriceList& shop) {
             // The workbook is valid, so the missing permission is the only possible cause of the
             // report. Root can read the file all the same, which is why the test probes this row
             // before starting the window.
             writeRealWorkbook(price, shop);
             fs::permissions(price, fs::perms::none);
         },
         "Книга цен {Price} не читается: нет прав на чтение файла.", "M2"},
        {.name = "named pipe",
         .make = [](const fs::path& price, const PriceList&) { testfiles::makeFifo(price); },
         .report = "Книга цен {Price} не является книгой: это не обычный файл, а канал, "
                   "устройство или сокет.",
         .stopAt = "M2",
         .notUnderWine = kPosixShapes},
        {.name = "symbolic link loop",
         .make = [](const fs::path& price, const PriceList&) { testfiles::makeSymlinkLoop(price); },
         .report = "Книга цен {Price} не читается: в пути петля символических ссылок.",
         .stopAt = "M2",
         .notUnderWine = kPosixShapes},
        {.name = "symbolic link to a name too long",
         .make = [](const fs::path& price,
                    const PriceList&) { testfiles::makeSymlinkToTooLongName(price); },
         .report = "Книга цен {Price} не читается: путь слишком длинный.",
         .stopAt = "M2",
         .notUnderWine = kPosixShapes},
        {"empty", bytes(""),
         "Книга цен {Price} пуста (0 байт): это не книга Excel или OpenDocument.", "M2"},
        {"text", bytes("Гравировка латунь 900 руб.\nТравление магний 700 руб.\n"), kNotAWorkbook,
         "M2"},
        {"pdf",
         bytes("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
         kNotAWorkbook, "M2"},
        {".xls with only the compound-document signature", bytes(ole2("Workbook")), kOle2Broken,
         "M2"},
        {".xls (LibreOffice) of the sample", xlsFixture("libreoffice_sample.xls"), "", "",
         samplePrices},
        {".xls (Gnumeric) of the sample", xlsFixture("gnumeric_sample.xls"), "", "", samplePrices},
        {".xls cut in half", xlsFixture("gnumeric_sample.xls", true), kOle2Broken, "M2"},
        {".xls with an error value in D11", xlsFixture("gnumeric_kinds.xls"), kErrorToDouble, "D11",
         xlsKinds},
        {".xls of Excel 95 with an error value in D11", xlsFixture("gnumeric_kinds_biff7.xls"),
         kErrorToDouble, "D11", xlsKinds},
        {".xls of Excel 95 in Windows-1251 with a Cyrillic size text",
         excel95Fixture(1251, "\xCB\xF2"), kErrorToDouble, "D11",
         [](PriceList& p) {
             xlsKinds(p);
             p.SSS = u"Лт";
         }},
        {".xls of Excel 95 without a code page, its texts ASCII", excel95Fixture(-1, "40"),
         kErrorToDouble, "D11", xlsKinds},
        {".xls of Excel 95 without a code page and a Cyrillic size text",
         excel95Fixture(-1, "\xCB\xF2"),
         "Книга цен {Price} сохранена в формате Excel 95 без указания кодировки, и текст в ячейке "
         "M3 с символами вне ASCII нельзя прочитать однозначно. Откройте её в программе "
         "электронных таблиц и сохраните как книгу Excel (.xlsx).",
         "M2"},
        {".xls of Excel 95 in code page 1200", excel95Fixture(1200, "40"),
         "Книга цен {Price} сохранена в формате Excel 95 в кодировке 1200, она не "
         "поддерживается. Откройте её в программе электронных таблиц и сохраните как книгу "
         "Excel (.xlsx).",
         "M2"},
        {"password-protected xlsx",
         bytes(testfiles::writeOle2Streams({{"EncryptionInfo", std::string(200, 'i')},
                                            {"EncryptedPackage", std::string(5000, 'p')}})
                   .bytes),
         "Книга цен {Price} защищена паролем. Снимите пароль в программе электронных таблиц и "
         "сохраните книгу.",
         "M2"},
        {".xls whose 33,000 streams are chained as right siblings",
         [](const fs::path& price, const PriceList&) {
             // Workbook and the 33,000 empty streams hang on each other as right siblings. Walking
             // them with one nested call per sibling would go far deeper than the 128 levels at
             // which the report says the reading gives up.
             std::vector<std::pair<std::string, std::string>> streams{
                 {"Workbook", testfiles::biff8WorkbookStream(30)}};
             for (int i = 0; i < 33'000; ++i)
                 streams.push_back({"s" + std::to_string(i), ""});
             writeFile(price,
                       testfiles::writeOle2Streams(streams, testfiles::Ole2Siblings::Chain).bytes);
         },
         "Книга цен {Price} повреждена: записи оглавления составного документа OLE2 вложены "
         "глубже 128 уровней.",
         "M2"},
        {".xls whose directory entries link each other in a circle", bytes([] {
             auto f = testfiles::writeOle2Streams(
                 {{"Workbook", testfiles::biff8WorkbookStream(30)}, {"Notes", ""}});
             // Directory entry 0 is the root, so the streams count from 1 in the order given:
             // Workbook is 1 and Notes is 2. In an entry, the left sibling stands at 0x44 and the
             // right one at 0x48.
             f.put32(f.entryOffset(1) + 0x44, 2); // Workbook's left: Notes, Notes' right: Workbook
             f.put32(f.entryOffset(2) + 0x48, 1);
             return f.bytes;
         }()),
         "Книга цен {Price} повреждена: записи оглавления составного документа OLE2 ссылаются "
         "друг на друга по кругу.",
         "M2"},
        {".xls whose workbook stream is declared 4 GiB", bytes([] {
             auto f =
                 testfiles::writeOle2Streams({{"Workbook", testfiles::biff8WorkbookStream(30)}});
             // 0x78 is where a directory entry keeps its stream's size. 0xFFFFFFFF is 4294967295,
             // the number the report repeats, while the real stream stays small.
             f.put32(f.entryOffset(1) + 0x78, 0xFFFFFFFF);
             return f.bytes;
         }()),
         "Книга цен {Price} повреждена: поток составного документа OLE2 объявлен длиной 4294967295 "
         "байт, больше самого файла.",
         "M2"},
        {".xls with a cell text naming EncryptedPackage",
         bytes(testfiles::writeOle2Streams(
                   {{"Workbook", testfiles::biff8WorkbookStream(0, u"EncryptedPackage – заметка")}})
                   .bytes),
         "", "",
         [](PriceList& p) {
             // The word sits in the text of M2, not in a stream's name as in the
             // password-protected row, so the workbook has to be read normally. The rest of the
             // price list comes out empty.
             p = PriceList{};
             p.SS = u"EncryptedPackage – заметка";
         }},
        {"truncated", realThen([](std::string b) { return b.substr(0, b.size() / 2); }),
         kArchiveBroken, "M2"},
        {"bad central directory", realThen([](std::string b) {
             // These four bytes open a header of the zip's central directory, and 46 is the length
             // of its fixed part. Overwriting just the first header leaves the parts themselves
             // intact, but they can no longer be listed.
             const auto at = b.find("PK\x01\x02");
             for (std::size_t k = at; k < at + 46 && k < b.size(); ++k)
                 b[k] = '\x5A';
             return b;
         }),
         kArchiveBroken, "M2"},
        {"sheet stored, one bit flipped after its CRC (B3 reads as B2)",
         storedThen([](std::string b) {
             // The digits 3 (0x33) and 2 (0x32) differ in one bit and the length stays the same,
             // so the archive's offsets and the XML both remain valid. Only the checksum reveals
             // that the price has moved to another cell.
             return testfiles::storedDamaged(b, kSheetPart, R"(<c r="B3">)", R"(<c r="B2">)");
         }),
         "Книга цен {Price} повреждена: контрольная сумма (CRC) части " + kSheetPart +
             " не сходится.",
         "M2"},
        {"sheet declaring 100 bytes more than it holds",
         storedThen([](std::string b) { return testfiles::withDeclaredSize(b, kSheetPart, 100); }),
         "Книга цен {Price} повреждена: часть " + kSheetPart + " распаковывается в " +
             std::to_string(sheetSize) + " байт, а объявлено " + std::to_string(sheetSize + 100) +
             ".",
         "M2"},
        {"ods content stored, B11 changed from 1102 to 9102 after its CRC",
         [](const fs::path& price, const PriceList& shop) {
             // The replacement cell has no displayed text, and the later search includes the
             // quotation marks, so the change hits the value attribute. 9102 is as long as 1102
             // and just as believable as a price, which leaves the checksum as the only sign of
             // damage.
             writeOds(price, shop, "B11",
                      R"(<table:table-cell office:value-type="float" office:value="1102"/>)",
                      {"content.xml"});
             writeFile(price, testfiles::storedDamaged(readFile(price), "content.xml", R"("1102")",
                                                       R"("9102")"));
         },
         "Книга цен {Price} повреждена: контрольная сумма (CRC) части content.xml не сходится.",
         "M2"},
        {"sheet with 16385 cells in row 1", parts([](Parts& p) {
             // A sheet has 16384 columns, so this row is one cell over. The cells carry no address
             // and are therefore counted by position.
             std::string row = R"(<row r="1">)";
             for (int i = 0; i < 16'385; ++i)
                 row += "<c><v>1</v></c>";
             // 11 is the length of "<sheetData>", so the long row lands directly behind the
             // opening tag, ahead of the shop's rows. It is reached before any price.
             p[3].second.insert(p[3].second.find("<sheetData>") + 11, row + "</row>");
         }),
         "Книга цен {Price} отклонена: в строке 1 больше 16384 ячеек, больше, чем столбцов в "
         "электронной таблице.",
         "M2"},
        {"ods of 10000 tables before the active one",
         [](const fs::path& price, const PriceList&) {
             std::string content =
                 R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                 R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">)"
                 "<office:body><office:spreadsheet>";
             // With the table "Цены" behind them these make 10,001, one more than the report
             // allows. The settings part names that last table as the active one, so the prices'
             // sheet lies beyond the limit.
             for (int i = 0; i < 10'000; ++i)
                 content += R"(<table:table table:name="T"><table:table-row><table:table-cell/>)"
                            "</table:table-row></table:table>";
             content += R"(<table:table table:name="Цены"/>)"
                        "</office:spreadsheet></office:body></office:document-content>";
             writeZip(
                 price,
                 {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"content.xml", content},
                  {"settings.xml",
                   R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                   R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0">)"
                   R"(<config:config-item config:name="ActiveTable">Цены</config:config-item>)"
                   "</office:document-settings>"}});
         },
         "Книга цен {Price} отклонена: в ней больше 10000 листов, это не прайс-лист.", "M2"},
        {"another kind of zip (a Word document)",
         [](const fs::path& price, const PriceList&) {
             // A content-types part alone does not make a workbook. Compare the row that lacks
             // only xl/workbook.xml: its other xl/ parts remain, and it is reported as damaged
             // instead of as something else.
             writeZip(price, {{"[Content_Types].xml", "<Types/>"},
                              {"word/document.xml", "<w:document/>"}});
         },
         kNotAWorkbook, "M2"},
        {"another OpenDocument (a text)",
         [](const fs::path& price, const PriceList&) {
             // The media type is what tells this apart from a spreadsheet; the rows that write one
             // differ from it in the last word. The report accordingly speaks of another
             // OpenDocument document, not of damage.
             writeZip(price, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                              {"content.xml", "<x/>"}});
         },
         "Книга цен {Price} не является электронной таблицей: это другой документ OpenDocument.",
         "M2"},
        {"no workbook.xml", parts([](Parts& p) { p = without(p, "xl/workbook.xml"); }),
         "Книга цен {Price} повреждена: нет части xl/workbook.xml.", "M2"},
        {"no workbook relationships",
         parts([](Parts& p) { p = without(p, "xl/_rels/workbook.xml.rels"); }),
         "Книга цен {Price} повреждена: нет части xl/_rels/workbook.xml.rels.", "M2"},
        {"no sheet part", parts([](Parts& p) { p = without(p, "xl/worksheets/sheet1.xml"); }),
         "Книга цен {Price} повреждена: нет части xl/worksheets/sheet1.xml.", "M2"},
        {"active tab index past the sheets", parts([](Parts& p) {
             std::string& book = p[1].second;
             // activeTab counts from 0, so 5 means the sixth sheet, the number in the report, and
             // the workbook has one. The views go in front of the sheets, as the format orders
             // them.
             book.insert(book.find("<sheets>"),
                         R"(<bookViews><workbookView activeTab="5"/></bookViews>)");
         }),
         "Книга цен {Price} повреждена: активный лист номер 6 отсутствует.", "M2"},
        {"active sheet is a chart", parts([](Parts& p) { p[2].second = relsXml("chartsheet"); }),
         "Книга цен {Price} не подходит: активный лист не является листом с ячейками (это "
         "диаграмма или лист "
         "макросов). Сделайте активным лист с ценами и сохраните книгу.",
         "M2"},
        {"sheet with a DOCTYPE (external entity)", parts([](Parts& p) {
             // The sheet's only cell refers to the entity that the prolog declares. The report
             // expected is about the DOCTYPE itself, so the reading ends before M2 gets any text.
             p[3].second = sheetXml(
                 {{"M2", textCell("M2", "&x;")}},
                 R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>)");
         }),
         "Книга цен {Price} повреждена: часть xl/worksheets/sheet1.xml: объявление DTD (DOCTYPE) "
         "недопустимо.",
         "M2"},
        {"date cell that is no date",
         handMade([](Cells& c) { c["B3"] = R"(<c r="B3" t="d"><v>завтра</v></c>)"; }),
         "Книга цен {Price} повреждена: неверная дата в ячейке B3.", "M2"},
        {"error value in a size cell",
         handMade([](Cells& c) { c["M3"] = R"(<c r="M3" t="e"><v>#N/A</v></c>)"; }),
         "Could not convert variant of type (Error) into type (OleStr)", "M3"},
        {"formula without a cached value in C3",
         handMade([](Cells& c) { c["C3"] = R"(<c r="C3"><f>B3*2</f></c>)"; }),
         "Ячейка C3 книги цен содержит формулу без вычисленного значения. Откройте книгу в "
         "программе электронных "
         "таблиц и сохраните её, чтобы значение было вычислено.",
         "C3"},
        {"error value in a price cell",
         handMade([](Cells& c) { c["B12"] = R"(<c r="B12" t="e"><v>#DIV/0!</v></c>)"; }),
         kErrorToDouble, "B12"},
        {"formula whose cached value is an error",
         handMade([](Cells& c) { c["E14"] = R"(<c r="E14" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"; }),
         kErrorToDouble, "E14"},
        {"text in a price cell (J5)",
         handMade([](Cells& c) { c["J5"] = textCell("J5", "двадцать"); }), kTextToDouble, "J5"},
        {"text in a price cell (ods, J5)",
         [](const fs::path& price, const PriceList& shop) {
             writeOds(
                 price, shop, "J5",
                 R"(<table:table-cell office:value-type="string"><text:p>договорная</text:p></table:table-cell>)");
         },
         kTextToDouble, "J5"},
        {"number with a point where the separator is a comma",
         handMade([](Cells& c) { c["C3"] = textCell("C3", "12.5"); }), kTextToDouble, "C3"},
        {"number too large for a double (A19)",
         handMade([](Cells& c) { c["A19"] = textCell("A19", "1e400"); }),
         "Overflow while converting variant of type (OleStr) into type (Double)", "A19"},
        {"empty size cells", handMade([](Cells& c) {
             // Covers the different ways to be empty: a text of no characters, a missing cell and
             // a cell with only a style. Each must give an empty size text without a report.
             c["M2"] = textCell("M2", "");
             c.erase("M3");
             c["N2"] = R"(<c r="N2" s="1"/>)"; // styled, no value
             c.erase("N3");
         }),
         "", "", [](PriceList& p) { p.SS = p.SSS = p.zz = p.zzz = u""; }},
        {"size cells as text with blanks", handMade([](Cells& c) {
             // Size cells are taken as texts, so a leading blank or a unit is kept and shows up in
             // the caption. The same kind of text in a price cell, as in the J5 rows, stops the
             // reading.
             c["M2"] = textCell("M2", " 30");
             c["N3"] = textCell("N3", "60 см");
         }),
         "", "",
         [](PriceList& p) {
             p.SS = u" 30";
             p.zzz = u"60 см";
         }},
        {"text number with a comma", handMade([](Cells& c) { c["C3"] = textCell("C3", "712,5"); }),
         "", "", [](PriceList& p) { p.Zena_M_Gr_min = 712.5L; }},
        {"boolean prices", handMade([](Cells& c) {
             c["B3"] = R"(<c r="B3" t="b"><v>1</v></c>)";
             c["B4"] = R"(<c r="B4" t="b"><v>0</v></c>)";
             c["M2"] = R"(<c r="M2" t="b"><v>1</v></c>)";
         }),
         "", "",
         [](PriceList& p) {
             // A true boolean becomes -1 as a number, as Variant conversion has it, and "True" as
             // a text, so one value reads differently in B3 and in M2.
             p.Zena_L_min = -1;
             p.Zena_L = 0;
             p.SS = u"True";
         }},
        {"fractional size and empty price cells", handMade([](Cells& c) {
             c["M3"] = numberCell("M3", "40.5");
             // A missing price cell and one that has only a style both read as 0 and raise no
             // report. An empty price is therefore not among the failures that stop the reading.
             c.erase("J8");
             c["J9"] = R"(<c r="J9" s="2"/>)";
         }),
         "", "",
         [](PriceList& p) {
             p.SSS = u"40,5";
             p.Zena_Sr_budni = 0;
             p.Zena_Sr_Vihodn = 0;
         }},
        {"prices on a sheet that is not the active one",
         [](const fs::path& price, const PriceList& shop) {
             writeRealWorkbook(price, shop, false);
         },
         "", "",
         [](PriceList& p) {
             // The expected values are the two cells of the Notes sheet; every other field stays
             // empty. The active sheet decides what is read, even when another one is called
             // "Price".
             p = PriceList{};
             p.SS = u"notes";
             p.Zena_L_min = 99999;
         }},
    };
}

// Each case makes its workbook first and then starts the window on it.
class BadWorkbookTest : public WindowTest, public ::testing::WithParamInterface<BadWorkbook> {
protected:
    // Declared before `dir`, which refers into it: members are initialised in this order, and the
    // folder has to exist for as long as the reference is used.
    testfiles::TempDir tempDir{"kliche-bad-workbook"};
    const fs::path& dir = tempDir.path();

    // Not started here: each case starts the window once it has made its workbook.
    void SetUp() override {}
    // A case may leave Price unreadable or unsearchable; the folder goes with it.
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the folder can still be emptied. The
        // error code takes the cases where there is nothing to change, such as the missing
        // workbook, which would otherwise throw.
        std::error_code ec;
        fs::permissions(dir / "Price", fs::perms::owner_all, ec);
    }
};

// Puts the real path in place of "{Price}", 7 characters long, at its first occurrence only, so a
// report can name the path once. The file names in kNotFound have no braces and stay as they are.
// A text without the placeholder passes through unchanged.
std::u16string withPath(const std::string& text, const fs::path& price) {
    std::string out = text;
    const auto at = out.find("{Price}");
    if (at != std::string::npos) out.replace(at, 7, price.string());
    return fromUtf8(out);
}

// Runs one row from start to finish: make the file, start the window with the real loader, then
// compare the report, each price field, the two captions and the start state. The file must exist
// before start(), because the reading happens while the window is being created.
TEST_P(BadWorkbookTest, IsReportedAndTheWindowOpensWithWhatWasRead) {
    const BadWorkbook& row = GetParam();
    if (testfiles::underWine() && row.notUnderWine) GTEST_SKIP() << row.notUnderWine;
    const fs::path price = dir / "Price";
    const PriceList shop = testPrices();
    row.make(price, shop);
    // Tries to open the file instead of asking who the user is, so any account that gets past the
    // permissions skips the case. The name is a C string, hence the conversion: comparing the
    // pointers would not compare the texts.
    if (std::string(row.name) == "unreadable") {
        if (std::FILE* probe = std::fopen(price.string().c_str(), "rb")) {
            std::fclose(probe);
            GTEST_SKIP() << "file permissions do not stop this user from reading (running as root)";
        }
    }

    // The loader gets the folder, not the file, and passes the window's callback on; without that
    // call the captions would never be composed. The separator is looked up when the reading runs.
    start([this](PriceList& out, const std::function<void()>& sizeTextsRead) {
        loadPrices(dir, out, session.decimalSeparator, sizeTextsRead);
    });

    // The report.
    if (row.report.empty()) {
        // front() on an empty list would be undefined, but GoogleTest evaluates the streamed part
        // only when the check has failed, and then there is a message.
        EXPECT_TRUE(host.messages.empty()) << toUtf8(host.messages.front().text);
    } else {
        // An ASSERT, because the lines below index the first message. It also demands exactly one:
        // a second report for the same workbook is a failure.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(toUtf8(host.messages[0].text), toUtf8(withPath(row.report, price)));
        EXPECT_EQ(host.messages[0].caption, u"Kliche");
        EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Error);
    }

    // The fields: what the workbook says up to the failing cell, nothing after it.
    PriceList says = shop;
    // Starts from the shop's prices, so a row describes only its differences. A row whose workbook
    // holds something else altogether clears the list first.
    row.says(says);
    // The position of the failing cell in reading order, or the number of cells when all were
    // read. M2 comes first and gives 0, so no field is expected to be filled. The search has no
    // end check: a stopAt must be an address from priceCells().
    std::size_t stop = priceCellCount;
    if (!row.stopAt.empty())
        for (stop = 0; priceCells()[stop].address != row.stopAt; ++stop) {
        }
    for (std::size_t i = 0; i < priceCellCount; ++i) {
        SCOPED_TRACE(std::string(priceCells()[i].field) + " (" +
                     std::string(priceCells()[i].address) + ")");
        // The failing cell itself belongs to the empty side, since its value never reached the
        // field.
        EXPECT_EQ(priceField(f->prices, i),
                  i < stop ? priceField(says, i) : priceField(PriceList{}, i));
    }

    // The captions are composed once the four size texts are read, and only then.
    if (stop >= 4) {
        // Four or more means that all the size texts were read, even if a price failed right after
        // them. With the .xls kinds workbook the first caption ends in "30x40 см" and the second
        // in "40,5x см", because its last size text is empty.
        EXPECT_EQ(f->Label5->caption(),
                  u"Максимальный размер для гравировки - " + says.SS + u"x" + says.SSS + u" см");
        EXPECT_EQ(f->Label6->caption(),
                  u"Максимальный размер для травления - " + says.zz + u"x" + says.zzz + u" см");
    } else {
        // When one of the first four cells fails, both captions stay blank, including the one
        // whose two texts may already have been read.
        EXPECT_EQ(f->Label5->caption(), u"");
        EXPECT_EQ(f->Label6->caption(), u"");
    }

    // The window opens all the same, in its start state.
    EXPECT_EQ(f->II, 0);
    EXPECT_TRUE(f->visible());
    EXPECT_EQ(f->color(), 11383481u);
    EXPECT_EQ(f->Label8->color(), ui::colors::clWhite);
    EXPECT_EQ(checkedBoxes(), "");
    EXPECT_EQ(uncheckedBoxes(), "1 2");
    EXPECT_EQ(enabledBoxes(), "1 2");
    EXPECT_FALSE(f->Edit1->enabled());
    EXPECT_FALSE(f->Edit2->enabled());
    EXPECT_EQ(f->Edit1->text(), u"00,0");
    EXPECT_EQ(f->Edit2->text(), u"00,0");
    EXPECT_FALSE(f->Button1->enabled());
    EXPECT_TRUE(f->Button2->enabled());
    EXPECT_FALSE(f->Label7->visible());
    EXPECT_FALSE(f->Label8->visible());
    // The report is a message box of the host and is checked above; no dialog window may have been
    // opened in addition to it.
    EXPECT_TRUE(host.modalsOpened.empty());
}

// ValuesIn copies the rows, so the temporary vector may go away. A new kind of bad workbook needs
// only another row in the table.
INSTANTIATE_TEST_SUITE_P(Catalogue, BadWorkbookTest, ::testing::ValuesIn(badWorkbooks()),
                         RowName());

} // namespace
} // namespace kliche
