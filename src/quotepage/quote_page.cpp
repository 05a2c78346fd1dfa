#include "quotepage/quote_page.h"

#include "convert/convert.h"
#include "convert/system_errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>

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

namespace {

// The message of a page that could not be written: the file and why, in one sentence.
QString cannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral(u"файл %1 не записать: %2").arg(path, reason);
}

// The system's reason for a failed open or write, in Russian. Qt reports the system's
// error as its text (in English, or in the language of a loaded translation); the number
// is found again from that text, the way Qt makes it.
QString systemReason(const QString& errorText) {
    for (int number = 1; number < 256; ++number)
        if (qt_error_string(number) == errorText) {
            const std::string reason = systemErrorReason(number);
            if (!reason.empty()) return QString::fromStdString(reason);
        }
    return {};
}

// What keeps a page from being written at `target`, seen before anything is written: only
// a regular file is replaced, and only in a folder that exists. Empty when nothing is seen.
QString obstacle(const QFileInfo& target) {
    if (target.exists()) {
        if (target.isDir()) return QStringLiteral(u"на этом месте папка");
        if (!target.isFile())
            return QStringLiteral(u"это не обычный файл, а канал, устройство или сокет");
        return {};
    }
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists()) return QStringLiteral(u"нет папки %1").arg(folder.filePath());
    if (!folder.isDir()) return QStringLiteral(u"%1 не папка").arg(folder.filePath());
    return {};
}

QString openFailure(const QFileInfo& target, const QSaveFile& file) {
    const QString reason = systemReason(file.errorString());
    if (!reason.isEmpty()) return reason;
    if (target.exists() && !target.isWritable())
        return QStringLiteral(u"нет прав на запись в этот файл");
    if (!QFileInfo(target.absolutePath()).isWritable())
        return QStringLiteral(u"нет прав на запись в папку %1").arg(target.absolutePath());
    return QStringLiteral(u"система не открыла его для записи");
}

QString writeFailure(const QFileInfo& target, const QSaveFile& file, qint64 size) {
    const QString reason = systemReason(file.errorString());
    if (!reason.isEmpty()) return reason;
    const QStorageInfo disk(target.absolutePath());
    if (disk.isValid() && disk.bytesAvailable() < size)
        return QStringLiteral(u"на диске не хватило места");
    return QStringLiteral(u"система не дала записать его до конца");
}

} // namespace

QString writeQuotePdf(const PricedOrder& q, const QString& path) {
    if (path.isEmpty()) return QStringLiteral(u"PDF не записать: не задано имя файла");
    const QFileInfo target(path);
    if (const QString why = obstacle(target); !why.isEmpty()) return cannotWrite(path, why);

    // The page is made in memory, then written whole: into a new file beside the target,
    // every write and the closing checked, and put in the target's place only when all of
    // it is there. A failure leaves no part of a page, and an old file as it was.
    QByteArray page;
    {
        QBuffer buffer(&page);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(600);
        writer.setTitle(QStringLiteral(u"Расчет стоимости клише"));
        writer.setCreator(QStringLiteral("Kliche"));
        QPainter painter;
        if (!painter.begin(&writer))
            return cannotWrite(path, QStringLiteral(u"страница не рисуется"));
        paintQuotePage(painter, writer.resolution(), q);
        if (!painter.end()) return cannotWrite(path, QStringLiteral(u"страница не рисуется"));
    }
    // Unbuffered, and flushed before the commit: Qt 6.4's QSaveFile::commit() reports
    // success when only the flush of its buffer failed, leaving a cut or empty file (seen
    // on a full disk).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotWrite(path, openFailure(target, file));
    if (file.write(page) != page.size() || !file.flush() || file.error() != QFileDevice::NoError ||
        !file.commit())
        return cannotWrite(path, writeFailure(target, file, page.size()));
    return {};
}

QString defaultPdfName(const PricedOrder& q) {
    return QStringLiteral(u"Расчет клише ") + qs(q.date) + QStringLiteral(".pdf");
}

QString quoteFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt names the home folder itself when the desktop names no documents folder.
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString defaultPdfPath(const PricedOrder& q) {
    return QDir(quoteFolder()).filePath(defaultPdfName(q));
}

QString asSentence(const QString& message) {
    if (message.isEmpty()) return message;
    QString sentence = message;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(u'.')) sentence += u'.';
    return sentence;
}

} // namespace kliche::quotepage
