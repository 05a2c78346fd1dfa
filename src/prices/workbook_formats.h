#pragma once
// The workbook formats the reader takes and the names tried for the Price workbook of a
// folder. Every text that lists them (the programs' help, the message for a file that is
// no workbook, the folder's not-found message) is made from these two lists, and the
// manual pages and the README are held to them by a test, so a new format is added here
// once and shows everywhere.

#include <array>
#include <string>
#include <string_view>

namespace kliche {

enum class WorkbookFamily { Excel, OpenDocument };

struct WorkbookFormat {
    std::string_view extension; // with its dot
    WorkbookFamily family;
};

// In the order their fallback names are tried: a format added later comes last, so that
// a folder that holds several workbooks keeps reading the one it read before.
inline constexpr std::array<WorkbookFormat, 4> kWorkbookFormats{{
    {".xlsx", WorkbookFamily::Excel},
    {".xlsm", WorkbookFamily::Excel},
    {".ods", WorkbookFamily::OpenDocument},
    {".xls", WorkbookFamily::Excel},
}};

// The workbook a folder stands for; without an extension it is looked for first.
inline constexpr std::string_view kPriceWorkbookName = "Price";

// The names tried in a folder after "Price", in order: "Price.xlsx", "Price.xlsm", ...
std::array<std::string, kWorkbookFormats.size()> priceFallbackNames();

// "Price.xlsx, Price.xlsm, Price.ods, Price.xls"
std::string listedFallbackNames();

// ".xlsx, .xlsm, .ods, .xls"
std::string listedExtensions();

// The end of the message for a file that is neither kind of workbook:
// "не является книгой Excel (.xlsx, .xlsm, .xls) или OpenDocument (.ods)."
std::string notAWorkbookText();

} // namespace kliche
