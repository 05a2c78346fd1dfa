// Writes the structure-aware seeds of the fuzz target into a folder: small compound
// documents with a readable workbook stream and directories of the shapes that matter to
// the reader (a balanced tree, a chain of siblings, nested storages, a protected package,
// 4,096-byte sectors). With --chain N FILE it writes one document whose N empty streams are
// chained as right siblings, for timing the reader on a long chain by hand.
//   make_ole2_seeds src/prices/fuzz/corpus
//   make_ole2_seeds --chain 33000 /tmp/chain.xls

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
    if (argc != 2) {
        std::cerr << "usage: make_ole2_seeds FOLDER | --chain N FILE\n";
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
    writeFile(dir / "ole2_encrypted_package.xls",
              writeOle2Streams({{"EncryptionInfo", std::string(200, 'i')},
                                {"EncryptedPackage", std::string(600, 'p')}})
                  .bytes);
    return 0;
}
