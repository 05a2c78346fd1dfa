// Kliche: prices a printing plate from the shop's price workbook (program.h).

#include "app/program.h"

int main(int argc, char** argv) {
    return kliche::app::runProgram(argc, argv);
}
