#pragma once
// One run of the calculator: the application's windows as the handlers reach them
// (the current instance of each window class), the two counts that the count
// dialogs keep, and what the start-up needs from outside. Handlers reach each other
// only through this object, so a test can run several independent sessions.

#include "prices/price_list.h"
#include "widgets/application.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kliche {

class TForm1;
class TForm2;
class TForm3;
class TForm5;
struct PricedOrder;

// Puts the customer's quote of the shown price on paper or into a PDF file. The program
// sets them (Qt's printing); a session without them offers copying only.
using QuoteOutput = std::function<void(const PricedOrder& quote)>;

// Reads the price workbook into the price list, field by field in reading order;
// the callback runs right after the four size texts. Throws at the first failure.
using PriceLoader =
    std::function<void(PriceList& prices, const std::function<void()>& sizeTextsRead)>;

// Hands prices already in memory to the window in the order a workbook read fills
// them: the four size texts, the callback, then everything else.
inline PriceLoader pricesInMemory(PriceList prices) {
    return
        [prices = std::move(prices)](PriceList& out, const std::function<void()>& sizeTextsRead) {
            out.SS = prices.SS;
            out.SSS = prices.SSS;
            out.zz = prices.zz;
            out.zzz = prices.zzz;
            sizeTextsRead();
            out = prices;
        };
}

// The price workbook behind the order window's own menu: which file the readings use
// and how to point them at another. The program fills it in; a window without it
// offers only what needs no file ("Перечитать книгу цен", "О программе").
struct WorkbookAccess {
    // The workbook file the last reading read, or looked for and did not find.
    std::function<std::filesystem::path()> current;
    // The readings from now on read `file`.
    std::function<void(const std::filesystem::path& file)> choose;
    // Reads `file` (none: what the readings read now) into `prices` as a reading would,
    // without making it the workbook in use; throws the report when it does not give the
    // whole price list (requireWholePriceList()). Without it, a workbook is taken unseen.
    std::function<void(const std::optional<std::filesystem::path>& file, PriceList& prices)>
        tryRead;
    // What the file dialog offers: "*.xlsx", "*.ods", ...
    std::vector<std::u16string> patterns;
};

struct Session {
    explicit Session(ui::Application& application) : app(application) {}

    ui::Application& app;
    // The user's decimal separator: used for workbook texts and for the result.
    char16_t decimalSeparator = u',';
    // The user's digit-group separator, for the amounts of a quote; 0: none.
    char16_t groupSeparator = 0;
    PriceLoader priceLoader;
    QuoteOutput printQuote;     // "Печать…"
    QuoteOutput saveQuoteAsPdf; // "Сохранить в PDF…"
    std::optional<WorkbookAccess> workbook;
    // What "О программе" says of the program: "Kliche 1.4.0" and its licence.
    std::u16string programVersion;
    std::u16string licence;

    TForm1* Form1 = nullptr; // the main window, from the moment its object exists
    TForm2* Form2 = nullptr; // the counter-matrix dialog opened last
    TForm3* Form3 = nullptr; // the hole dialog opened last
    TForm5* Form5 = nullptr; // the error dialog opened last

    std::uint16_t Kol_KM = 0; // counter-matrices typed in their dialog
    std::uint8_t Kol_Otv = 0; // holes typed in their dialog
};

} // namespace kliche
