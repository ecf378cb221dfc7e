#include "core/toolkit/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace tessaly {

std::string UserDataFolder()
{
    const QString named = QString::fromLocal8Bit(qgetenv("TESSALY_DATA_DIR"));
    if (!named.isEmpty())
        return QDir::cleanPath(named).toStdString();
    // The window's application name is "Tessaly" and it sets no
    // organisation: its AppDataLocation is this folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tessaly"))
        .toStdString();
}

} // namespace tessaly
