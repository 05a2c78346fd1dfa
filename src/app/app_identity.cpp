#include "app/app_identity.h"

#include "kliche_config.h"

#include <QApplication>
#include <QString>

namespace kliche::app {

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/kliche-%1.png").arg(size), QSize(size, size));
    return icon;
}

void setApplicationIdentity() {
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopId));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version));
}

} // namespace kliche::app
