#include "core/settings/SettingsStore.h"

#include "core/toolkit/AtomicFile.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextCursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>


namespace tessaly {

namespace {

const char* const kFileName = "settings.dat";
// The eleventh line, added after the ten of the original format.
const char* const kDelayKey = "eDelayBetweenAds";
// The twelfth: "Lead clean-up:", a flag like the check boxes' (-1 On, 0 Off).
const char* const kCleanUpKey = "cLeadCleanUp";

std::string StartTag(const char* key)
{
    return std::string("<%%") + key + "%%>";
}
std::string EndTag(const char* key)
{
    return std::string("<%%/") + key + "%%>";
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number as the locale reads one: blanks around it, an optional
// sign, digits with at most one decimal separator, an optional exponent.
// Returns 1 for a non-zero number, 0 for zero, -1 when it is no number.
int ClassifyNumber(const std::string& text, char decimalPoint)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    bool nonZero = false;
    while (i < n && IsDigit(text[i])) {
        digits = true;
        nonZero = nonZero || text[i] != '0';
        ++i;
    }
    if (i < n && text[i] == decimalPoint) {
        ++i;
        while (i < n && IsDigit(text[i])) {
            digits = true;
            nonZero = nonZero || text[i] != '0';
            ++i;
        }
    }
    if (!digits)
        return -1;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || !IsDigit(text[i]))
            return -1;
        while (i < n && IsDigit(text[i]))
            ++i;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return -1;
    return nonZero ? 1 : 0;
}

char LocaleDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return char(point.at(0).unicode());
    return '.';
}

// The documents folder, or empty where the desktop has none: a missing
// documents folder must not keep the rest of the settings from loading.
std::string DocumentsFolderOrEmpty()
{
    try {
        return GetMyDocumentsFolder();
    } catch (const std::exception&) {
        return std::string();
    }
}

void AppendLine(std::string& out, const char* key, const std::string& value)
{
    out += StartTag(key);
    out += value;
    out += EndTag(key);
    out += "\r\n";
}

const char* FlagText(bool value)
{
    return value ? "-1" : "0";
}

} // namespace

bool ParseSettingsFlag(const std::string& value, bool fallback)
{
    const int number = ClassifyNumber(value, LocaleDecimalPoint());
    if (number >= 0)
        return number == 1;
    if (AsciiLower(value) == "true")
        return true;
    if (AsciiLower(value) == "false")
        return false;
    return fallback;
}

int ParseDelayMs(const std::string& value)
{
    const std::string text = Trim(value);
    if (text.empty() || text.size() > 9)
        return 0;
    int ms = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return 0;
        ms = ms * 10 + (c - '0');
    }
    return ms <= kMaxDelayBetweenAdsMs ? ms : 0;
}

std::string SettingsFilePath()
{
    QString folder = qEnvironmentVariable("TESSALY_SETTINGS_DIR");
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath();
        if (folder.isEmpty() || !QFileInfo(folder).isWritable()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
            QDir().mkpath(folder);
        }
    }
    return QDir(folder).filePath(QString::fromLatin1(kFileName)).toStdString();
}

void LoadSettings(AppSettings& s, const std::string& path)
{
    s = AppSettings{};
    s.ExportManually = true;
    s.ExportFolder = DocumentsFolderOrEmpty();

    // A file that exists but cannot be read counts as absent: the defaults
    // apply and the next save replaces it.
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        TextCursor text(std::string(bytes.constData(), std::size_t(bytes.size())));

        // One cursor over the whole file, keys in their stored order: a key
        // that stands before one read earlier is not found.
        auto next = [&text](const char* key) { return ExtractBetween(text, StartTag(key), EndTag(key)); };
        s.UseProxy = ParseSettingsFlag(next("rUseProxy"), false);
        s.NoProxy = ParseSettingsFlag(next("rNoProxy"), false);
        if (!s.UseProxy)
            s.NoProxy = true;
        s.UseProxyAuthentication = ParseSettingsFlag(next("rAuthentification"), false);
        s.Host = next("eHost");
        s.Port = next("ePort");
        s.UserName = next("eUserName");
        s.Password = next("ePassword");
        s.ExportManually = ParseSettingsFlag(next("cExportManually"), true);
        s.ExportAutomatic = ParseSettingsFlag(next("cExportAutomatic"), false);
        s.ExportFolder = next("eExportFolder");
        if (Trim(s.ExportFolder).empty())
            s.ExportFolder = DocumentsFolderOrEmpty();
        // Files written before the delay existed end after the folder; the
        // delay then stays 0, the pace those versions harvested at. Readers
        // of the ten-line format stop at the folder's end tag and never see
        // this line.
        s.DelayBetweenAdsMs = ParseDelayMs(next(kDelayKey));
        // Files written before the clean-up existed end after the delay (or
        // the folder): the line is missing, the value empty, and the
        // clean-up On, as it is for a new user. Readers that know eleven
        // lines or fewer stop before it.
        s.CleanUpLeads = ParseSettingsFlag(next(kCleanUpKey), true);
    }
}

bool SaveSettings(const AppSettings& s, const std::string& path, QString* error)
{
    std::string out;
    AppendLine(out, "rUseProxy", FlagText(s.UseProxy));
    AppendLine(out, "rNoProxy", FlagText(s.NoProxy));
    AppendLine(out, "rAuthentification", FlagText(s.UseProxyAuthentication));
    AppendLine(out, "eHost", s.Host);
    AppendLine(out, "ePort", s.Port);
    AppendLine(out, "eUserName", s.UserName);
    AppendLine(out, "ePassword", s.Password);
    AppendLine(out, "cExportManually", FlagText(s.ExportManually));
    AppendLine(out, "cExportAutomatic", FlagText(s.ExportAutomatic));
    AppendLine(out, "eExportFolder", s.ExportFolder);
    AppendLine(out, kDelayKey, std::to_string(s.DelayBetweenAdsMs));
    AppendLine(out, kCleanUpKey, FlagText(s.CleanUpLeads));

    // Readable by the owner only, from before the password goes in.
    return SaveFileAtomically(QString::fromStdString(path), out, error,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ModeText(const AppSettings& s)
{
    return s.ExportManually ? QStringLiteral("Mode: Manual Export") : QStringLiteral("Mode: Automatic Export");
}

} // namespace tessaly
