/*
 * Checks for a newer release and offers to install it. FetchOfferedVersion downloads a small INI
 * description into a temporary file and reads its version. CheckForUpdates compares that version
 * with the program's own. It then tests whether the program directory can be replaced in place,
 * which needs the directory to be writable and the updater not to belong to a dpkg package. If so,
 * HandOff starts the updater detached and closes the main window; otherwise the user is told to
 * update with the package manager. The host's hooks can replace the download, the process start,
 * the close and the replaceable test.
 */
#include "UpdateCheck.h"

#include "IniFile.h"
#include "ProductInfo.h"
#include "UpdateCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace tessaly {

namespace {

// Removes the description as soon as it has been read, and the empty name
// reservation when the download failed before writing to it.
class TempFileGuard {
public:
    explicit TempFileGuard(QString path) : path_(std::move(path)) {}
    ~TempFileGuard() { QFile::remove(path_); }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

private:
    QString path_;
};

// Reads the offered version text; false when there is no description.
bool FetchOfferedVersion(UpdateCheckHost& host, QString& versionText)
{
    const QString temp = MakeTempFileName(QStringLiteral(".inf"));
    if (temp.isEmpty())
        return false;
    // The guard is created before the hook and download checks, so every return below removes the
    // reserved name; the INI is loaded before the guard's destructor runs.
    TempFileGuard guard(temp);
    if (!host.downloadFile)
        return false;
    const std::string url = UpdateBaseUrl() + MainAppUpdateFile;
    // A download reported as done but leaving no file counts as no description.
    if (!host.downloadFile(url, temp.toStdString()) || !QFileInfo::exists(temp))
        return false;
    const IniFile ini = IniFile::Load(temp);
    versionText = ini.ReadString(QStringLiteral("APPLICATION"), QStringLiteral("Version"));
    return true;
}

void HandOff(UpdateCheckHost& host)
{
    const QString updater = QString::fromStdString(host.programDir) + u'/' + QLatin1String(UpdaterFileName);
    // isFile turns down a missing path as well as a directory of that name.
    if (!QFileInfo(updater).isFile()) {
        host.msg->Show(QStringLiteral("The updater module is missing. Please reinstall again the current version!"),
                       IMessageBox::Warning, IMessageBox::Ok);
        return;
    }
    const QString question = QStringLiteral("To update your software the application will close to")
        + QStringLiteral("\n\r") + QStringLiteral("replace some files. Do you want to update now?");
    if (host.msg->Show(question, IMessageBox::Information, IMessageBox::OkCancel) != IMessageBox::AnswerOk)
        return;
    const QStringList args{QString::fromStdString(UpdateBaseUrl()), QString::fromLatin1(ProductVersion),
                           QStringLiteral("A")};
    // Whether the updater really started is not checked: the main program
    // closes either way, so that its files can be replaced.
    if (host.startDetached)
        host.startDetached(updater, args);
    else
        QProcess::startDetached(updater, args);
    if (host.closeMainWindow)
        host.closeMainWindow();
}

} // namespace

bool OwnedByPackage(const QString& path)
{
    QProcess query;
    query.start(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), path});
    // Without dpkg there is no package manager to defer to.
    if (!query.waitForStarted(5000))
        return false;
    // dpkg-query --search exits with 0 when some package lists the path, so only that result
    // counts as owned.
    query.waitForFinished(10000);
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

bool ProgramFilesReplaceable(const std::string& programDir,
                             const std::function<bool(const QString& path)>& ownedByPackage)
{
    // A directory the user cannot write to can never be replaced in place, whatever the package
    // state.
    if (programDir.empty() || ::access(programDir.c_str(), W_OK) != 0)
        return false;
    // The path is made absolute, so a relative program directory still gives the full path that
    // dpkg records.
    const QString updater = QFileInfo(QString::fromStdString(programDir) + u'/' + QLatin1String(UpdaterFileName))
                                .absoluteFilePath();
    return ownedByPackage ? !ownedByPackage(updater) : !OwnedByPackage(updater);
}

void CheckForUpdates(bool silent, UpdateCheckHost& host)
{
    QString versionText;
    if (FetchOfferedVersion(host, versionText)) {
        const float offered = VersionToFloat(versionText);
        const float own = VersionToFloat(QString::fromLatin1(ProductVersion));
        // Only a strictly higher offered value leads to an offer. An equal or lower value, or a
        // failed fetch, falls through to the no-update message, which silent suppresses.
        if (own < offered) {
            const bool replaceable = host.programFilesReplaceable ? host.programFilesReplaceable()
                                                                  : ProgramFilesReplaceable(host.programDir);
            if (!replaceable) {
                host.msg->Show(QStringLiteral("A new version (") + versionText
                                   + QStringLiteral(") is available. Tessaly was installed by the package manager: "
                                                    "update it with your package manager (package \"")
                                   + QLatin1String(PackageName) + QStringLiteral("\")."),
                               IMessageBox::Information, IMessageBox::Ok);
                return;
            }
            const QString offer = QStringLiteral("There is a new update: (version ") + versionText
                + QStringLiteral(") available for your application!. Do you want download this update now?");
            if (host.msg->Show(offer, IMessageBox::Information, IMessageBox::OkCancel) == IMessageBox::AnswerOk)
                HandOff(host);
            // Returns whether or not the user accepted, so the no-update message never follows an
            // offer.
            return;
        }
    }
    if (!silent)
        host.msg->Show(QStringLiteral("There are no new updates for this application!"),
                       IMessageBox::Information, IMessageBox::Ok);
}

} // namespace tessaly
