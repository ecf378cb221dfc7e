#pragma once
// The main program's update check: asks the update server for a newer
// version and hands over to the Updater program.

#include "core/host/WindowHost.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace tessaly {

// Everything the check needs from the main window.
struct UpdateCheckHost {
    // Fetches url into the file at path; true on success, else false with
    // the reason in `failure` (shown to the user after a manual check). The
    // main window passes its HttpFetcher::DownloadFile with honourStopFlag
    // false, so a stopped harvest does not hide an available update.
    std::function<bool(const std::string& url, const std::string& path, QString& failure)> downloadFile;
    IMessageBox* msg = nullptr;
    // Folder of the running main executable, where Updater is installed.
    std::string programDir;
    // Whether the program's files may be replaced in place; when false the
    // package manager owns them and the offer points there instead of
    // starting the Updater. ProgramFilesReplaceable(programDir) when empty.
    std::function<bool()> programFilesReplaceable;
    // Starts a program without a shell and says whether it started;
    // QProcess::startDetached when empty. The main window closes only
    // after a successful start.
    std::function<bool(const QString& program, const QStringList& args)> startDetached;
    std::function<void()> closeMainWindow;
};

// File name of the update description on the server.
inline constexpr const char* MainAppUpdateFile = "mainappupdate.inf";
// File name of the Updater program in the main program's folder.
inline constexpr const char* UpdaterFileName = "Updater";

// The name of the Debian package that installs Tessaly.
inline constexpr const char* PackageName = "tessaly";

// Whether an installed package owns the file at path (dpkg-query -S).
bool OwnedByPackage(const QString& path);

// True when this process can write the folder and no package owns the
// Updater in it: root can write /usr/bin, so the package database has the
// last word there. ownedByPackage defaults to OwnedByPackage.
bool ProgramFilesReplaceable(const std::string& programDir,
                             const std::function<bool(const QString& path)>& ownedByPackage = {});

// Runs one check. With silent set, nothing is shown unless an update is
// offered (the start-up check). A manual check that could not fetch or read
// the description says so ("Update check failed: <reason>"), rather than
// that there is nothing new.
void CheckForUpdates(bool silent, UpdateCheckHost& host);

} // namespace tessaly
