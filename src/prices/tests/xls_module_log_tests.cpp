// The .xls module's libgsf, and the process's log: what libgsf notes about a damaged
// compound document stays out of it. Built where the module is (not on Windows).

#include "prices/price_loader.h"
#include "prices/tests/damaged_xls.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kliche;
using namespace kliche::testfiles;
using namespace kliche::testfiles::xlsdamage;

// What libgsf notes about a damaged compound document stays out of the process's log,
// while anything else logged through GLib, which the program shares with Qt, reaches the
// handlers it reached before any workbook was read.
struct LogRecord {
    std::string domain, message;
};

void recordLog(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer records) {
    static_cast<std::vector<LogRecord>*>(records)->push_back(
        {domain ? domain : "", message ? message : ""});
}

TEST(HostileXls, LibgsfNotesAreDroppedAndOtherLogMessagesStillReachTheirHandler) {
    std::vector<LogRecord> records;
    const GLogFunc previous = g_log_set_default_handler(recordLog, &records);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"sectors past the end", xlsDamaged([](CompoundDocument& d) {
             const std::uint32_t start = get32(d.bytes, d.workbookEntry() + 0x74);
             put32(d.bytes, d.fatEntry(start), 0x7FFFFFF0);
         })},
        {"mini-stream cutoff of 4 GB", xlsWithHugeMiniStreamCutoff()},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        EXPECT_THROW(readPriceCellsFromMemory(bytes, "Price"), PriceError);
    }
    for (const LogRecord& r : records)
        ADD_FAILURE() << "logged while reading: [" << r.domain << "] " << r.message;
    records.clear();
    g_warning("a warning of the program itself");
    g_log("GLib-GObject", G_LOG_LEVEL_WARNING, "a warning of GObject");
    g_log_set_default_handler(previous, nullptr);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].domain, "");
    EXPECT_EQ(records[0].message, "a warning of the program itself");
    EXPECT_EQ(records[1].domain, "GLib-GObject");
}

} // namespace
