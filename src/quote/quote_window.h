#pragma once
// The order window as kliche-quote works it: opened without a screen on the prices read,
// a user who answers its dialogs, and an order entered one click and key at a time.

#include "cost/quote.h"
#include "quote/quote_options.h"
#include "widgets/application.h"
#include "windows/order_window.h"
#include "windows/session.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kliche::quotetool {

// What the window reads its prices with, and the user's separators.
struct Reading {
    char16_t decimalSeparator = u'.';
    char16_t groupSeparator = 0;
    PriceLoader loader;
};

// The user's separators, and the workbook named by --prices read as the window reads it.
Reading userReading(const std::optional<std::string>& prices);

// The user at the window: answers each dialog as it opens, notes every message.
class QuoteHost : public ui::Host {
public:
    void runModal(ui::Form& form) override;
    void messageBox(const std::u16string& text, const std::u16string&, ui::MessageIcon) override {
        messages.push_back(text);
    }
    std::u16string clipboardText() override { return clipboard; }
    void setClipboardText(const std::u16string& text) override { clipboard = text; }

    // The next count dialog gets these digits, then a click on "ОК".
    void answerCount(int count);

    std::deque<std::function<void(ui::Form&)>> answers;
    std::vector<std::u16string> messages;
    std::optional<std::u16string> rejection; // the error dialog's message
    std::string unexpected;                  // a dialog nobody expected
    std::u16string clipboard;
};

// A freshly opened order window, started up on the prices `reading` gives: whatever the
// start-up reported is in `host.messages`.
class QuoteWindow {
public:
    explicit QuoteWindow(const Reading& reading);
    QuoteWindow(const QuoteWindow&) = delete;
    QuoteWindow& operator=(const QuoteWindow&) = delete;

    QuoteHost host;
    ui::Application app{u"Kliche", host};
    Session session{app};
    TForm1& form;
};

// One order through a freshly opened window, as a user at the counter would enter it.
PricedOrder priceOrder(const Options& o, const Reading& reading);

} // namespace kliche::quotetool
