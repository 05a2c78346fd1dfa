// Unit Kalk_2, class TForm1: the quote of the shown price.
// The window's own design is unchanged: the build-up is the result label's hint, and
// the quote is copied from the label's context menu or with Ctrl+C.

#include "order_window.h"

namespace kliche {

void TForm1::showQuote(const CostOrder& order, const CostResult& result) {
    PricedOrder q;
    for (int i = 0; i < componentCount(); ++i) {
        const ui::Control& c = component(i);
        if (c.kind() == ui::Control::Kind::CheckBox &&
            static_cast<const ui::CheckBox&>(c).checked())
            q.ticked.push_back({c.name(), c.caption()});
    }
    q.widthText = Edit1->text();
    q.heightText = Edit2->text();
    q.order = order;
    q.result = result;
    q.prices = prices;
    q.total = Label8->caption();
    q.decimalSeparator = session.decimalSeparator;
    q.date = todayText();
    Label8->setHint(buildUpText(q));
    Label8->popupMenu = {{u"Копировать расчет", [this] { CopyQuote(); }}};
    quote = std::move(q);
}

void TForm1::clearQuote() {
    quote.reset();
    Label8->setHint({});
    Label8->popupMenu.clear();
}

void TForm1::CopyQuote() {
    if (quote) application().host().setClipboardText(quoteText(*quote));
}

// Ctrl+C types character 3. A size field with the focus never gets here: it copies
// its own selection.
void TForm1::FormKeyPress(char16_t& key) {
    if (key == 0x03 && quote) {
        CopyQuote();
        key = 0;
    }
}

} // namespace kliche
