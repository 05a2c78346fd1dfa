// libFuzzer entry: any bytes as a price workbook. The reader must either give the 42
// values or throw PriceError, never crash, hang or run out of its memory bounds.

#include <price_loader.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto cells = kliche::readPriceCellsFromMemory(
            std::string_view(reinterpret_cast<const char*>(data), size), "Price");
        kliche::PriceList prices;
        for (std::size_t i = 0; i < cells.size(); ++i)
            kliche::storePriceCell(i, cells[i], prices, u',');
    } catch (const kliche::PriceError&) {
    }
    return 0;
}
