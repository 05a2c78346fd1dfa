// Hostile and damaged workbooks beyond a single bad byte: real workbooks cut short at
// every kilobyte, sheet parts cut short inside the XML, and crafted inputs of at most
// 10 MB that aim at the reader's memory. The reader must give the right values or a
// PriceError, and stay within a bounded amount of memory whatever it is fed.

#include "prices/price_loader.h"
#include "prices/tests/damaged_xls.h"
#include "prices/tests/random_table.h"
#include "prices/tests/run_tool.h"
#include "testing/build_tree.h"
#include "testing/child_process.h"
#include "testing/ole2_writer.h"
#include "testing/sanitizers.h"
#include "testing/test_files.h"
#include "testing/test_names.h"
#include "testing/wine.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

namespace {

using namespace kliche;
using namespace kliche::testfiles;
using namespace kliche::testfiles::xlsdamage;

using testprocess::runTool;

namespace fs = std::filesystem;

const fs::path kFixtures = buildtree::priceFixtures;
const fs::path kSample = KLICHE_SAMPLE_PRICE;

// The parts of a zip archive, in archive order.
Parts unzip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) throw std::runtime_error("not a zip");
    Parts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f || zip_fread(f, content.data(), content.size()) !=
                      static_cast<zip_int64_t>(content.size()))
            throw std::runtime_error("unreadable part");
        zip_fclose(f);
        parts.emplace_back(st.name, std::move(content));
    }
    zip_discard(z);
    return parts;
}

bool sameCell(const CellValue& a, const CellValue& b) {
    return a.kind == b.kind && a.text == b.text &&
           std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

// What a (possibly damaged) copy gives: either a PriceError, or exactly the values
// of the undamaged workbook. A partial or shifted read would be a silent wrong price.
void expectRefusedOrIdentical(std::string_view bytes, const PriceCellValues& full,
                              const std::string& where) {
    try {
        const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
        for (std::size_t i = 0; i < priceCellCount; ++i)
            EXPECT_TRUE(sameCell(cells[i], full[i]))
                << where << ": cell " << priceCells()[i].address;
    } catch (const PriceError& e) {
        EXPECT_NE(std::string(e.what()).find("Price"), std::string::npos)
            << where << ": " << e.what();
    }
}

const char* const kRealWorkbooks[] = {
    "sample",         // the shop's sample price list (xlsx)
    "xw_kinds.xlsx",  // libxlsxwriter
    "op_kinds.xlsx",  // openpyxl
    "raw_kinds.xlsm", // assembled part by part
    "ods_kinds.ods",  // OpenDocument
    "ods_first_table.ods",
    "ods_after_tricky_table.ods",
};

fs::path realWorkbook(std::string_view name) {
    return name == "sample" ? kSample : kFixtures / name;
}

class TruncatedCopy : public ::testing::TestWithParam<const char*> {};

// Cut at every kilobyte the archive loses its directory (at the end of the file), so a
// failure is expected; what must never happen is a crash, a hang or a partial read.
TEST_P(TruncatedCopy, AtEveryKilobyteIsRefusedOrReadWhole) {
    const std::string bytes = readFile(realWorkbook(GetParam()));
    ASSERT_GT(bytes.size(), 1024u);
    const PriceCellValues full = readPriceCellsFromMemory(bytes, "Price");
    int refused = 0;
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1024) {
        const std::string_view part(bytes.data(), cut);
        try {
            readPriceCellsFromMemory(part, "Price");
        } catch (const PriceError&) {
            ++refused;
        }
        expectRefusedOrIdentical(part, full, "cut at " + std::to_string(cut));
    }
    // The last byte missing is enough to lose the end of the central directory.
    EXPECT_THROW(
        readPriceCellsFromMemory(std::string_view(bytes.data(), bytes.size() - 1), "Price"),
        PriceError);
    EXPECT_GT(refused, 0);
}

// The same from disk, the way the program opens "Price".
TEST_P(TruncatedCopy, AtEveryKilobyteFromAFileToo) {
    const std::string bytes = readFile(realWorkbook(GetParam()));
    const PriceCellValues full = readPriceCells(realWorkbook(GetParam()));
    TempDir dir;
    for (std::size_t cut = 0; cut < bytes.size(); cut += 1024) {
        writeFile(dir.path() / "Price", std::string_view(bytes.data(), cut));
        try {
            const PriceCellValues cells = readPriceCells(dir.path() / "Price");
            for (std::size_t i = 0; i < priceCellCount; ++i)
                EXPECT_TRUE(sameCell(cells[i], full[i]))
                    << "cut at " << cut << ": " << priceCells()[i].address;
        } catch (const PriceError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(
                          "Книга цен " + (dir.path() / "Price").string() + " ", 0),
                      0u)
                << e.what();
        }
    }
}

// Inside an intact archive, the part holding the cells is itself cut short (a writer
// that died, a copy that lost its tail before it was zipped). The reader stops after
// the price table, so a cut after the table may read whole; a cut inside it may not
// leave the remaining cells empty.
TEST_P(TruncatedCopy, CellPartCutShortInsideTheXml) {
    const std::string bytes = readFile(realWorkbook(GetParam()));
    const PriceCellValues full = readPriceCellsFromMemory(bytes, "Price");
    Parts parts = unzip(bytes);
    std::vector<std::size_t> cellParts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].first.starts_with("xl/worksheets/") || parts[i].first == "content.xml" ||
            parts[i].first == "xl/sharedStrings.xml")
            cellParts.push_back(i);
    ASSERT_FALSE(cellParts.empty());
    for (const std::size_t p : cellParts) {
        const std::string whole = parts[p].second;
        const std::size_t step = std::max<std::size_t>(64, whole.size() / 200);
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            parts[p].second = whole.substr(0, cut);
            expectRefusedOrIdentical(zipBytes(parts), full,
                                     parts[p].first + " cut at " + std::to_string(cut));
        }
        parts[p].second = whole;
    }
}

INSTANTIATE_TEST_SUITE_P(RealWorkbooks, TruncatedCopy, ::testing::ValuesIn(kRealWorkbooks),
                         [](const auto& info) { return testName(info.param); });

// ---- tables passed over -------------------------------------------------------------

std::string refusal(std::string_view bytes) {
    try {
        readPriceCellsFromMemory(bytes, "Price");
    } catch (const PriceError& e) {
        return e.what();
    }
    return "read without error";
}

// The tables before the active one are only scanned for their end, but a wrong end tag
// there is still found: the file is no XML, and guessing the end would read a wrong table.
TEST(TablePassedOver, AnEndTagNotMatchingItsStartIsRefused) {
    EXPECT_EQ(refusal(readFile(kFixtures / "ods_skipped_mismatch.ods")),
              "Книга цен Price повреждена: часть content.xml не является правильным XML (строка 1, "
              "ошибка «mismatched tag»).");
}

// After a table passed over, a fault in the active table is reported on its own line,
// counted through the lines (LF, CR LF and CR) of the table passed over.
TEST(TablePassedOver, LinesAreCountedThroughIt) {
    Parts parts = unzip(readFile(kFixtures / "ods_after_tricky_table.ods"));
    std::size_t line = 0;
    for (auto& [name, content] : parts) {
        if (name != "content.xml") continue;
        std::string lined;
        for (const char c : content) {
            if (c == '<' && !lined.empty()) { // not before the XML declaration
                const std::size_t kind = lined.size() % 3;
                lined += kind == 0 ? "\n" : kind == 1 ? "\r\n" : "\r";
            }
            lined += c;
        }
        const std::size_t active = lined.find("table:name=\"Цены\"");
        ASSERT_NE(active, std::string::npos);
        const std::size_t at = lined.find("<text:p>", active) + 8;
        lined.insert(at, "&nope;");
        line = 1;
        for (std::size_t i = 0; i < at; ++i)
            if (lined[i] == '\r' || (lined[i] == '\n' && (i == 0 || lined[i - 1] != '\r'))) ++line;
        ASSERT_GT(line, 20u);
        content = lined;
    }
    EXPECT_EQ(refusal(zipBytes(parts)),
              "Книга цен Price повреждена: часть content.xml не является правильным XML (строка " +
                  std::to_string(line) + ", ошибка «undefined entity»).");
}

// The active table after a long one passed over gives the same values, whatever the
// passed-over content and wherever the reads of the compressed part cut it; one
// end tag naming another element gets the file refused.
TEST(TablePassedOver, LongRandomContentIsPassedOverExactly) {
    const std::string fixture = readFile(kFixtures / "ods_after_tricky_table.ods");
    const PriceCellValues expected = readPriceCellsFromMemory(fixture, "Price");
    const Parts parts = unzip(fixture);
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const RandomTable table = randomTable(random, 300'000);
        ASSERT_FALSE(table.endTags.empty());
        const auto withTable = [&](const std::string& xml) {
            Parts changed = parts;
            for (auto& [name, content] : changed) {
                if (name != "content.xml") continue;
                const std::size_t active = content.find("<table:table table:name=\"Цены\"");
                if (active == std::string::npos)
                    throw std::runtime_error("no active table in the fixture");
                content.insert(active, xml);
            }
            return zipBytes(changed);
        };
        const PriceCellValues cells = readPriceCellsFromMemory(withTable(table.xml), "Price");
        for (std::size_t i = 0; i < priceCellCount; ++i)
            EXPECT_TRUE(sameCell(cells[i], expected[i]))
                << "seed " << seed << ": cell " << priceCells()[i].address;

        std::string damaged = table.xml;
        const std::size_t at = table.endTags[random() % table.endTags.size()];
        damaged.insert(at + 2, "x");
        EXPECT_NE(refusal(withTable(damaged)).find("mismatched tag"), std::string::npos)
            << "seed " << seed;
    }
}

// ---- memory -------------------------------------------------------------------------

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

Parts xlsx(const std::string& sheetData, const std::string& workbookTail = "") {
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml",
         R"(<workbook xmlns=")" + kMain +
             R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<sheets><sheet name="Цены" sheetId="1" r:id="rId1"/></sheets></workbook>)" +
             workbookTail},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", R"(<worksheet xmlns=")" + kMain + R"("><sheetData>)" +
                                         sheetData + "</sheetData></worksheet>"}};
}

// Random letters, so that the filler does not compress like a bomb.
std::string noise(std::mt19937& random, std::size_t n) {
    std::string s(n, 'a');
    for (char& c : s)
        c = static_cast<char>('a' + random() % 26);
    return s;
}

// ---- zip archives packed in memory -------------------------------------------------

// A zip archive built in memory whose parts are deflated piece by piece as they are
// generated, so that a part of hundreds of megabytes is never held whole.
class StreamedZip {
public:
    // Adds a part; `next` appends the next piece to its argument and returns false
    // once there is none.
    void add(const std::string& name, const std::function<bool(std::string&)>& next,
             int level = 1) {
        const std::size_t header = out_.size();
        put(0x04034b50, 4), put(20, 2), put(0, 2), put(8, 2), put(0, 4);
        put(0, 4), put(0, 4), put(0, 4), put(name.size(), 2), put(0, 2);
        out_ += name;
        const std::size_t start = out_.size();
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        uLong crc = crc32(0, nullptr, 0);
        std::uint64_t size = 0;
        std::string piece;
        bool more = true;
        while (more) {
            piece.clear();
            more = next(piece);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()),
                        static_cast<uInt>(piece.size()));
            size += piece.size();
            z.next_in = reinterpret_cast<Bytef*>(piece.data());
            z.avail_in = static_cast<uInt>(piece.size());
            int status = Z_OK;
            do {
                char buf[65536];
                z.next_out = reinterpret_cast<Bytef*>(buf);
                z.avail_out = sizeof buf;
                status = deflate(&z, more ? Z_NO_FLUSH : Z_FINISH);
                out_.append(buf, sizeof buf - z.avail_out);
            } while (z.avail_in > 0 || (!more && status != Z_STREAM_END));
        }
        deflateEnd(&z);
        const std::size_t compressed = out_.size() - start;
        patch(header + 14, crc), patch(header + 18, compressed), patch(header + 22, size);
        directory_.push_back({name, crc, compressed, size, header});
    }

    std::string finish() {
        const std::size_t at = out_.size();
        for (const Entry& e : directory_) {
            put(0x02014b50, 4), put(20, 2), put(20, 2), put(0, 2), put(8, 2), put(0, 4);
            put(e.crc, 4), put(e.compressed, 4), put(e.size, 4), put(e.name.size(), 2);
            put(0, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 4), put(e.header, 4);
            out_ += e.name;
        }
        const std::size_t size = out_.size() - at;
        put(0x06054b50, 4), put(0, 2), put(0, 2), put(directory_.size(), 2);
        put(directory_.size(), 2), put(size, 4), put(at, 4), put(0, 2);
        return std::move(out_);
    }

private:
    struct Entry {
        std::string name;
        std::uint64_t crc, compressed, size, header;
    };
    void put(std::uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out_.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
    void patch(std::size_t at, std::uint64_t value) {
        for (int k = 0; k < 4; ++k)
            out_[at + static_cast<std::size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
    }
    std::string out_;
    std::vector<Entry> directory_;
};

// The parts deflated at level 1 in memory: through libzip's temporary file at its default
// level, the large generated parts below take seconds each.
std::string quickZip(const Parts& parts) {
    StreamedZip zip;
    for (const auto& [name, content] : parts)
        zip.add(name, [&](std::string& piece) { return piece = content, false; });
    return zip.finish();
}

// An xlsx whose sheet data is generated piece by piece (see StreamedZip::add), so that a
// sheet of hundreds of megabytes is never held, nor copied, whole.
std::string streamedXlsx(const std::function<bool(std::string&)>& sheetData, int level) {
    StreamedZip zip;
    for (const auto& [name, content] : xlsx("")) {
        const std::size_t end = content.find("</sheetData>");
        if (end == std::string::npos) {
            zip.add(name, [&](std::string& piece) { return piece = content, false; });
            continue;
        }
        int stage = 0;
        zip.add(
            name,
            [&](std::string& piece) {
                if (stage == 0) return piece = content.substr(0, end), ++stage, true;
                if (stage == 1 && sheetData(piece)) return true;
                return piece += content.substr(end), false;
            },
            level);
    }
    return zip.finish();
}

constexpr std::uint64_t kManyStrings = 8'000'000;

// A shared-string table of 8 million empty items, sprinkled with comments so that it
// compresses far less than a bomb does, and M2 naming the last item. Made once.
const std::string& hugeSharedStringTable() {
    static const std::string bytes = [] {
        std::mt19937 random(11);
        std::string table = "<sst xmlns=\"" + kMain + "\">";
        table.reserve(kManyStrings * 5 + kManyStrings / 64 * 16 + 100);
        for (std::uint64_t i = 0; i + 1 < kManyStrings; ++i) {
            table += "<si/>";
            if (i % 64 == 0) table += "<!--" + noise(random, 8) + "-->";
        }
        table += "<si><t>30</t></si></sst>";
        Parts parts = xlsx(R"(<row r="2"><c r="M2" t="s"><v>)" + std::to_string(kManyStrings - 1) +
                           "</v></c></row>");
        parts.push_back({"xl/sharedStrings.xml", std::move(table)});
        return quickZip(parts);
    }();
    return bytes;
}

TEST(HugeSharedStringTable, TheNeededStringIsFoundAtTheEndOfMillions) {
    const std::string bytes = hugeSharedStringTable();
    ASSERT_LE(bytes.size(), 10u << 20);
    const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
    EXPECT_EQ(cells[0].kind, CellValue::Kind::Text);
    EXPECT_EQ(cells[0].text, u"30");
}

// Hostile inputs of at most 10 MB, each read by kliche-prices in a process of its own so
// that its peak resident memory can be told apart from this test program's. A forked
// child starts out with this program's resident pages, so its peak is at least ours at
// the fork: the bound is on what the reader adds to that.
struct MemoryCase {
    const char* name;
    std::function<std::string()> bytes;
    int exitStatus; // of kliche-prices: 0 read, 2 refused
};

std::vector<MemoryCase> memoryCases() {
    return {
        {"xls whose workbook sectors loop",
         [] {
             return xlsDamaged([](CompoundDocument& d) {
                 const std::uint32_t start = get32(d.bytes, d.workbookEntry() + 0x74);
                 const std::uint32_t next = get32(d.bytes, d.fatEntry(start));
                 put32(d.bytes, d.fatEntry(next), start);
             });
         },
         2},
        // The loop is cut where it closes; the one directory sector holds every entry, so
        // the workbook reads as before and stops at C3's text under a point separator.
        {"xls whose directory sectors loop",
         [] {
             return xlsDamaged([](CompoundDocument& d) {
                 const std::uint32_t start = get32(d.bytes, 0x30);
                 put32(d.bytes, d.fatEntry(start), start);
             });
         },
         1},
        {"xls whose sectors point past the end",
         [] {
             return xlsDamaged([](CompoundDocument& d) {
                 const std::uint32_t start = get32(d.bytes, d.workbookEntry() + 0x74);
                 put32(d.bytes, d.fatEntry(start), 0x7FFFFFF0);
             });
         },
         2},
        {"xls whose mini-stream cutoff is 4 GB", xlsWithHugeMiniStreamCutoff, 2},
        {"xls declaring 4 billion allocation-table sectors",
         [] { return xlsDamaged([](CompoundDocument& d) { put32(d.bytes, 0x2C, 0xFFFFFFFF); }); },
         2},
        {"xls whose workbook stream is declared 4 GB",
         [] {
             return xlsDamaged(
                 [](CompoundDocument& d) { put32(d.bytes, d.workbookEntry() + 0x78, 0xFFFFFFF0); });
         },
         2},
        {"xls whose 33,000 streams are chained as right siblings (4 MB)",
         [] {
             std::vector<std::pair<std::string, std::string>> streams{{"Workbook", ""}};
             for (int i = 0; i < 33'000; ++i)
                 streams.push_back({"s" + std::to_string(i), ""});
             return writeOle2Streams(streams, Ole2Siblings::Chain).bytes;
         },
         2},
        {"xls whose price text is shared string 4 billion",
         [] {
             return xlsDamaged([](CompoundDocument& d) {
                 // LABELSST of M3: record 0x00FD, 10 bytes, row 2, column 12 (from 0).
                 const auto at = d.bytes.find(std::string("\xFD\x00\x0A\x00\x02\x00\x0C\x00", 8));
                 if (at == std::string::npos) throw std::runtime_error("no LABELSST for M3");
                 put32(d.bytes, at + 10, 4'000'000'000u);
             });
         },
         2},
        {"huge shared-string table", hugeSharedStringTable, 0},
        {"part declared 4 GB",
         [] {
             std::string z = zipBytes(xlsx(""));
             for (std::size_t at = z.find("PK\x01\x02"); at != std::string::npos;
                  at = z.find("PK\x01\x02", at + 4))
                 for (int k = 0; k < 4; ++k)
                     z[at + 24 + static_cast<std::size_t>(k)] = '\xFF';
             for (std::size_t at = z.find("PK\x03\x04"); at != std::string::npos;
                  at = z.find("PK\x03\x04", at + 4))
                 for (int k = 0; k < 4; ++k)
                     z[at + 22 + static_cast<std::size_t>(k)] = '\xFF';
             return z;
         },
         2},
        {"sheet of 250 MB blanks (ratio bomb)",
         [] {
             int megabytes = 0;
             return streamedXlsx(
                 [&](std::string& piece) {
                     piece.append(1u << 20, ' ');
                     return ++megabytes < 250;
                 },
                 9);
         },
         2},
        {"sheet of 250 MB under the ratio (blanks and noise)",
         [] {
             std::mt19937 random(3);
             std::size_t size = 0;
             return streamedXlsx(
                 [&](std::string& piece) {
                     while (size < (250u << 20) - 4096 && piece.size() < (1u << 20)) {
                         const std::string filler =
                             "<!--" + noise(random, 8) + "-->" + std::string(2000, ' ');
                         piece += filler;
                         size += filler.size();
                     }
                     if (size < (250u << 20) - 4096) return true;
                     piece += R"(<row r="2"><c r="M2"><v>30</v></c></row>)";
                     return false;
                 },
                 1);
         },
         0},
        {"two million nested elements",
         [] {
             std::string deep;
             deep.reserve(6u << 20);
             for (int i = 0; i < 2'000'000; ++i)
                 deep += "<x>";
             return quickZip(xlsx(deep));
         },
         2},
        {"one tag of 9 MB (random attribute)",
         [] {
             std::mt19937 random(5);
             return quickZip(xlsx(R"(<row r="2" a=")" + noise(random, 9u << 20) + R"("/>)"));
         },
         0},
        {"ods cell repeated a billion times in rows repeated a billion times",
         [] {
             return zipBytes(
                 {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"content.xml",
                   R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                   R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:spreadsheet>)"
                   R"(<table:table table:name="P"><table:table-row table:number-rows-repeated="1000000000">)"
                   R"(<table:table-cell table:number-columns-repeated="1000000000" office:value-type="float" office:value="7"/>)"
                   R"(</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)"}});
         },
         0},
        {"billion laughs in the sheet",
         [] {
             std::string laughs =
                 R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">)";
             for (char e = 'b'; e <= 'k'; ++e)
                 laughs += std::string("<!ENTITY ") + e + " \"" + [&] {
                     std::string ten;
                     for (int k = 0; k < 10; ++k)
                         ten += std::string("&") + static_cast<char>(e - 1) + ";";
                     return ten;
                 }() + "\">";
             laughs += "]><worksheet xmlns=\"" + kMain +
                       "\"><sheetData><row r=\"2\"><c r=\"M2\" "
                       "t=\"inlineStr\"><is><t>&k;</t></is></c></row></sheetData></worksheet>";
             Parts p = xlsx("");
             p[3].second = laughs;
             return zipBytes(p);
         },
         2},
        {"external entity (XXE)",
         [] {
             Parts p = xlsx("");
             p[3].second =
                 R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///dev/zero">]><worksheet xmlns=")" +
                 kMain +
                 R"("><sheetData><row r="2"><c r="M2" t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)";
             return zipBytes(p);
         },
         2},
    };
}

// The same damaged files read by kliche-prices: the report goes to the standard output,
// and nothing at all to the standard error stream.
TEST(HostileXls, DamagedFilesLeaveTheStandardErrorStreamEmpty) {
    for (const auto& c : memoryCases()) {
        if (!std::string_view(c.name).starts_with("xls")) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.path() / "Price", c.bytes());
        const testprocess::ChildRun r =
            runTool(buildtree::pricesTool, (dir.path() / "Price").string(), false);
        const std::string& errors = r.err;
        EXPECT_EQ(r.status, c.exitStatus);
        EXPECT_EQ(errors, "");
    }
}

// Shadow memory and the quarantine of freed blocks come on top under the address sanitizer.
const long kReaderLimitKb = (underSanitizers() ? 192 : 96) * 1024;

// This program's resident memory where the system tells it (/proc), else nothing: a
// child that starts out with none of this program's pages is bounded by the limit alone.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return 0;
}

TEST(HostileMemory, EachInputIsReadOrRefusedWithinBoundedMemory) {
    if (underWine())
        GTEST_SKIP() << "Wine reports no peak working set for a process, so the memory bound "
                        "cannot be read";
    for (const auto& c : memoryCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string bytes = c.bytes();
        ASSERT_LE(bytes.size(), 10u << 20);
        writeFile(dir.path() / "Price", bytes);
        const long ownKb = residentKb();
        const testprocess::ChildRun r =
            runTool(buildtree::pricesTool, (dir.path() / "Price").string(), false);
        ASSERT_GE(r.status, 0) << "kliche-prices did not exit normally";
        EXPECT_EQ(r.status, c.exitStatus);
        ASSERT_GT(r.peakMemoryKb, 0) << "the system told no peak memory";
        EXPECT_LT(r.peakMemoryKb, ownKb + kReaderLimitKb)
            << "peak resident memory " << r.peakMemoryKb / 1024 << " MB, this program "
            << ownKb / 1024 << " MB";
        std::cout << "  " << c.name << ": " << bytes.size() / 1024 << " KB, peak "
                  << r.peakMemoryKb / 1024 << " MB (this program at the start: " << ownKb / 1024
                  << " MB)\n";
    }
}

// ---- large parts --------------------------------------------------------------------

// The parts of `fixture` with its content.xml generated: `before` pieces are put in front
// of the active table "Цены".
std::string withContentBeforeActiveTable(const std::string& fixture,
                                         const std::function<bool(std::string&)>& before,
                                         int level = 1) {
    StreamedZip zip;
    for (const auto& [name, content] : unzip(fixture)) {
        if (name != "content.xml") {
            zip.add(name, [&](std::string& piece) { return piece = content, false; });
            continue;
        }
        const std::size_t active = content.find("<table:table table:name=\"Цены\"");
        if (active == std::string::npos) throw std::runtime_error("no active table");
        int stage = 0;
        zip.add(
            name,
            [&](std::string& piece) {
                if (stage == 0) return piece = content.substr(0, active), ++stage, true;
                if (before(piece)) return true;
                piece += content.substr(active);
                return false;
            },
            level);
    }
    return zip.finish();
}

// A customer list of 250,000 rows before the price table, as LibreOffice writes one: its
// content inflates well past 256 MB and is read, not refused.
TEST(LargeOds, AnHonestLongTableBeforeThePricesIsRead) {
    const std::string fixture = readFile(kFixtures / "ods_kinds.ods");
    const PriceCellValues expected = readPriceCellsFromMemory(fixture, "Price");
    constexpr int kRows = 250'000;
    int row = 0;
    std::uint64_t inflated = 0;
    const std::string bytes = withContentBeforeActiveTable(fixture, [&](std::string& piece) {
        if (row == 0) piece = R"(<table:table table:name="Клиенты" table:style-name="ta1">)";
        for (const int end = std::min(row + 1000, kRows); row < end; ++row) {
            const std::string n = std::to_string(row * 7919 % 1000003);
            piece += R"(<table:table-row table:style-name="ro1">)";
            for (int c = 0; c < 6; ++c)
                piece += R"(<table:table-cell table:style-name="ce1" office:value-type="float" )"
                         R"(office:value=")" +
                         n + std::to_string(c) + R"(" calcext:value-type="float"><text:p>)" + n +
                         std::to_string(c) + "</text:p></table:table-cell>";
            piece += R"(<table:table-cell office:value-type="string" calcext:value-type="string">)"
                     R"(<text:p>Заказчик №)" +
                     n + "</text:p></table:table-cell></table:table-row>";
        }
        if (row == kRows) piece += "</table:table>";
        inflated += piece.size();
        return row < kRows;
    });
    ASSERT_GT(inflated, 256u << 20);
    const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
    for (std::size_t i = 0; i < priceCellCount; ++i)
        EXPECT_TRUE(sameCell(cells[i], expected[i])) << priceCells()[i].address;
}

// A bomb is still stopped: by its compression ratio, and by the absolute bound on what a
// part may declare.
TEST(LargeOds, ABombIsStoppedByItsRatioAndByTheAbsoluteBound) {
    const std::string fixture = readFile(kFixtures / "ods_kinds.ods");
    int megabytesLeft = 300;
    const std::string bomb = withContentBeforeActiveTable(
        fixture,
        [&](std::string& piece) {
            piece.assign(1u << 20, ' ');
            return --megabytesLeft > 0;
        },
        9);
    const std::string bombRefusal = refusal(bomb);
    EXPECT_NE(bombRefusal.find("отклонена: часть content.xml сжата в "), std::string::npos)
        << bombRefusal;

    std::string declared = fixture;
    const std::size_t central = declared.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    for (std::size_t at = central; at != std::string::npos;
         at = declared.find(std::string("PK\x01\x02", 4), at + 4)) {
        const std::uint16_t nameLength = static_cast<unsigned char>(declared[at + 28]) |
                                         static_cast<unsigned char>(declared[at + 29]) << 8;
        if (declared.compare(at + 46, nameLength, "content.xml") != 0) continue;
        declared.replace(at + 24, 4, std::string("\x00\x00\x00\xF0", 4)); // 3840 MB
    }
    EXPECT_EQ(refusal(declared), "Книга цен Price отклонена: часть content.xml распаковывается в "
                                 "3840 МБ, больше допустимых 2048 МБ.");
}

// ---- parts checked to their end ----------------------------------------------------

// A workbook whose part holding the cells is stored uncompressed, so that a byte of it
// can be changed in place after the CRC was computed; `damage` does that to the archive.
struct DamagedPart {
    const char* name;
    std::function<Parts()> parts;
    std::string part; // the one stored and damaged
    std::function<std::string(const std::string& archive)> damage;
    std::string report; // "" when the undamaged values must come out
};

void PrintTo(const DamagedPart& row, std::ostream* os) {
    *os << row.name;
}

Parts realParts(const char* workbook) {
    return unzip(readFile(realWorkbook(workbook)));
}

std::string crcReport(const std::string& part) {
    return "Книга цен Price повреждена: контрольная сумма (CRC) части " + part + " не сходится.";
}

// A price sheet with a row after the price table, and M2 naming shared string 0 of two.
Parts sheetWithTailAndStrings() {
    Parts parts = xlsx(R"(<row r="2"><c r="M2" t="s"><v>0</v></c></row>)"
                       R"(<row r="40"><c r="A40"><v>123</v></c></row>)");
    parts.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + kMain +
                                                 "\"><si><t>30</t></si><si><t>примечание</t>"
                                                 "</si></sst>"});
    return parts;
}

std::vector<DamagedPart> damagedParts() {
    const std::string sheet = "xl/worksheets/sheet2.xml";
    const std::string ownSheet = "xl/worksheets/sheet1.xml";
    const auto replace = [](std::string part, std::string from, std::string to) {
        return [=](const std::string& archive) { return storedDamaged(archive, part, from, to); };
    };
    const auto resize = [](std::string part, long delta) {
        return [=](const std::string& archive) { return withDeclaredSize(archive, part, delta); };
    };
    const auto intact = [](const std::string& archive) { return archive; };
    std::size_t sheetSize = 0;
    for (const auto& [name, content] : realParts("sample"))
        if (name == sheet) sheetSize = content.size();
    return {
        {"sample stored, intact", [] { return realParts("sample"); }, sheet, intact, ""},
        {"sample, one bit turns row 2 into row 3", [] { return realParts("sample"); }, sheet,
         replace(sheet, R"(<row r="2")", R"(<row r="3")"),
         "Книга цен Price повреждена: часть " + sheet + ": строка 3 стоит после строки 3."},
        {"sample, one bit turns B3's 1500 into 1501", [] { return realParts("sample"); }, sheet,
         replace(sheet, "<v>1500</v>", "<v>1501</v>"), crcReport(sheet)},
        {"sample, declared 100 bytes more than stored", [] { return realParts("sample"); }, sheet,
         resize(sheet, 100),
         "Книга цен Price повреждена: часть " + sheet + " распаковывается в " +
             std::to_string(sheetSize) + " байт, а объявлено " + std::to_string(sheetSize + 100) +
             "."},
        {"sample, declared 100 bytes less than stored", [] { return realParts("sample"); }, sheet,
         resize(sheet, -100), crcReport(sheet)},
        {"a value after the price table changed", sheetWithTailAndStrings, ownSheet,
         replace(ownSheet, "<v>123</v>", "<v>124</v>"), crcReport(ownSheet)},
        {"a shared string after the one needed changed", sheetWithTailAndStrings,
         "xl/sharedStrings.xml", replace("xl/sharedStrings.xml", "<t>при", "<t>ПРИ"),
         crcReport("xl/sharedStrings.xml")},
        {"hand-made stored, intact", sheetWithTailAndStrings, ownSheet, intact, ""},
        {"ods stored, intact", [] { return realParts("ods_kinds.ods"); }, "content.xml", intact,
         ""},
        {"ods, a price in the active table changed", [] { return realParts("ods_kinds.ods"); },
         "content.xml", replace("content.xml", R"(office:value="1500")", R"(office:value="9500")"),
         crcReport("content.xml")},
        {"ods, a table after the active one changed", [] { return realParts("ods_kinds.ods"); },
         "content.xml", replace("content.xml", R"(table:name="Потом")", R"(table:name="Позже")"),
         crcReport("content.xml")},
    };
}

class DamagedStoredPart : public ::testing::TestWithParam<DamagedPart> {};

// Whatever the reader stops at, a part it takes values from is inflated to its end and
// checked against its declared size and CRC; the undamaged copies read as they are.
TEST_P(DamagedStoredPart, IsRefusedWhereverTheDamageIs) {
    const DamagedPart& row = GetParam();
    const Parts parts = row.parts();
    const std::string stored = zipBytes(parts, {row.part});
    const std::string damaged = row.damage(stored);
    if (!row.report.empty()) {
        EXPECT_NE(damaged, stored);
        EXPECT_EQ(refusal(damaged), row.report);
        return;
    }
    const PriceCellValues expected = readPriceCellsFromMemory(zipBytes(parts), "Price");
    const PriceCellValues cells = readPriceCellsFromMemory(damaged, "Price");
    for (std::size_t i = 0; i < priceCellCount; ++i)
        EXPECT_TRUE(sameCell(cells[i], expected[i])) << priceCells()[i].address;
}

INSTANTIATE_TEST_SUITE_P(Parts, DamagedStoredPart, ::testing::ValuesIn(damagedParts()), RowName());

// ---- bounds on what is scanned -------------------------------------------------------

// What a file costs to read grows with the tables, rows and cells scanned, not with its
// bytes: a few hundred kilobytes can hold a million tables. Each shape below is made
// just past a bound (and, where it reads, just within it); the full-sized files are
// made by bench/make_hostile_workbooks.py.
struct ScanBound {
    const char* name;
    std::function<std::string()> bytes;
    std::string report; // "" when M2 must read as 30
};

void PrintTo(const ScanBound& row, std::ostream* os) {
    *os << row.name;
}

const std::string kM2Row = R"(<row r="2"><c r="M2"><v>30</v></c></row>)";

// The hand-made xlsx with `extra` sheets after the price sheet, all of them its own.
std::string xlsxWithSheets(std::size_t extra) {
    Parts parts = xlsx(kM2Row);
    std::string sheets;
    for (std::size_t i = 0; i < extra; ++i)
        sheets += R"(<sheet name="S)" + std::to_string(i) + R"(" sheetId="9" r:id="rId1"/>)";
    parts[1].second.insert(parts[1].second.find("</sheets>"), sheets);
    return zipBytes(parts);
}

// Row 1 of an xlsx with `count` copies of `cell`, then M2.
std::string xlsxWideRow(std::size_t count, const std::string& cell) {
    std::string row = R"(<row r="1">)";
    for (std::size_t i = 0; i < count; ++i)
        row += cell;
    return zipBytes(xlsx(row + "</row>" + kM2Row));
}

// An ods whose content is `before` (tables), then the price table, active by its
// settings: `head` (column declarations or rows), `row1` as its next row, then a row
// whose M2 is 30 (row 2 when `head` holds no rows).
std::string ods(const std::string& before, const std::string& head, const std::string& row1) {
    const std::string m2 =
        R"(<table:table-row><table:table-cell table:number-columns-repeated="12"/>)"
        R"(<table:table-cell office:value-type="float" office:value="30"/></table:table-row>)";
    return zipBytes(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
          R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
          R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
          R"(<office:body><office:spreadsheet>)" +
              before + R"(<table:table table:name="Цены">)" + head + "<table:table-row>" + row1 +
              "</table:table-row>" + m2 +
              "</table:table></office:spreadsheet></office:body></office:document-content>"},
         {"settings.xml",
          R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
          R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings>)"
          R"(<config:config-item-set config:name="ooo:view-settings">)"
          R"(<config:config-item config:name="ActiveTable" config:type="string">Цены)"
          "</config:config-item></config:config-item-set></office:settings>"
          "</office:document-settings>"}});
}

std::string repeated(std::size_t count, const std::string& piece) {
    std::string out;
    out.reserve(count * piece.size());
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

const std::string kOneCellTable =
    R"(<table:table table:name="T"><table:table-row><table:table-cell/></table:table-row>)"
    "</table:table>";
const std::string kOdsCell = R"(<table:table-cell office:value-type="float" office:value="1"/>)";

std::string refusedBeyond(const std::string& why) {
    return "Книга цен Price отклонена: " + why + ".";
}

std::vector<ScanBound> scanBounds() {
    const std::string cells = "в строке 1 больше 16384 ячеек, больше, чем столбцов в "
                              "электронной таблице";
    const std::string rows = "на листе больше 1048576 строк, больше, чем бывает в электронной "
                             "таблице";
    const std::string sheets = "в ней больше 10000 листов, это не прайс-лист";
    return {
        {"xlsx of 10000 sheets", [] { return xlsxWithSheets(9'999); }, ""},
        {"xlsx of 10001 sheets", [] { return xlsxWithSheets(10'000); }, refusedBeyond(sheets)},
        {"xlsx row of 16384 cells", [] { return xlsxWideRow(16'384, "<c><v>1</v></c>"); }, ""},
        {"xlsx row of 16385 cells", [] { return xlsxWideRow(16'385, "<c><v>1</v></c>"); },
         refusedBeyond(cells)},
        {"xlsx row of 16385 cells all named A1",
         [] { return xlsxWideRow(16'385, R"(<c r="A1"><v>1</v></c>)"); }, refusedBeyond(cells)},
        {"xlsx cell in column XFE", [] { return xlsxWideRow(1, R"(<c r="XFE1"><v>1</v></c>)"); },
         refusedBeyond(cells)},
        {"xlsx row 1048577 after the prices",
         [] { return zipBytes(xlsx(kM2Row + R"(<row r="1048577"/>)")); }, refusedBeyond(rows)},
        {"xlsx rows out of order (M2 after row 5)",
         [] { return zipBytes(xlsx(R"(<row r="5"/>)" + kM2Row)); },
         "Книга цен Price повреждена: часть xl/worksheets/sheet1.xml: строка 2 стоит после "
         "строки 5."},
        {"ods of 9999 tables before the active one",
         [] { return ods(repeated(9'999, kOneCellTable), "", ""); }, ""},
        {"ods of 10000 tables before the active one",
         [] { return ods(repeated(10'000, kOneCellTable), "", ""); }, refusedBeyond(sheets)},
        {"ods row of 16384 cells", [] { return ods("", "", repeated(16'384, kOdsCell)); }, ""},
        {"ods row of 16385 cells", [] { return ods("", "", repeated(16'385, kOdsCell)); },
         refusedBeyond(cells)},
        {"ods cell repeated across every column, then one more",
         [] {
             return ods("", "",
                        R"(<table:table-cell table:number-columns-repeated="16384"/>)" + kOdsCell);
         },
         refusedBeyond(cells)},
        {"ods column declarations for 16385 columns",
         [] {
             return ods("",
                        R"(<table:table-column table:number-columns-repeated="16383"/>)"
                        "<table:table-column/><table:table-column/>",
                        "");
         },
         refusedBeyond("на листе больше 16384 столбцов, больше, чем бывает в электронной "
                       "таблице")},
        {"ods column declarations for 16384 columns",
         [] { return ods("", repeated(16'384, R"(<table:table-column/>)"), ""); }, ""},
        {"ods rows repeated to the last row, then one more",
         [] {
             return ods("",
                        R"(<table:table-row table:number-rows-repeated="1048576">)"
                        "<table:table-cell/></table:table-row>",
                        "");
         },
         refusedBeyond(rows)},
    };
}

class BeyondARealWorkbook : public ::testing::TestWithParam<ScanBound> {};

TEST_P(BeyondARealWorkbook, IsRefusedAtTheFirstTableRowOrCellPastTheBound) {
    const ScanBound& row = GetParam();
    const std::string bytes = row.bytes();
    if (!row.report.empty()) {
        EXPECT_EQ(refusal(bytes), row.report);
        return;
    }
    const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
    ASSERT_EQ(priceCells()[0].address, std::string_view("M2"));
    EXPECT_EQ(cells[0].kind, CellValue::Kind::Number);
    EXPECT_EQ(cells[0].number, 30);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BeyondARealWorkbook, ::testing::ValuesIn(scanBounds()), RowName());

// ---- one reading of the archive -----------------------------------------------------

// A part of a hand-written archive (HandZip).
struct HandPart {
    std::string name;
    std::string content;
    bool stored = false;
    // Sizes as zip64 writes them: 0xFFFFFFFF in the 32-bit fields, the values in the
    // zip64 extra field of the local header and of the directory record.
    bool zip64 = false;
    std::string localName;                     // in the local header, when not `name`
    std::optional<std::string> declared;       // what size and CRC describe, when not `content`
    std::optional<std::uint64_t> declaredSize; // the size alone, when neither
    bool extraLeftOut = false;                 // zip64 placeholders without the extra field
};

HandPart handPart(std::string name, std::string content, bool stored = false, bool zip64 = false) {
    HandPart part;
    part.name = std::move(name);
    part.content = std::move(content);
    part.stored = stored;
    part.zip64 = zip64;
    return part;
}

// A zip archive written byte by byte, for the shapes no zip library writes: two parts of
// one name, zip64 records for small parts, a part inside another part's data, a local
// header at odds with the directory.
class HandZip {
public:
    // Writes the part's local header and data; returns where the header starts.
    std::uint64_t add(const HandPart& part) {
        const std::uint64_t at = write(part);
        records_.push_back({part, at});
        return at;
    }
    // Writes the part's local header and data without a directory record.
    std::uint64_t write(const HandPart& part) {
        const std::uint64_t at = out_.size();
        out_ += local(part);
        return at;
    }
    // A directory record for a part whose local header is already at `at`.
    void point(const HandPart& part, std::uint64_t at) { records_.push_back({part, at}); }

    // The local header and data of a part, as add() writes them.
    static std::string local(const HandPart& part) {
        const Sizes s = sizes(part);
        std::string out;
        put(out, 0x04034b50, 4), put(out, part.zip64 ? 45 : 20, 2), put(out, 0, 2);
        put(out, part.stored ? 0 : 8, 2), put(out, 0, 4), put(out, s.crc, 4);
        const std::string& name = part.localName.empty() ? part.name : part.localName;
        put(out, part.zip64 ? 0xFFFFFFFF : s.data.size(), 4);
        put(out, part.zip64 ? 0xFFFFFFFF : s.size, 4);
        put(out, name.size(), 2), put(out, part.zip64 && !part.extraLeftOut ? 20 : 0, 2);
        out += name;
        if (part.zip64 && !part.extraLeftOut)
            put(out, 1, 2), put(out, 16, 2), put(out, s.size, 8), put(out, s.data.size(), 8);
        return out + s.data;
    }

    // The directory and its end; with `zip64End`, behind a zip64 end record and locator.
    std::string finish(bool zip64End) {
        const auto [at, size] = writeRecords();
        if (zip64End) {
            const std::uint64_t record = zip64EndRecord(at, size);
            put(out_, 0x07064b50, 4), put(out_, 0, 4), put(out_, record, 8), put(out_, 1, 4);
        }
        endRecord(at, size, "");
        return std::move(out_);
    }

    // Two directories: `hidden` (records as point() takes them) behind a zip64 end record
    // with no locator before the end record, then the records added, behind the plain end
    // record, whose comment holds a zip64 locator pointing at the hidden one. A reader
    // that looks for the locator from the end of the file takes the hidden directory, one
    // that looks for it just before the end record takes the other.
    std::string finishWithHiddenDirectory(std::vector<std::pair<HandPart, std::uint64_t>> hidden) {
        std::swap(records_, hidden);
        const auto [hiddenAt, hiddenSize] = writeRecords();
        const std::uint64_t record = zip64EndRecord(hiddenAt, hiddenSize);
        std::swap(records_, hidden);
        const auto [at, size] = writeRecords();
        std::string locator;
        put(locator, 0x07064b50, 4), put(locator, 0, 4), put(locator, record, 8),
            put(locator, 1, 4);
        endRecord(at, size, locator);
        return std::move(out_);
    }

    // The parts of `parts` in order, each stored when named in `stored`, all zip64 or not.
    static std::string of(const Parts& parts, bool zip64,
                          const std::vector<std::string>& stored = {}) {
        HandZip zip;
        for (const auto& [name, content] : parts)
            zip.add(handPart(name, content,
                             std::find(stored.begin(), stored.end(), name) != stored.end(), zip64));
        return zip.finish(zip64);
    }

    // One directory with one record more than the end record counts: the end record's
    // size spans the extra record and a zip64 end record that counts it, which a locator
    // in the end record's comment points at.
    std::string finishWithOneMoreForTheLocator(const HandPart& extra, std::uint64_t extraAt) {
        const std::size_t counted = records_.size();
        const auto [at, size] = writeRecords();
        records_.emplace_back(extra, extraAt);
        const std::uint64_t extraSize = writeRecords(counted).second;
        const std::uint64_t record = zip64EndRecord(at, size + extraSize);
        records_.pop_back();
        std::string locator;
        put(locator, 0x07064b50, 4), put(locator, 0, 4), put(locator, record, 8),
            put(locator, 1, 4);
        endRecord(at, out_.size() - at, locator);
        return std::move(out_);
    }

private:
    // Writes a directory record for each record from `from` on; returns where they start
    // and their size.
    std::pair<std::uint64_t, std::uint64_t> writeRecords(std::size_t from = 0) {
        const std::uint64_t at = out_.size();
        for (std::size_t i = from; i < records_.size(); ++i) {
            const auto& [part, header] = records_[i];
            const Sizes s = sizes(part);
            const bool extra = part.zip64 && !part.extraLeftOut;
            put(out_, 0x02014b50, 4), put(out_, part.zip64 ? 45 : 20, 2);
            put(out_, part.zip64 ? 45 : 20, 2), put(out_, 0, 2), put(out_, part.stored ? 0 : 8, 2);
            put(out_, 0, 4), put(out_, s.crc, 4);
            put(out_, part.zip64 ? 0xFFFFFFFF : s.data.size(), 4);
            put(out_, part.zip64 ? 0xFFFFFFFF : s.size, 4);
            put(out_, part.name.size(), 2), put(out_, extra ? 20 : 0, 2), put(out_, 0, 2);
            put(out_, 0, 2), put(out_, 0, 2), put(out_, 0, 4), put(out_, header, 4);
            out_ += part.name;
            if (extra)
                put(out_, 1, 2), put(out_, 16, 2), put(out_, s.size, 8),
                    put(out_, s.data.size(), 8);
        }
        return {at, out_.size() - at};
    }
    // A zip64 end record for the directory at `at`; returns where it starts.
    std::uint64_t zip64EndRecord(std::uint64_t at, std::uint64_t size) {
        const std::uint64_t record = out_.size();
        put(out_, 0x06064b50, 4), put(out_, 44, 8), put(out_, 45, 2), put(out_, 45, 2);
        put(out_, 0, 4), put(out_, 0, 4), put(out_, records_.size(), 8);
        put(out_, records_.size(), 8), put(out_, size, 8), put(out_, at, 8);
        return record;
    }
    void endRecord(std::uint64_t at, std::uint64_t size, const std::string& comment) {
        put(out_, 0x06054b50, 4), put(out_, 0, 2), put(out_, 0, 2), put(out_, records_.size(), 2);
        put(out_, records_.size(), 2), put(out_, size, 4), put(out_, at, 4);
        put(out_, comment.size(), 2);
        out_ += comment;
    }

    struct Sizes {
        std::string data; // as written: stored or deflated
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    static Sizes sizes(const HandPart& part) {
        const std::string& declared = part.declared ? *part.declared : part.content;
        Sizes s;
        s.size = part.declaredSize ? *part.declaredSize : declared.size();
        s.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                                 reinterpret_cast<const Bytef*>(declared.data()),
                                                 static_cast<uInt>(declared.size())));
        s.data = part.stored ? part.content : deflated(part.content);
        return s;
    }
    static std::string deflated(const std::string& content) {
        z_stream z{};
        if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        z.avail_in = static_cast<uInt>(content.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    static void put(std::string& out, std::uint64_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
    std::string out_;
    std::vector<std::pair<HandPart, std::uint64_t>> records_;
};

// One archive and what must come of it: the report, or (report "") the values of `same`.
struct ArchiveShape {
    const char* name;
    std::function<std::string()> bytes;
    std::string report;
    std::function<std::string()> same;
    // Why the row cannot run as it is under Wine; null: it can.
    const char* notUnderWine = nullptr;
};

void PrintTo(const ArchiveShape& row, std::ostream* os) {
    *os << row.name;
}

std::string damagedReport(const std::string& detail) {
    return "Книга цен Price повреждена: " + detail + ".";
}

// `parts` with the content of part `name` changed from `from` to `to`.
Parts changed(Parts parts, const std::string& name, const std::string& from,
              const std::string& to) {
    for (auto& [part, content] : parts) {
        if (part != name) continue;
        const std::size_t at = content.find(from);
        if (at == std::string::npos) throw std::runtime_error(from + " not in " + name);
        content.replace(at, from.size(), to);
    }
    return parts;
}

const std::string kPriceSheet = "xl/worksheets/sheet2.xml"; // the sample's active sheet

std::vector<ArchiveShape> archiveShapes() {
    const auto sample = [] { return realParts("sample"); };
    const auto ods = [] { return realParts("ods_kinds.ods"); };
    const auto zipOf = [](std::function<Parts()> parts) {
        return [parts] { return zipBytes(parts()); };
    };
    // The sample with a second copy of its price sheet, B3 1500 made 15000, under `name`.
    const auto secondSheet = [sample](std::string name) {
        return [=] {
            Parts parts = sample();
            for (const auto& [part, content] :
                 changed(sample(), kPriceSheet, "<v>1500</v>", "<v>15000</v>"))
                if (part == kPriceSheet) parts.emplace_back(name, content);
            return HandZip::of(parts, false);
        };
    };
    const auto sheetOf = [](const Parts& parts) {
        for (const auto& [name, content] : parts)
            if (name == kPriceSheet) return content;
        throw std::runtime_error("no price sheet");
    };
    const std::string sizeWithoutExtra = "у части " + kPriceSheet + " нет размеров в поле zip64";
    // The hidden directory lists a second copy of the price sheet, B3 1500 made 15000.
    const auto hiddenDirectory = [=] {
        HandZip zip;
        std::vector<std::pair<HandPart, std::uint64_t>> hidden;
        for (const auto& [name, content] : sample()) {
            const HandPart part = handPart(name, content);
            const std::uint64_t at = zip.add(part);
            if (name != kPriceSheet) hidden.emplace_back(part, at);
        }
        const HandPart copy = handPart(
            kPriceSheet, sheetOf(changed(sample(), kPriceSheet, "<v>1500</v>", "<v>15000</v>")));
        hidden.emplace_back(copy, zip.write(copy));
        return zip.finishWithHiddenDirectory(hidden);
    };
    return {
        {"sample copied by hand", [=] { return HandZip::of(sample(), false); }, "", zipOf(sample)},
        {"price sheet twice",
         secondSheet(kPriceSheet),
         damagedReport("часть " + kPriceSheet + " записана в архиве дважды"),
         {}},
        {"price sheet twice, the second in capitals",
         secondSheet("XL/WORKSHEETS/SHEET2.XML"),
         damagedReport("части " + kPriceSheet +
                       " и XL/WORKSHEETS/SHEET2.XML названы одинаково (регистр букв в именах "
                       "частей не различается)"),
         {}},
        {"ods content twice",
         [=] {
             Parts parts = ods();
             for (const auto& [part, content] : changed(
                      ods(), "content.xml", R"(office:value="1500")", R"(office:value="15000")"))
                 if (part == "content.xml") parts.emplace_back(part, content);
             return HandZip::of(parts, false);
         },
         damagedReport("часть content.xml записана в архиве дважды"),
         {}},
        {"a directory record pointing at the price sheet's local header",
         [=] {
             HandZip zip;
             std::uint64_t sheetAt = 0;
             for (const auto& [name, content] : sample()) {
                 const std::uint64_t at = zip.add(handPart(name, content));
                 if (name == kPriceSheet) sheetAt = at;
             }
             zip.point(handPart("xl/worksheets/sheet9.xml", sheetOf(sample())), sheetAt);
             return zip.finish(false);
         },
         damagedReport("в заголовке части xl/worksheets/sheet9.xml записано другое имя: " +
                       kPriceSheet),
         {}},
        {"the price sheet inside another part's data",
         [=] {
             HandZip zip;
             const HandPart sheet = handPart(kPriceSheet, sheetOf(sample()));
             for (const auto& [name, content] : sample())
                 if (name != kPriceSheet) zip.add(handPart(name, content));
             const std::string image = "xl/media/image1.png";
             const std::uint64_t at = zip.add(handPart(image, HandZip::local(sheet), true));
             zip.point(sheet, at + 30 + image.size());
             return zip.finish(false);
         },
         damagedReport("части xl/media/image1.png и " + kPriceSheet +
                       " занимают одни и те же байты архива"),
         {}},
        {"the price sheet's local header naming another part",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content);
                 if (name == kPriceSheet) part.localName = "xl/worksheets/sheet1.xml";
                 zip.add(part);
             }
             return zip.finish(false);
         },
         damagedReport("в заголовке части " + kPriceSheet +
                       " записано другое имя: xl/worksheets/sheet1.xml"),
         {}},
        // Size and CRC describe the sheet up to its end tag; the data goes on with a
        // second price table that a reader going by the stored length would take.
        {"stored price sheet longer than its declared size, the CRC of the shorter",
         [=] {
             const std::string sheet = sheetOf(sample());
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content);
                 if (name == kPriceSheet) {
                     part = handPart(name, sheet + "<!-- B3 15000 -->", true);
                     part.declared = sheet;
                 }
                 zip.add(part);
             }
             return zip.finish(false);
         },
         damagedReport("часть " + kPriceSheet + " распаковывается в " +
                       std::to_string(sheetOf(sample()).size() + 17) + " байт, а объявлено " +
                       std::to_string(sheetOf(sample()).size())),
         {}},
        {"a second directory that only a search from the end of the file finds",
         hiddenDirectory,
         damagedReport("архив не читается (оглавление архива испорчено или файл обрезан)"),
         {}},
        {"a directory read one record longer through the zip64 locator",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample())
                 zip.add(handPart(name, content));
             const HandPart extra = handPart("xl/extra.xml", "<extra/>");
             return zip.finishWithOneMoreForTheLocator(extra, zip.write(extra));
         },
         damagedReport("архив не читается (оглавление архива испорчено или файл обрезан)"),
         {}},
        {"sample as zip64", [=] { return HandZip::of(sample(), true); }, "", zipOf(sample)},
        {"sample as zip64, price sheet stored",
         [=] { return HandZip::of(sample(), true, {kPriceSheet}); }, "", zipOf(sample)},
        {"ods as zip64", [=] { return HandZip::of(ods(), true, {"mimetype"}); }, "", zipOf(ods)},
        {"zip64 stored price sheet, B3 changed after its CRC",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content, false, true);
                 if (name == kPriceSheet) {
                     part = handPart(
                         name,
                         sheetOf(changed(sample(), kPriceSheet, "<v>1500</v>", "<v>1501</v>")),
                         true, true);
                     part.declared = content;
                 }
                 zip.add(part);
             }
             return zip.finish(true);
         },
         crcReport(kPriceSheet),
         {}},
        {"zip64 price sheet declaring 100 bytes less than it inflates to",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content, false, true);
                 if (name == kPriceSheet) part.declaredSize = content.size() - 100;
                 zip.add(part);
             }
             return zip.finish(true);
         },
         damagedReport("часть " + kPriceSheet + " распаковывается больше чем в объявленные " +
                       std::to_string(sheetOf(sample()).size() - 100) + " байт"),
         {},
         "on Windows minizip reads a zip64 part itself and stops at its declared size, so a part "
         "that inflates to more is refused by its CRC rather than by its size: refused all the "
         "same"},
        {"zip64 price sheet declaring 100 bytes more than it inflates to",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content, false, true);
                 if (name == kPriceSheet) part.declaredSize = content.size() + 100;
                 zip.add(part);
             }
             return zip.finish(true);
         },
         damagedReport("часть " + kPriceSheet + " распаковывается в " +
                       std::to_string(sheetOf(sample()).size()) + " байт, а объявлено " +
                       std::to_string(sheetOf(sample()).size() + 100)),
         {}},
        {"zip64 workbook part declaring 3 GB",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content, false, true);
                 if (name == "xl/workbook.xml") part.declaredSize = 3ull << 30;
                 zip.add(part);
             }
             return zip.finish(true);
         },
         "Книга цен Price отклонена: часть xl/workbook.xml распаковывается в 3072 МБ, больше "
         "допустимых 16 МБ.",
         {}},
        {"zip64 placeholders without the extra field",
         [=] {
             HandZip zip;
             for (const auto& [name, content] : sample()) {
                 HandPart part = handPart(name, content, false, true);
                 part.extraLeftOut = name == kPriceSheet;
                 zip.add(part);
             }
             return zip.finish(true);
         },
         damagedReport(sizeWithoutExtra),
         {}},
    };
}

class OneReading : public ::testing::TestWithParam<ArchiveShape> {};

// Where the zip library, `unzip -t` and a spreadsheet program could each take other bytes
// for a part, the workbook is refused; a sound archive, zip64 included, reads as usual.
TEST_P(OneReading, TheArchiveIsReadOneWayOrRefused) {
    const ArchiveShape& row = GetParam();
    if (underWine() && row.notUnderWine) GTEST_SKIP() << row.notUnderWine;
    const std::string bytes = row.bytes();
    if (!row.report.empty()) {
        EXPECT_EQ(refusal(bytes), row.report);
        return;
    }
    const PriceCellValues expected = readPriceCellsFromMemory(row.same(), "Price");
    const PriceCellValues cells = readPriceCellsFromMemory(bytes, "Price");
    for (std::size_t i = 0; i < priceCellCount; ++i)
        EXPECT_TRUE(sameCell(cells[i], expected[i])) << priceCells()[i].address;
}

INSTANTIATE_TEST_SUITE_P(Shapes, OneReading, ::testing::ValuesIn(archiveShapes()), RowName());

// ---- what a workbook may inflate to ---------------------------------------------------

// Every part read is inflated to its end, so what the parts of one workbook declare is
// bounded together, before any of it is inflated: one part past the bound, and a second
// part that takes an honest first one past it.
TEST(WorkbookInflateBound, APartTakingTheWorkbookPastTheBoundIsRefusedUpFront) {
    std::mt19937 random(7);
    // A stored sheet of 1 MB declaring 385 MB: within the ratio, beyond the bound.
    Parts parts = xlsx(kM2Row + "<!--" + noise(random, 1u << 20) + "-->");
    HandZip declared;
    for (const auto& [name, content] : parts) {
        HandPart part = handPart(name, content, name == "xl/worksheets/sheet1.xml");
        if (part.stored) part.declaredSize = 385ull << 20;
        declared.add(part);
    }
    EXPECT_EQ(refusal(declared.finish(false)),
              "Книга цен Price отклонена: часть xl/worksheets/sheet1.xml распаковывается в 385 МБ, "
              "больше допустимых 384 МБ на всю книгу.");

    // A sheet of 200 MB read whole (M2 names shared string 0), then 190 MB of strings.
    const auto filler = [&](std::uint64_t megabytes) {
        return [&random, left = megabytes << 20](std::string& piece) mutable {
            while (left > 0 && piece.size() < (1u << 20)) {
                const std::string comment =
                    "<!--" + noise(random, 8) + "-->" + std::string(2000, ' ');
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, comment.size()));
                piece.append(comment, 0, n);
                left -= n;
            }
            return left > 0;
        };
    };
    StreamedZip zip;
    for (const auto& [name, content] : xlsx(R"(<row r="2"><c r="M2" t="s"><v>0</v></c></row>)")) {
        if (name != "xl/worksheets/sheet1.xml") {
            zip.add(name, [&](std::string& piece) { return piece = content, false; });
            continue;
        }
        const std::size_t end = content.find("</worksheet>");
        int stage = 0;
        auto tail = filler(200);
        zip.add(name, [&](std::string& piece) {
            if (stage == 0) return piece = content.substr(0, end) + "<!--", ++stage, true;
            if (stage == 1 && tail(piece)) return true;
            return stage = 2, piece += "-->" + content.substr(end), false;
        });
    }
    {
        int stage = 0;
        auto tail = filler(190);
        zip.add("xl/sharedStrings.xml", [&](std::string& piece) {
            if (stage == 0)
                return piece = "<sst xmlns=\"" + kMain + "\"><si><t>30</t></si><!--", ++stage, true;
            if (stage == 1 && tail(piece)) return true;
            return stage = 2, piece += "--></sst>", false;
        });
    }
    // 200 MB and 190 MB, each with a few bytes more, counted in whole megabytes rounded up.
    EXPECT_EQ(refusal(zip.finish()),
              "Книга цен Price отклонена: часть xl/sharedStrings.xml распаковывается в 191 МБ, а "
              "с уже прочитанными частями — в 391 МБ, больше допустимых 384 МБ на всю книгу.");
}

} // namespace
