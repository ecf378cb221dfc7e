#include "core/toolkit/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tessaly {

namespace {

// Qt reports a short write without an error of its own; the system's reason
// is then in errno.
QString WriteFailure(const QFileDevice& file)
{
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
}

// The rename lives in the folder: sync it too, or a crash soon after could
// bring the old file back although the new one was synced.
void SyncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : file_(path) {}

AtomicFile::~AtomicFile()
{
    if (file_.isOpen())
        file_.cancelWriting();
}

bool AtomicFile::Fail(const QString& reason, QString* error)
{
    if (error)
        *error = reason;
    if (file_.isOpen())
        file_.cancelWriting();
    return false;
}

bool AtomicFile::Open(QString* error, std::optional<QFileDevice::Permissions> permissions)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(file_.errorString(), error);
    if (permissions && !file_.setPermissions(*permissions))
        return Fail(file_.errorString(), error);
    return true;
}

bool AtomicFile::Write(std::string_view bytes, QString* error)
{
    if (!file_.isOpen())
        return Fail(QStringLiteral("the file is not open"), error);
    errno = 0;
    if (file_.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        return Fail(WriteFailure(file_), error);
    return true;
}

bool AtomicFile::Commit(QString* error)
{
    if (!file_.isOpen())
        return Fail(QStringLiteral("the file is not open"), error);
    // QSaveFile syncs before the rename too, but ignores a failure there.
    if (::fsync(file_.handle()) != 0)
        return Fail(QString::fromLocal8Bit(std::strerror(errno)), error);
    if (!file_.commit()) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    SyncFolderOf(file_.fileName());
    return true;
}

bool SaveFileAtomically(const QString& path, std::string_view content, QString* error,
                        std::optional<QFileDevice::Permissions> permissions)
{
    AtomicFile file(path);
    return file.Open(error, permissions) && file.Write(content, error) && file.Commit(error);
}

} // namespace tessaly
