#include "core/web/RetryAfter.h"

#include "core/toolkit/MarkupHelpers.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace tessaly {

namespace {

std::optional<QDateTime> ParseHttpDate(const std::string& text)
{
    // Blanks collapsed, so asctime's padded day ("Nov  6") reads as one.
    QString value = QString::fromStdString(text).simplified();
    // The weekday is left out: it says nothing the date does not, and Qt
    // would refuse a two-digit year whose century makes it another weekday.
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (comma > 0)
        value = value.mid(comma + 1).trimmed();
    else if (blank > 0)
        value = value.mid(blank + 1);
    const QLocale c = QLocale::c();
    for (const char* format : {"dd MMM yyyy HH:mm:ss 'GMT'", "dd-MMM-yy HH:mm:ss 'GMT'", "MMM d HH:mm:ss yyyy"}) {
        QDateTime when = c.toDateTime(value, QString::fromLatin1(format));
        if (!when.isValid())
            continue;
        // Two-digit years of the RFC 850 form: Qt puts them in the 1900s;
        // those before 1970 mean this century.
        if (when.date().year() < 1970)
            when = when.addYears(100);
        when.setTimeZone(QTimeZone::utc());
        return when;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> RetryAfterSeconds(const std::string& value, const QDateTime& now)
{
    const std::string text = Trim(value);
    if (text.empty())
        return std::nullopt;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Leading zeros and long digit strings alike: anything over a day is
        // a day.
        const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
        const std::string digits = text.substr(first);
        if (digits.size() > 6)
            return kMaxRetryAfterSeconds;
        return std::min(digits.empty() ? 0 : std::stoi(digits), kMaxRetryAfterSeconds);
    }
    const std::optional<QDateTime> when = ParseHttpDate(text);
    if (!when)
        return std::nullopt;
    const qint64 seconds = now.secsTo(*when);
    return int(std::clamp<qint64>(seconds, 0, kMaxRetryAfterSeconds));
}

} // namespace tessaly
