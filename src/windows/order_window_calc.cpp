// Unit Kalk_2, class TForm1: the size checks and the price.
// "Рассчитать": the size checks, then the price of the plate and the lock-out of
// the remaining options.

#include "cost/cost.h"
#include "windows/error_dialog.h"
#include "windows/order_window.h"
#include "windows/size_text.h"

namespace kliche {

namespace {

const std::u16string kZeroSize = u"Ноль - не размер клише!!!";
// Two lines: a line feed, then a carriage return and ten blanks before the second.
const std::u16string kTooLarge = u"Превышен максимальный\n\r          размер клише!!!";

} // namespace

void TForm1::Button1Click() {
    // Both texts are read again here; a failed conversion goes to the error report.
    Vis = strToFloat(Edit2->text(), kSizeSeparator);
    Shir = strToFloat(Edit1->text(), kSizeSeparator);

    if (Shir == 0 || Vis == 0) {
        openErrorDialog(session, kZeroSize);
        if (Vis == 0) {
            Button1->setEnabled(false);
            offerSizeAgain(*Edit2);
        }
        if (Shir != 0) return;
        II = 1;
        if (Vis == 0) II = 0;
        Button1->setEnabled(false);
        offerSizeAgain(*Edit1);
        return;
    }

    // Each order is checked against the largest plate of its own method; the limits
    // are workbook texts, converted anew at every comparison.
    const bool etching = CheckBox4->checked();
    const std::u16string& F = etching ? prices.zz : prices.SS;
    const std::u16string& G = etching ? prices.zzz : prices.SSS;
    const char16_t sep = session.decimalSeparator;
    const bool tooLarge = Vis > strToFloat(G, sep) || Shir > strToFloat(G, sep) ||
                          (Shir > strToFloat(F, sep) && Vis > strToFloat(F, sep));
    if (tooLarge) {
        openErrorDialog(session, kTooLarge);
        Button1->setEnabled(false);
        clearSizeField(*Edit2); // its enabled state is left as it was
        offerSizeAgain(*Edit1);
        return;
    }
    CalculatePrice();
}

CostOrder TForm1::costOrder() const {
    CostOrder order;
    order.brass = optionBox(kBrass).checked();
    order.magnesium = optionBox(kMagnesium).checked();
    order.engraving = optionBox(kEngraving).checked();
    order.etching = optionBox(kEtching).checked();
    order.congreve = optionBox(kCongreve).checked();
    order.thickness7 = optionBox(k7mm).checked();
    order.thickness4 = optionBox(k4mm).checked();
    order.thickness3 = optionBox(k3mm).checked();
    order.thickness2 = optionBox(k2mm).checked();
    order.file = optionBox(kFile).checked();
    order.bevelCutting = optionBox(kBevelCutting).checked();
    order.milling = optionBox(kMilling).checked();
    order.holes = optionBox(kHoles).checked();
    order.deep = optionBox(kDeep).checked();
    order.urgentWeekdays = optionBox(kUrgentWeekdays).checked();
    order.urgentDaysOff = optionBox(kUrgentDaysOff).checked();
    order.thickness6_35 = optionBox(k6_35mm).checked();
    order.thickness5 = optionBox(k5mm).checked();
    order.thickness1_75 = optionBox(k1_75mm).checked();
    order.thickness1 = optionBox(k1mm).checked();
    order.Shir = Shir;
    order.Vis = Vis;
    order.Kol_KM = session.Kol_KM;
    order.Kol_Otv = session.Kol_Otv;
    return order;
}

void TForm1::CalculatePrice() {
    const CostOrder order = costOrder();
    const CostResult result = calculateCost(order, prices, Tariff{Zena, Zena_min});
    Zena = result.tariff.Zena;
    Zena_min = result.tariff.Zena_min;
    Zena_pl = result.Zena_pl;
    if (result.FVivod) FVivod = *result.FVivod;
    session.Kol_KM = result.Kol_KM;
    session.Kol_Otv = result.Kol_Otv;

    Label7->setVisible(true);
    Label8->setVisible(true);
    // Lock every option box still enabled from the thickness group on: the walk starts
    // with the first control inside the size group, so the material, method and plate
    // type boxes, created before that group, are left as they are.
    for (int i = componentIndex(*GroupBox2) + 1; i < componentCount(); ++i) {
        ui::Control& c = component(i);
        if (c.kind() == ui::Control::Kind::CheckBox && c.enabled()) c.setEnabled(false);
    }
    Label8->setCaption(resultText(Zena_pl, session.decimalSeparator));
    showQuote(order, result); // the price item by item, and its copy
    Button1->setEnabled(false);
}

} // namespace kliche
