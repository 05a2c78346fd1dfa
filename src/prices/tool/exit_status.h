#pragma once
// The exit statuses of kliche-prices, named once for the tool and for the test that holds
// its manual pages to them.

namespace kliche {

inline constexpr int kPricesComplete = 0;    // every cell was read
inline constexpr int kPricesStopped = 1;     // the reading stopped at a cell
inline constexpr int kPricesUnusable = 2;    // the workbook could not be used at all
inline constexpr int kPricesUsage = 64;      // wrong arguments
inline constexpr int kPricesOutputLost = 74; // standard output could not be written

} // namespace kliche
