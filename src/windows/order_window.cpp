// Unit Kalk_2, class TForm1: the order window.
// Creating and starting the order window.

#include "windows/order_window.h"

#include "convert/convert.h"

#include <exception>

namespace kliche {

TForm1::TForm1(ui::Application& app, Session& s) : ui::Form(app, "Form1"), session(s) {
    session.Form1 = this;
    createDesign();
    bindHandlers();
    offerWorkbookMenu();
    // A failure in the creation handler is reported and creation goes on.
    app.dispatch([this] { FormCreate(); });
}

TForm1::TForm1(ui::Application& app, Session& s, DesignOnly) : ui::Form(app, "Form1"), session(s) {
    createDesign();
}

void TForm1::FormCreate() {
    setColor(11383481);
    Label8->setColor(ui::colors::clWhite);
    priceReadFailure.reset();
    if (session.priceLoader) {
        try {
            session.priceLoader(prices, [this] {
                Label5->setCaption(u"Максимальный размер для гравировки - " + prices.SS + u"x" +
                                   prices.SSS + u" см");
                Label6->setCaption(u"Максимальный размер для травления - " + prices.zz + u"x" +
                                   prices.zzz + u" см");
            });
        } catch (const std::exception& e) {
            // Reported as before, by whoever runs the handler; remembered for the quote.
            priceReadFailure = fromUtf8(e.what());
            throw;
        }
    }
    II = 0;
}

TForm1& startUp(Session& session) {
    auto& form = session.app.createForm<TForm1>(session);
    // The dialogs are created when they are opened; nothing refers to hidden instances.
    form.show();
    return form;
}

} // namespace kliche
