#pragma once
// Replacing a file atomically: the new content goes into a temporary file in
// the same folder, written unbuffered with every write checked (a short
// write, from a full disk or a size limit, must surface at the write, not
// pass unnoticed through a buffer), synced to disk and then renamed over
// the old name. The old file stays intact until the rename; a failure
// leaves it untouched and no temporary file behind. A link is followed: the
// file it points to is replaced. A replaced file keeps its permissions, a
// new one gets the usual ones, unless the caller fixes them.

#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace tessaly {

class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    // Discards the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the temporary file. permissions, when given, are set on it
    // before the first byte is written (so a secret never lies readable to
    // others) and carried over to the saved file by the rename.
    bool Open(QString* error, std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    bool Write(std::string_view bytes, QString* error);
    // Syncs and renames; the new content is in place when this returns true.
    bool Commit(QString* error);

private:
    bool Fail(const QString& reason, QString* error);

    QSaveFile file_;
};

// The whole content in one call.
bool SaveFileAtomically(const QString& path, std::string_view content, QString* error = nullptr,
                        std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The same promise for a file that a library writes by its name (a
// workbook): `write` gets a temporary name in the folder of `path` and
// writes the whole file there; it is then synced and renamed over `path`
// (a link followed, a replaced file's permissions kept, a new one's those
// of a new file). When `write` fails (false, with the reason in its error)
// or the sync or the rename does, the temporary file is removed and `path`
// is as it was.
bool ReplaceFileWith(const QString& path,
                     const std::function<bool(const QString& temporaryPath, QString* error)>& write,
                     QString* error = nullptr);

} // namespace tessaly
