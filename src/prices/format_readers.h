#pragma once
// The format-specific parts of the workbook reader. Each fills the values of the 42
// price cells from the active sheet of one archive, and that sheet's name, and throws
// PriceError on anything unusable; what they share lives in zip_archive, xml_stream and
// cell_values.

#include "prices/price_loader.h"
#include "prices/zip_archive.h"

namespace kliche::workbook {

void readXlsx(ZipArchive& archive, PriceCellValues& cells, std::u16string& sheetName);
void readOds(ZipArchive& archive, PriceCellValues& cells, std::u16string& sheetName);

} // namespace kliche::workbook
