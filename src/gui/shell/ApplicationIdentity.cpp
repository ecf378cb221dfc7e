#include "gui/shell/ApplicationIdentity.h"

#include "core/update/ProductInfo.h"

#include <QApplication>
#include <QString>

namespace tessaly {

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(QLatin1String(DesktopId)), QSize(size, size));
    return icon;
}

void SetUpApplicationIdentity()
{
    // The application name is also the class part of the X11 WM_CLASS that
    // the desktop entry's StartupWMClass names; the desktop file name is the
    // Wayland app id.
    QApplication::setApplicationName(QString::fromUtf8(ProductName));
    QApplication::setApplicationVersion(QString::fromUtf8(ProductVersion));
    QGuiApplication::setDesktopFileName(QLatin1String(DesktopId));
    QApplication::setWindowIcon(ApplicationIcon());
}

} // namespace tessaly
