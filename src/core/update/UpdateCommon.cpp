/*
 * Turns version texts into floats with a chosen locale and reserves uniquely named temporary
 * files, for both the update check and the Updater.
 */
#include "core/update/UpdateCommon.h"

#include <QDir>
#include <QTemporaryFile>

namespace tessaly {

float VersionToFloat(const QString& text, const QLocale& locale)
{
    QLocale reading = locale;
    reading.setNumberOptions(reading.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // With ok false the value is ignored and 0 is returned, so "abc" and an empty text both read
    // as 0.
    const float value = reading.toFloat(text, &ok);
    return ok ? value : 0.0f;
}

QString MakeTempFileName(const QString& extension)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/TMPXXXXXX") + extension);
    if (!file.open())
        return QString();
    // Auto-removal is turned off so that close() keeps the file; from here on the caller must
    // remove it.
    file.setAutoRemove(false);
    const QString path = file.fileName();
    file.close();
    return path;
}

} // namespace tessaly
