// libFuzzer entry: any bytes as a price workbook. The reader must either give the 42
// values or report why not, never crash, hang or run out of its memory bounds.

#include "prices/price_loader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kliche::PriceList prices;
    kliche::loadPriceWorkbookFromMemory(std::string_view(reinterpret_cast<const char*>(data), size),
                                        "Price", prices, u',');
    return 0;
}
