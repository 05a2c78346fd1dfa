// Writes the structure-aware seeds of the fuzz target into a folder: small compound
// documents with a readable workbook stream and directories of the shapes that matter to
// the reader (a balanced tree, a chain of siblings, nested storages, a protected package,
// 4,096-byte sectors) and streams of the shapes that matter to the stream reader (in the
// mini stream, in a chain of regular sectors of either size, two streams of one name).
// With --chain N FILE it writes one document whose N empty streams are chained as right
// siblings, for timing the reader on a long chain by hand; with --long KB FILE one whose
// workbook stream is KB kilobytes long, for timing a large workbook or, from 7,400 KB on,
// reaching past the FAT sectors the header lists into the DIFAT (too long for a committed
// seed or the fuzzer's usual input size: for a long campaign).
//   make_ole2_seeds src/prices/fuzz/corpus
//   make_ole2_seeds --chain 33000 /tmp/chain.xls
//   make_ole2_seeds --long 7400 build/fuzz/price_fuzz_corpus/ole2_difat.xls

#include "testing/ole2_writer.h"
#include "testing/test_files.h"

#include <iostream>
#include <string>

using namespace kliche::testfiles;

namespace {

std::vector<std::pair<std::string, std::string>> workbookAnd(std::size_t n) {
    std::vector<std::pair<std::string, std::string>> streams{{"Workbook", biff8WorkbookStream(30)}};
    for (std::size_t i = 0; i < n; ++i)
        streams.push_back({"s" + std::to_string(i), ""});
    return streams;
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 4 && first == "--chain") {
        writeFile(argv[3],
                  writeOle2Streams(workbookAnd(std::stoul(argv[2])), Ole2Siblings::Chain).bytes);
        return 0;
    }
    if (argc == 4 && first == "--long") {
        const std::size_t kilobytes = std::stoul(argv[2]);
        writeFile(argv[3],
                  writeOle2Streams({{"Workbook", biff8WorkbookStream(30, u"", kilobytes)}}).bytes);
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: make_ole2_seeds FOLDER | --chain N FILE | --long KB FILE\n";
        return 2;
    }
    const std::filesystem::path dir = first;
    writeFile(dir / "ole2_balanced.xls", writeOle2Streams(workbookAnd(6)).bytes);
    writeFile(dir / "ole2_chain_40.xls",
              writeOle2Streams(workbookAnd(40), Ole2Siblings::Chain).bytes);
    writeFile(dir / "ole2_chain_200.xls",
              writeOle2Streams(workbookAnd(200), Ole2Siblings::Chain).bytes);
    writeFile(dir / "ole2_nested_20.xls",
              writeOle2NestedStorages(20, biff8WorkbookStream(30)).bytes);
    writeFile(dir / "ole2_version4.xls",
              writeOle2Streams(workbookAnd(2), Ole2Siblings::Balanced, 12).bytes);
    // The workbook stream in a chain of regular sectors, 512 and 4,096 bytes long; in the
    // mini stream beside a stream of its own name in other capitals.
    writeFile(dir / "ole2_long_workbook.xls",
              writeOle2Streams({{"Workbook", biff8WorkbookStream(30, u"", 20)}, {"s0", ""}}).bytes);
    writeFile(dir / "ole2_long_workbook_version4.xls",
              writeOle2Streams({{"Workbook", biff8WorkbookStream(30, u"", 20)}, {"s0", ""}},
                               Ole2Siblings::Balanced, 12)
                  .bytes);
    writeFile(dir / "ole2_mini_workbook_twice.xls",
              writeOle2Streams({{"Workbook", biff8WorkbookStream(0, u"Цена")},
                                {"WORKBOOK", biff8WorkbookStream(30)}})
                  .bytes);
    writeFile(dir / "ole2_encrypted_package.xls",
              writeOle2Streams({{"EncryptionInfo", std::string(200, 'i')},
                                {"EncryptedPackage", std::string(600, 'p')}})
                  .bytes);
    return 0;
}
