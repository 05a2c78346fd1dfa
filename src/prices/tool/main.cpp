// kliche-prices: shows what the calculator reads from a price workbook, cell by cell,
// and where the reading stops. It uses the calculator's own reader and the same
// decimal separator as the window, so its output is what the window would get.
//
//   kliche-prices [--json] [FILE]
//   kliche-prices --version
//
// FILE defaults to the Price workbook of the current directory; a directory means the
// Price workbook in it. Exit status: 0 all cells read, 1 the reading stopped at a
// cell, 2 the workbook could not be used at all, 64 wrong arguments, 74 standard output
// could not be written.

#include "convert/command_line.h"
#include "convert/convert.h"
#include "convert/json_text.h"
#include "convert/path_text.h"
#include "convert/standard_output.h"
#include "convert/user_locale.h"
#include "prices/price_loader.h"
#include "prices/tool/exit_status.h"
#include "prices/workbook_formats.h"
#include <kliche_config.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace kliche;

// The exit status once standard output is flushed. What did not reach it (a full disk,
// `> /dev/full`, a pipe whose reader has gone) is no report: the run fails with a status
// of its own, whatever it had read.
int flushed(int status) {
    const std::string lost = flushStandardOutput();
    if (lost.empty()) return status;
    std::cerr << "kliche-prices: стандартный вывод не записать: " << lost << "\n";
    return kPricesOutputLost;
}

int usage() {
    std::cerr << "Использование: kliche-prices [--json] [ФАЙЛ]\n";
    return kPricesUsage;
}

} // namespace

int main(int argc, char** argv) {
    useUtf8Console();
    bool json = false;
    std::optional<std::string> fileArg;
    for (const std::string& arg : commandLine(argc, argv).arguments) {
        if (arg == "--json") {
            json = true;
        } else if (arg == "--version") {
            std::cout << "kliche-prices " << kliche::version << "\n";
            return flushed(0);
        } else if (arg == "-h" || arg == "--help") {
            std::cout
                << "Использование: kliche-prices [--json] [ФАЙЛ]\n"
                   "Показывает ячейки книги цен в порядке чтения и где чтение остановилось.\n"
                   "ФАЙЛ по умолчанию — книга Price в текущей папке\n"
                   "(или "
                << listedFallbackNames()
                << ");\n"
                   "папка означает книгу Price в ней. Код выхода: 0 — прочитано всё, 1 — чтение\n"
                   "остановилось на ячейке, 2 — книгу не удалось прочитать, 74 — не удалось\n"
                   "записать стандартный вывод.\n"
                   "--version печатает версию программы.\n";
            return flushed(0);
        } else if (!fileArg && !arg.starts_with('-')) {
            fileArg = arg;
        } else {
            std::cerr << "kliche-prices: неизвестный аргумент " << arg << "\n";
            return usage();
        }
    }

    const char16_t separator = userDecimalSeparator();

    PriceList prices;
    const PriceLoad load = loadPriceWorkbook(
        fileArg ? pathFromUtf8(*fileArg) : std::filesystem::path("."), prices, separator);
    const std::string shownFile = workbookDisplayName(load.file);
    const bool workbookRead = load.workbookRead;
    const std::size_t read = load.cellsRead;
    const std::string& error = load.error;

    const auto& map = priceCells();
    if (json) {
        std::cout << "{\n  \"file\": " << jsonString(shownFile)
                  << ",\n  \"complete\": " << (read == priceCellCount ? "true" : "false")
                  << ",\n  \"cells\": [";
        for (std::size_t i = 0; i < priceCellCount; ++i) {
            const PriceCell& c = map[i];
            std::cout << (i ? ",\n    " : "\n    ") << "{\"index\": " << i + 1
                      << ", \"address\": " << jsonString(c.address)
                      << ", \"field\": " << jsonString(c.field) << ", \"kind\": \""
                      << (c.kind == PriceCellKind::Text ? "text" : "number")
                      << "\", \"read\": " << (i < read ? "true" : "false") << ", \"value\": ";
            if (i >= read)
                std::cout << "null";
            else if (const auto field = priceField(prices, i);
                     std::holds_alternative<std::u16string>(field))
                std::cout << jsonString(toUtf8(std::get<std::u16string>(field)));
            else
                std::cout << jsonNumber(std::get<long double>(field));
            std::cout << "}";
        }
        std::cout << "\n  ],\n  \"error\": ";
        if (error.empty()) {
            std::cout << "null";
        } else {
            std::cout << "{\"cell\": "
                      << (workbookRead ? jsonString(map[read].address) : std::string("null"))
                      << ", \"field\": "
                      << (workbookRead ? jsonString(map[read].field) : std::string("null"))
                      << ", \"message\": " << jsonString(error) << "}";
        }
        std::cout << ",\n  \"warning\": "
                  << (load.warning.empty() ? std::string("null") : jsonString(load.warning))
                  << "\n}\n";
    } else {
        std::cout << "Книга цен: " << shownFile << "\n";
        if (workbookRead) {
            for (std::size_t i = 0; i < read; ++i) {
                const PriceCell& c = map[i];
                const auto field = priceField(prices, i);
                std::string value;
                if (std::holds_alternative<std::u16string>(field)) {
                    value += '"';
                    value += toUtf8(std::get<std::u16string>(field));
                    value += '"';
                } else {
                    value = toUtf8(floatToText(std::get<long double>(field), separator));
                }
                std::printf("%2zu  %-4s %-15s %s\n", i + 1, std::string(c.address).c_str(),
                            std::string(c.field).c_str(), value.c_str());
            }
        }
        if (!error.empty()) {
            if (workbookRead)
                std::cout << "Чтение остановилось на ячейке " << map[read].address << " ("
                          << map[read].field << ", №" << read + 1 << " из " << priceCellCount
                          << "): " << error << "\n";
            else
                std::cout << "Книгу цен прочитать не удалось: " << error << "\n";
        } else {
            std::cout << "Прочитаны все ячейки (" << priceCellCount << ").\n";
            if (!load.warning.empty()) std::cout << "Внимание: " << load.warning << "\n";
        }
    }
    if (!workbookRead) return flushed(kPricesUnusable);
    return flushed(read == priceCellCount ? kPricesComplete : kPricesStopped);
}
