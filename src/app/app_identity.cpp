#include "app/app_identity.h"

#include "kliche_config.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QString>

#include <optional>

namespace kliche::app {

namespace {

constexpr int kIconSizes[] = {48, 128, 256};

// The icon as Qt's own engine holds it, every size decoded from its PNG.
QIcon decodedIcon() {
    QIcon icon;
    for (const int size : kIconSizes)
        icon.addFile(QStringLiteral(":/icons/kliche-%1.png").arg(size), QSize(size, size));
    return icon;
}

// QIcon::addFile decodes each PNG as it is added, which was a seventh of start-up, while
// most desktops never ask the window for its icon's pixels (Wayland takes the icon from
// the desktop entry, the offscreen platform draws none). This engine answers what needs
// no pixels (the sizes there are, that the icon is not null) itself and decodes the
// images with Qt's own engine the first time pixels are asked for: the X11 window icon,
// a message box, the Windows task bar. What it gives is what Qt's engine gives.
class BuiltInIconEngine final : public QIconEngine {
public:
    BuiltInIconEngine() = default;
    BuiltInIconEngine(const BuiltInIconEngine& other) : QIconEngine(other), icon_(other.icon_) {}
    BuiltInIconEngine& operator=(const BuiltInIconEngine&) = delete;

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // At a device pixel ratio of 1 the icon asks its engine for exactly this size.
        return decoded().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Qt's engine gives a pixmap of its actual size for the size asked for.
        return pixmap(size, mode, state).size();
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        if (icon_) return icon_->availableSizes(mode, state);
        // The images were added for the normal mode and the off state only.
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int size : kIconSizes)
                sizes.append(QSize(size, size));
        return sizes;
    }

    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("kliche-built-in"); }
    QIconEngine* clone() const override { return new BuiltInIconEngine(*this); }

private:
    const QIcon& decoded() {
        if (!icon_) icon_ = decodedIcon();
        return *icon_;
    }

    std::optional<QIcon> icon_;
};

} // namespace

QIcon applicationIcon() {
    return QIcon(new BuiltInIconEngine);
}

void setApplicationIdentity() {
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version));
}

} // namespace kliche::app
