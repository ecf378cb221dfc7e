#include "core/toolkit/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

// The permissions a new file gets (0666 less the umask). The umask is read,
// not set and set back: that would race with other threads creating files.
mode_t NewFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(0666 & ~mask);
        }
    }
    return 0644;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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

bool ReplaceFileWith(const QString& path,
                     const std::function<bool(const QString& temporaryPath, QString* error)>& write, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A link is followed: the file it points to is replaced, as QSaveFile does.
    QString target = path;
    if (const QFileInfo link(path); link.isSymLink())
        target = link.symLinkTarget();
    const QFileInfo info(target);
    if (info.isDir())
        return fail(QStringLiteral("it is a folder"));

    // Created (empty, owner only) in the target's folder, so the rename stays
    // on one file system; removed on every way out but the rename.
    QTemporaryFile temporary(QDir(info.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    temporary.setAutoRemove(false);
    if (!temporary.open())
        return fail(temporary.errorString());
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    struct Remover {
        QString path;
        bool keep = false;
        ~Remover()
        {
            if (!keep)
                QFile::remove(path);
        }
    } remover{temporaryPath, false};

    const QByteArray name = QFile::encodeName(temporaryPath);
    struct stat old {};
    const mode_t mode =
        ::stat(QFile::encodeName(target).constData(), &old) == 0 ? mode_t(old.st_mode & 07777) : NewFileMode();
    if (!write(temporaryPath, error))
        return false;
    if (::chmod(name.constData(), mode) != 0)
        return fail(SystemError(errno));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(SystemError(errno));
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        return fail(SystemError(syncError));
    if (::rename(name.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(SystemError(errno));
    remover.keep = true;
    SyncFolderOf(target);
    return true;
}

} // namespace tessaly
