// Unit Kalk_2, class TForm1: the quote of the shown price.
// The window's own design is unchanged: the build-up is the result label's hint, and the
// label's context menu copies the customer's quote (as Ctrl+C does) or the shop's detailed
// one, prints the customer's quote or saves it as PDF.

#include "windows/order_window.h"

#include "convert/convert.h"
#include "convert/local_time.h"

#include <cstdio>
#include <ctime>

namespace kliche {

// The caption a box is listed under in the quote: its group box's, or for the material
// and method boxes, which stand on the window itself, the heading over them.
const std::u16string& TForm1::optionGroupCaption(const ui::CheckBox& box) const {
    if (box.parent()) return box.parent()->caption();
    const bool material = &box == &optionBox(kBrass) || &box == &optionBox(kMagnesium);
    return material ? Label1->caption() : Label2->caption();
}

void TForm1::showQuote(const CostOrder& order, const CostResult& result) {
    PricedOrder q;
    for (int i = 0; i < componentCount(); ++i) {
        const ui::Control& c = component(i);
        if (c.kind() != ui::Control::Kind::CheckBox) continue;
        const auto& box = static_cast<const ui::CheckBox&>(c);
        if (box.checked()) q.ticked.push_back({optionGroupCaption(box), box.caption()});
    }
    q.widthText = Edit1->text();
    q.heightText = Edit2->text();
    q.order = order;
    q.result = result;
    q.prices = prices;
    q.total = Label8->caption();
    q.decimalSeparator = session.decimalSeparator;
    q.groupSeparator = session.groupSeparator;
    q.date = todayText();
    Label8->setHint(buildUpText(q));
    Label8->popupMenu = {{u"Копировать расчет", [this] { CopyQuote(); }},
                         {u"Копировать расчет с выкладками", [this] { CopyDetailedQuote(); }}};
    if (session.printQuote)
        Label8->popupMenu.push_back({u"Печать…", [this] {
                                         if (quote && customerQuoteAllowed())
                                             session.printQuote(*quote);
                                     }});
    if (session.saveQuoteAsPdf)
        Label8->popupMenu.push_back({u"Сохранить в PDF…", [this] {
                                         if (quote && customerQuoteAllowed())
                                             session.saveQuoteAsPdf(*quote);
                                     }});
    quote = std::move(q);
}

void TForm1::clearQuote() {
    quote.reset();
    Label8->setHint({});
    Label8->popupMenu.clear();
}

// A customer must never get a price made from prices that were not read: the window
// still shows it, as start-up promises, but it does not leave the shop as a quote.
bool TForm1::customerQuoteAllowed() {
    if (!priceReadFailure) return true;
    application().host().messageBox(
        u"Расчет для заказчика не составлен: книга цен прочитана не полностью, и цена может "
        u"быть неверной.\n\n" +
            *priceReadFailure +
            u"\n\nИсправьте книгу и выберите «Перечитать книгу цен» в меню окна (правая кнопка "
            u"мыши).",
        application().title(), ui::MessageIcon::Error);
    return false;
}

void TForm1::CopyQuote() {
    if (quote && customerQuoteAllowed())
        application().host().setClipboardText(customerQuoteText(*quote));
}

// The shop's own copy may be made from an incomplete reading, but says so first.
void TForm1::CopyDetailedQuote() {
    if (!quote) return;
    std::u16string text;
    if (priceReadFailure)
        text = u"Внимание: книга цен прочитана не полностью, расчет может быть неверным. " +
               *priceReadFailure + u"\n\n";
    application().host().setClipboardText(text + detailedQuoteText(*quote));
}

std::u16string todayText() {
    const std::tm local = localTime(std::time(nullptr));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return fromUtf8(buf);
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
