/*
 * Builds the texts and names from kWorkbookFormats by walking it in order, so its row order is the
 * order of every result.
 */
#include "prices/workbook_formats.h"

namespace kliche {

namespace {

std::string joined(WorkbookFamily family) {
    std::string text;
    for (const WorkbookFormat& format : kWorkbookFormats) {
        if (format.family != family) continue;
        // Tests the text, not the position, since rows may be skipped: OpenDocument passes two
        // Excel rows and still starts with ".ods", without a comma.
        if (!text.empty()) text += ", ";
        text += format.extension;
    }
    return text;
}

} // namespace

std::array<std::string, kWorkbookFormats.size()> priceFallbackNames() {
    std::array<std::string, kWorkbookFormats.size()> names;
    for (std::size_t i = 0; i < kWorkbookFormats.size(); ++i)
        names[i] = std::string(kPriceWorkbookName) + std::string(kWorkbookFormats[i].extension);
    return names;
}

std::string listedFallbackNames() {
    std::string text;
    // The loop keeps the returned temporary array alive until it ends.
    for (const std::string& name : priceFallbackNames())
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string listedExtensions() {
    std::string text;
    // The extension becomes a std::string because a literal cannot be added to a string_view.
    for (const WorkbookFormat& format : kWorkbookFormats)
        text += (text.empty() ? "" : ", ") + std::string(format.extension);
    return text;
}

std::string notAWorkbookText() {
    return "не является книгой Excel (" + joined(WorkbookFamily::Excel) + ") или OpenDocument (" +
           joined(WorkbookFamily::OpenDocument) + ").";
}

} // namespace kliche
