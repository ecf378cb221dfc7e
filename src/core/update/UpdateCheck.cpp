/*
 * Runs one update check. It downloads the server's description to a temporary file and reads the
 * Version of its APPLICATION section. It then compares that with the built-in version and reports,
 * points to the package manager, or offers to start the Updater. Every download, message, start
 * and close goes through UpdateCheckHost; startDetached and programFilesReplaceable fall back to
 * built-in code when empty. msg is used without a check, so it must be set whenever a message can
 * be shown.
 */
#include "core/update/UpdateCheck.h"

#include "core/update/IniFile.h"
#include "core/update/ProductInfo.h"
#include "core/update/UpdateCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

#include <unistd.h>

namespace tessaly {

namespace {

// Removes the description as soon as it has been read, and the empty name
// reservation when the download failed before writing to it.
class TempFileGuard {
public:
    explicit TempFileGuard(QString path) : path_(std::move(path)) {}
    // Runs whether or not the download wrote the file; removing a name that no longer exists just
    // has no effect.
    ~TempFileGuard() { QFile::remove(path_); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    QString path_;
};

// Reads the offered version text; false, with the reason for the user, when
// the description could not be had.
bool FetchOfferedVersion(UpdateCheckHost& host, QString& versionText, QString& failure)
{
    // The file is created here, so the name is reserved before the download writes into it.
    const QString temp = MakeTempFileName(QStringLiteral(".inf"));
    if (temp.isEmpty()) {
        failure = QStringLiteral("cannot create a temporary file in ") + QDir::toNativeSeparators(QDir::tempPath());
        return false;
    }
    // Made before the callback check so the reserved file also goes on that early return.
    TempFileGuard guard(temp);
    if (!host.downloadFile) {
        failure = QStringLiteral("no download available");
        return false;
    }
    const std::string url = UpdateBaseUrl() + MainAppUpdateFile;
    if (!host.downloadFile(url, temp.toStdString(), failure)) {
        // The callback may fail without a reason; the user still gets one.
        if (failure.isEmpty())
            failure = QStringLiteral("the update description could not be downloaded");
        return false;
    }
    QString readError;
    // A download that reported success but left no file gives the "cannot be read" failure with no
    // reason appended, since readError stays empty.
    const std::optional<IniFile> ini = QFileInfo::exists(temp) ? IniFile::TryLoad(temp, &readError) : std::nullopt;
    if (!ini) {
        failure = QStringLiteral("the update description cannot be read");
        if (!readError.isEmpty())
            failure += QStringLiteral(" (") + readError + u')';
        return false;
    }
    // A missing key reads as empty, which VersionToFloat turns into 0, so no update is offered.
    versionText = ini->ReadString(QStringLiteral("APPLICATION"), QStringLiteral("Version"));
    return true;
}

void HandOff(UpdateCheckHost& host)
{
    const QString updater = QString::fromStdString(host.programDir) + u'/' + QLatin1String(UpdaterFileName);
    if (!QFileInfo(updater).isFile()) {
        host.msg->Show(QStringLiteral("The updater module is missing. Please reinstall again the current version!"),
                       IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    const QString question = QStringLiteral("To update your software the application will close to") +
                             QStringLiteral("\n\r") + QStringLiteral("replace some files. Do you want to update now?");
    // Any answer other than OK, including closing the box, leaves the program running.
    if (host.msg->Show(question, IMessageBox::Information, IMessageBox::OkCancel) != IMessageBox::AnswerOk)
        return;
    // In the order the Updater's ParseCommandLine reads them: base URL, installed version, then
    // kind "A", which selects the application update there.
    const QStringList args{QString::fromStdString(UpdateBaseUrl()), QString::fromLatin1(ProductVersion),
                           QStringLiteral("A")};
    // The program closes only when the Updater is on its way; otherwise the
    // user would be left with neither.
    QString startError;
    bool started = false;
    if (host.startDetached) {
        // The injected starter gives only a bool, so startError stays empty on this path and the
        // message shows no reason.
        started = host.startDetached(updater, args);
    } else {
        QProcess process;
        process.setProgram(updater);
        process.setArguments(args);
        started = process.startDetached();
        startError = process.errorString();
    }
    if (!started) {
        QString text = QStringLiteral("The updater module could not be started: ") + QDir::toNativeSeparators(updater);
        if (!startError.isEmpty())
            text += QStringLiteral(" (") + startError + u')';
        host.msg->Show(text, IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    // With no close callback the Updater still runs while the main window stays open.
    if (host.closeMainWindow)
        host.closeMainWindow();
}

} // namespace

// dpkg-query --search exits with code 0 when an installed package lists the path, and that is the
// only result taken as owned.
bool OwnedByPackage(const QString& path)
{
    QProcess query;
    query.start(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), path});
    // Without dpkg there is no package manager to defer to.
    if (!query.waitForStarted(5000))
        return false;
    query.waitForFinished(10000);
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

bool ProgramFilesReplaceable(const std::string& programDir,
                             const std::function<bool(const QString& path)>& ownedByPackage)
{
    // access() tests write permission of the real user; an empty or unwritable folder means the
    // user is sent to the package manager.
    if (programDir.empty() || ::access(programDir.c_str(), W_OK) != 0)
        return false;
    // absoluteFilePath gives dpkg-query a full path even when programDir is relative.
    const QString updater =
        QFileInfo(QString::fromStdString(programDir) + u'/' + QLatin1String(UpdaterFileName)).absoluteFilePath();
    // A given predicate replaces the dpkg query entirely.
    return ownedByPackage ? !ownedByPackage(updater) : !OwnedByPackage(updater);
}

void CheckForUpdates(bool silent, UpdateCheckHost& host)
{
    QString versionText;
    QString failure;
    if (!FetchOfferedVersion(host, versionText, failure)) {
        if (!silent)
            host.msg->Show(QStringLiteral("Update check failed: ") + failure, IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    // Both texts are read with the system locale. An offered text that does not convert gives 0,
    // which is never newer. Example: offered "1.6" against own "1.5" gives 1.5 < 1.6, so an update
    // is offered.
    const float offered = VersionToFloat(versionText);
    const float own = VersionToFloat(QString::fromLatin1(ProductVersion));
    // Only a strictly newer offer counts; an equal version falls through to "no new updates".
    if (own < offered) {
        const bool replaceable =
            host.programFilesReplaceable ? host.programFilesReplaceable() : ProgramFilesReplaceable(host.programDir);
        if (!replaceable) {
            host.msg->Show(QStringLiteral("A new version (") + versionText +
                               QStringLiteral(") is available. Tessaly was installed by the package manager: "
                                              "update it with your package manager (package \"") +
                               QLatin1String(PackageName) + QStringLiteral("\")."),
                           IMessageBox::Information, IMessageBox::Ok);
            return;
        }
        const QString offer =
            QStringLiteral("There is a new update: (version ") + versionText +
            QStringLiteral(") available for your application!. Do you want download this update now?");
        // The user confirms twice: this offer, then HandOff's question about closing.
        if (host.msg->Show(offer, IMessageBox::Information, IMessageBox::OkCancel) == IMessageBox::AnswerOk)
            HandOff(host);
        return;
    }
    // A silent check with nothing newer shows nothing.
    if (!silent)
        host.msg->Show(QStringLiteral("There are no new updates for this application!"), IMessageBox::Information,
                       IMessageBox::Ok);
}

} // namespace tessaly
