/*
 * Parses INI bytes into an ordered list of sections, each with its entries in file order, and
 * answers lookups by walking that list with ASCII-case-insensitive names. FromText is the only
 * place sections are built; Load and TryLoad read a file and pass its bytes to it. Find backs both
 * HasKey and ReadString, so both follow the same first-match rule.
 */
#include "core/update/IniFile.h"

#include <QFile>

namespace tessaly {

namespace {

// Folds only 'a'..'z' to upper case, code unit by code unit, so "Version" equals "VERSION" but
// non-ASCII letters must match exactly; names of different lengths fail at once.
bool SameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x -= 32;
        if (y >= 'a' && y <= 'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Strips a pair only when the first and last characters are the same quote mark: "'x'" gives x,
// while "'x\"" and a lone quote (size below 2) stay as they are.
QString Unquote(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile IniFile::FromText(const QByteArray& raw)
{
    IniFile ini;
    QByteArray text = raw;
    // Drops a UTF-8 byte order mark so it does not become part of the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    Section* current = nullptr;
    // Splits on '\n' only; the '\r' left by CRLF line ends goes with trimmed() below.
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // Only ';' marks a comment line here.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // Text after the first ']' is ignored; a '[' line without ']' is skipped and the
            // previous section stays current.
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                continue;
            ini.sections_.append(Section{line.mid(1, close - 1).trimmed(), {}});
            // The pointer is taken again after each append to sections_, since an append may move
            // the list's elements.
            current = &ini.sections_.last();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops key lines before any section and lines with no '=' or with '=' first (empty key);
        // the value is everything after the first '=', so "a=b=c" gives key "a" and value "b=c".
        if (current == nullptr || eq <= 0)
            continue;
        current->entries.append(Entry{line.left(eq).trimmed(), Unquote(line.mid(eq + 1).trimmed())});
    }
    return ini;
}

IniFile IniFile::Load(const QString& path)
{
    return TryLoad(path).value_or(IniFile());
}

std::optional<IniFile> IniFile::TryLoad(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    // Checked after readAll, so a read that failed part way is reported rather than parsed.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return FromText(text);
}

// The returned pointer points into sections_ and stays valid as long as this IniFile is not
// changed or destroyed.
const IniFile::Entry* IniFile::Find(const QString& section, const QString& key) const
{
    for (const Section& s : sections_) {
        if (!SameName(s.name, section))
            continue;
        for (const Entry& e : s.entries)
            if (SameName(e.key, key))
                return &e;
        // Only the first section of that name counts, as with the
        // platform's profile functions.
        return nullptr;
    }
    return nullptr;
}

bool IniFile::HasKey(const QString& section, const QString& key) const
{
    return Find(section, key) != nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const
{
    const Entry* e = Find(section, key);
    return e ? e->value : fallback;
}

} // namespace tessaly
