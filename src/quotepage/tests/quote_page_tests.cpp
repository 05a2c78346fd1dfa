// The quote page as it comes out: the plate drawn to scale inside its margin, and nothing
// of the page outside the paper's margins, whatever the order holds.

#include "quotepage/quote_page.h"
#include "quotepage/quote_print.h"

#include "convert/convert.h"
#include "cost/cost.h"
#include "testing/pdf_text.h"
#include "testing/test_files.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kliche {
namespace {

constexpr double kDotsPerMm = 10; // 254 dots to the inch

// The page painted into an image.
QImage paintedPage(const PricedOrder& q) {
    QImage page(static_cast<int>(210 * kDotsPerMm), static_cast<int>(297 * kDotsPerMm),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing, false);
    quotepage::paintQuotePage(painter, kDotsPerMm * 25.4, q);
    painter.end();
    return page;
}

PricedOrder brassPlate(long double width, long double height, long double margin) {
    PricedOrder q;
    q.prices.TP = margin;
    q.prices.Zena_L = 20;
    q.order = {.brass = true, .engraving = true, .thickness7 = true, .Shir = width, .Vis = height};
    q.ticked = {{u"Материал клише", u"Латунь"}, {u"Метод изготовления", u"Гравировка"}};
    q.widthText = u"10,0";
    q.heightText = u"15,0";
    q.result = calculateCost(q.order, q.prices, {});
    q.total = resultText(q.result.Zena_pl, u',');
    q.date = u"16.12.2026";
    return q;
}

TEST(QuotePage, PlateIsDrawnToScaleInsideItsMargin) {
    const struct {
        const char* name;
        long double width, height, margin;
    } rows[] = {
        {"small plate at life size", 3, 2, 0.5},
        {"tall plate scaled down", 10, 15, 0.5},
        {"wide plate scaled down", 60, 20, 1},
        {"square plate of exactly the drawing's side", 4, 4, 0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PricedOrder q = brassPlate(row.width, row.height, row.margin);
        const QImage page = paintedPage(q);
        // The margin's shade, in runs of a millimetre or more (a smoothed letter's edge
        // may have the same shade, but never for so long): their extent is the plate's.
        const QRgb shade = qRgb(0xD8, 0xD8, 0xD8);
        const int run = static_cast<int>(kDotsPerMm);
        int left = page.width(), right = -1, top = page.height(), bottom = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width();) {
                int end = x;
                while (end < page.width() && page.pixel(end, y) == shade)
                    ++end;
                if (end - x >= run) {
                    left = std::min(left, x), right = std::max(right, end - 1);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
                x = end > x ? end : x + 1;
            }
        ASSERT_GE(right, left) << "no margin drawn";
        const double plateW = static_cast<double>(q.result.plateWidth) * 10; // mm
        const double plateH = static_cast<double>(q.result.plateHeight) * 10;
        // Never larger than life; the longer side at most 50 mm.
        const double scale = std::min({1.0, 50 / plateW, 50 / plateH});
        const double drawnW = (right - left + 1) / kDotsPerMm;
        const double drawnH = (bottom - top + 1) / kDotsPerMm;
        // The outline's pen covers a fraction of a millimetre on each side.
        EXPECT_NEAR(drawnW, plateW * scale, 0.5);
        EXPECT_NEAR(drawnH, plateH * scale, 0.5);
        EXPECT_LE(std::max(drawnW, drawnH), 50.5);
        // The margin band on the left of the middle row is the margin to the same scale.
        const int middle = (top + bottom) / 2;
        int band = 0;
        while (left + band <= right && page.pixel(left + band, middle) == shade)
            ++band;
        EXPECT_NEAR(band / kDotsPerMm, static_cast<double>(row.margin) * 10 * scale, 0.5);
        // Left-aligned with the text.
        EXPECT_NEAR(left / kDotsPerMm, 20, 0.5);
    }
}

// Every option, long captions and counts: all of it within the paper's margins.
TEST(QuotePage, AFullOrderStaysWithinTheMargins) {
    PricedOrder q = brassPlate(10, 15, 0.5);
    q.order = {.magnesium = true,
               .etching = true,
               .congreve = true,
               .thickness4 = true,
               .file = true,
               .bevelCutting = true,
               .milling = true,
               .holes = true,
               .deep = true,
               .urgentWeekdays = true,
               .Shir = 10,
               .Vis = 15,
               .Kol_KM = 99,
               .Kol_Otv = 99};
    q.prices.Zena_M4_2 = 123456.78L;
    q.prices.Zena_KM = 1, q.prices.Zena_File_A4 = 150, q.prices.Zena_Faski = 5;
    q.prices.Zena_Frezer = 4, q.prices.Zena_Otv = 20, q.prices.Zena_ot_1_5 = 0.3L;
    q.prices.Zena_Sr_budni = 0.5L;
    q.result = calculateCost(q.order, q.prices, {});
    q.total = resultText(q.result.Zena_pl, u',');
    q.groupSeparator = u'\u202F';
    const std::u16string works = u"Сопутствующие работы";
    const std::u16string services = u"Сопутствующие услуги";
    q.ticked = {{u"Материал клише", u"Магний"},
                {u"Метод изготовления", u"Травление"},
                {u"Тип клише", u"Конгрев"},
                {u"Толщина пластины", u"4 мм"},
                {u"Исходное изображение", u"Файл"},
                {works, u"Резка фасок"},
                {works, u"Фрезерование полок по периметру"},
                {works, u"Сверление отверстий"},
                {services, u"Глубина травления (гравировки) 1,5 - 4 мм"},
                {services, u"Срочный заказ менее чем за одну рабочую смену в будние дни"}};
    const QImage page = paintedPage(q);
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixel(x, y) == qRgb(255, 255, 255)) continue;
            ++inked;
            const double xMm = x / kDotsPerMm, yMm = y / kDotsPerMm;
            if (xMm < 19.5 || xMm > 190.5 || yMm < 19.5 || yMm > 277.5) {
                ADD_FAILURE() << "ink at " << xMm << " × " << yMm << " mm";
                return;
            }
        }
    EXPECT_GT(inked, 0);
}

// What the printer gets is the page that is saved: printed into a PDF file here.
TEST(QuotePage, PrintedAndSavedPagesHoldTheCustomersQuote) {
    PricedOrder q = brassPlate(10, 15, 0.5);
    q.groupSeparator = u'\u202F';
    q.prices.Zena_L = 123.45L; // 11 × 16 = 176 cm² of it
    q.result = calculateCost(q.order, q.prices, {});
    q.total = resultText(q.result.Zena_pl, u',');
    const testfiles::TempDir dir;

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir.path() / "printed.pdf").string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    EXPECT_EQ(quotepage::printQuoteOn(printer, q), QString());
    const QString saved = QString::fromStdString((dir.path() / "saved.pdf").string());
    EXPECT_EQ(quotepage::writeQuotePdf(q, saved), QString());

    const std::string customer = toUtf8(customerQuoteText(q));
    ASSERT_NE(customer.find("Итого: 21\u202F727,20 руб."), std::string::npos) << customer;
    testfiles::expectPdfReads(dir.path() / "printed.pdf", customer);
    testfiles::expectPdfReads(dir.path() / "saved.pdf", customer);
    EXPECT_NE(quotepage::writeQuotePdf(
                  q, QString::fromStdString((dir.path() / "no folder" / "x.pdf").string())),
              QString());
}

} // namespace
} // namespace kliche

int main(int argc, char** argv) {
    // The page needs fonts, not a display: the platform kliche-quote's module paints on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", KLICHE_QUOTE_PDF_PLATFORM);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
