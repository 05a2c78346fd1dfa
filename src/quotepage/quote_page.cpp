#include "quotepage/quote_page.h"

#include "convert/convert.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace kliche::quotepage {

namespace {

QString qs(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr double kMarginMm = 20;
constexpr double kTextWidthMm = 210 - 2 * kMarginMm;
// The drawing of the plate fits a square of this side, and is never drawn larger than life.
constexpr double kDrawingMm = 50;

QFont font(double points, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Lays the page out from top to bottom in millimetres.
class PageWriter {
public:
    PageWriter(QPainter& painter, double dotsPerInch)
        : painter_(painter), perMm_(dotsPerInch / 25.4) {}

    double px(double mm) const { return mm * perMm_; }

    // A paragraph across the text width, wrapped at its words when it is longer.
    void paragraph(const QString& text, const QFont& f, double spaceAfterMm = 1.2) {
        painter_.setFont(f);
        const QRectF area(px(kMarginMm), px(y_), px(kTextWidthMm), px(297 - y_));
        QRectF used;
        painter_.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
        y_ += used.height() / perMm_ + spaceAfterMm;
    }

    // A charge: its name on the left, its amount against the right margin.
    void charge(const QString& name, const QString& amount, const QFont& f) {
        painter_.setFont(f);
        const double amountWidthMm = 45;
        const QRectF nameArea(px(kMarginMm), px(y_), px(kTextWidthMm - amountWidthMm - 3),
                              px(297 - y_));
        const QRectF amountArea(px(kMarginMm + kTextWidthMm - amountWidthMm), px(y_),
                                px(amountWidthMm), px(297 - y_));
        QRectF usedName, usedAmount;
        painter_.drawText(nameArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name,
                          &usedName);
        painter_.drawText(amountArea, Qt::AlignRight | Qt::AlignTop, amount, &usedAmount);
        y_ += std::max(usedName.height(), usedAmount.height()) / perMm_ + 1.2;
    }

    void rule() {
        painter_.save();
        painter_.setPen(QPen(Qt::black, px(0.3)));
        painter_.drawLine(QPointF(px(kMarginMm), px(y_)), QPointF(px(210 - kMarginMm), px(y_)));
        painter_.restore();
        y_ += 2;
    }

    void space(double mm) { y_ += mm; }

    // The plate with its margin (the outer outline, the margin shaded) and the image area
    // inside it (dashed), to scale.
    void plateDrawing(double widthCm, double heightCm, double marginCm) {
        if (!(widthCm > 0) || !(heightCm > 0)) return;
        const double scale =
            std::min({1.0, kDrawingMm / (widthCm * 10), kDrawingMm / (heightCm * 10)});
        const double w = widthCm * 10 * scale, h = heightCm * 10 * scale;
        const double m = std::clamp(marginCm * 10 * scale, 0.0, std::min(w, h) / 2);
        const QRectF plate(px(kMarginMm), px(y_ + 1), px(w), px(h));
        painter_.save();
        painter_.setPen(QPen(Qt::black, px(0.3)));
        painter_.setBrush(QColor(0xD8, 0xD8, 0xD8));
        painter_.drawRect(plate);
        const QRectF image = plate.adjusted(px(m), px(m), -px(m), -px(m));
        painter_.setBrush(Qt::white);
        QPen dashed(Qt::black, px(0.25));
        dashed.setStyle(Qt::DashLine);
        painter_.setPen(dashed);
        painter_.drawRect(image);
        painter_.restore();
        y_ += h + 4;
    }

private:
    QPainter& painter_;
    double perMm_;
    double y_ = kMarginMm;
};

} // namespace

void paintQuotePage(QPainter& painter, double dotsPerInch, const PricedOrder& q) {
    const CustomerQuote c = customerQuote(q);
    PageWriter page(painter, dotsPerInch);
    const QFont body = font(11);
    page.paragraph(qs(c.title), font(18, true), 2);
    page.paragraph(qs(c.dateLine), body, 5);
    for (const std::u16string& line : c.options)
        page.paragraph(qs(line), body);
    page.paragraph(qs(c.sizeLine), body);
    page.plateDrawing(static_cast<double>(q.result.plateWidth),
                      static_cast<double>(q.result.plateHeight), static_cast<double>(q.prices.TP));
    for (const std::u16string& line : c.counts)
        page.paragraph(qs(line), body);
    page.space(5);
    for (const QuoteItem& item : c.items)
        page.charge(qs(item.name + u":"), qs(item.money), body);
    page.rule();
    const QFont total = font(12, true);
    const std::u16string totalName = u"Итого:";
    page.charge(qs(totalName), qs(c.totalLine.substr(totalName.size() + 1)), total);
}

QString writeQuotePdf(const PricedOrder& q, const QString& path) {
    // QPdfWriter reports no failure to open its file: the file is tried first.
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return QStringLiteral(u"файл ") + path + QStringLiteral(u" не записать: ") +
                   probe.errorString();
    }
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(600);
    writer.setTitle(QStringLiteral(u"Расчет стоимости клише"));
    writer.setCreator(QStringLiteral("Kliche"));
    QPainter painter;
    if (!painter.begin(&writer))
        return QStringLiteral(u"файл ") + path + QStringLiteral(u" не записать");
    paintQuotePage(painter, writer.resolution(), q);
    if (!painter.end()) return QStringLiteral(u"файл ") + path + QStringLiteral(u" не записать");
    return {};
}

QString defaultPdfName(const PricedOrder& q) {
    return QStringLiteral(u"Расчет клише ") + qs(q.date) + QStringLiteral(".pdf");
}

} // namespace kliche::quotepage
