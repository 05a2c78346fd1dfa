// kliche-quote: the price of one order from the command line, as the window shows it.
// See quote_tool.h and `kliche-quote --help`.

#include "convert/command_line.h"
#include "quote/quote_tool.h"

#include <iostream>

int main(int argc, char** argv) {
    kliche::useUtf8Console();
    // A batch reads and writes many lines: the C streams are not used beside these, and
    // reading the next order need not flush the answers so far.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const int status = kliche::runQuoteTool(kliche::commandLine(argc, argv).arguments, std::cin,
                                            std::cout, std::cerr);
    std::cout.flush();
    return status;
}
