/*
 * Serves a folder of sample pages over a loopback HTTP server and fills in each HTML page's
 * placeholders on the way out. A request's path and query go through ResolveSampleFile to a file
 * under the root, ServeSample reads it, and HTML bodies pass through RenderSamplePage, which
 * inserts the base URL and hands each date placeholder to RenderDate. SampleSiteServer owns the
 * LoopbackHttpServer and binds its handler to the root and the clock. FindSampleSite reads
 * sites.txt from the default folder once and keeps the list.
 */
#include "SampleSites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrlQuery>

namespace tessaly::samplesites {

QString DefaultSamplesRoot()
{
    // The samples path is relative to the executable's folder; cleanPath folds the "." and ".."
    // segments of the joined path into a plain path.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QLatin1String(TESSALY_SAMPLES_FROM_BINDIR));
}

std::vector<SampleSite> ReadSampleSites(const QString& root)
{
    std::vector<SampleSite> sites;
    QFile file(QDir(root).filePath(QStringLiteral("sites.txt")));
    // A missing or unreadable sites.txt gives an empty list, the same result as a file with no
    // valid lines.
    if (!file.open(QIODevice::ReadOnly))
        return sites;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields split on any run of whitespace, so a label cannot contain spaces.
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        // Lines with more or fewer than three fields are skipped without notice.
        if (fields.size() != 3)
            continue;
        sites.push_back({fields[0].toStdString(), fields[1].toStdString(), fields[2].toStdString()});
    }
    return sites;
}

const SampleSite* FindSampleSite(std::string_view key)
{
    // Read on the first call only and kept for the program's life, so the returned pointers stay
    // valid, but later edits to sites.txt are not seen.
    static const std::vector<SampleSite> sites = ReadSampleSites(DefaultSamplesRoot());
    for (const SampleSite& site : sites)
        if (site.key == key)
            return &site;
    return nullptr;
}

QString RenderDate(QDate date, const QString& format, QDate today)
{
    if (format == QLatin1String("kijiji")) {
        // Kijiji wrote the two most recent days as words, older ones as
        // day and month name without a year.
        if (date == today)
            return QStringLiteral("oggi");
        if (date == today.addDays(-1))
            return QStringLiteral("ieri");
        static const char* const months[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                               "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
        return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(months[date.month() - 1]);
    }
    if (format == QLatin1String("de")) {
        // German sites of today write the two most recent days as words,
        // older ones as a numeric date.
        if (date == today)
            return QStringLiteral("Heute");
        if (date == today.addDays(-1))
            return QStringLiteral("Gestern");
        return QLocale::c().toString(date, QStringLiteral("dd.MM.yyyy"));
    }
    // Any other format goes to QDate formatting in the C locale, so names come out in English
    // whatever the system locale; "yyyy-MM-dd" gives "2011-03-12".
    return QLocale::c().toString(date, format);
}

QByteArray RenderSamplePage(const QByteArray& text, const QByteArray& baseUrl, QDate today)
{
    static const QRegularExpression datePlaceholder(QStringLiteral("\\{\\{DATE-(\\d+):([^}]*)\\}\\}"));
    QString page = QString::fromUtf8(text);
    page.replace(QLatin1String("{{BASE}}"), QString::fromUtf8(baseUrl));

    QString out;
    out.reserve(page.size());
    qsizetype last = 0;
    auto it = datePlaceholder.globalMatch(page);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text between the previous match's end (last) and this match is copied unchanged,
        // then the rendered date; with today 2011-03-12, "a{{DATE-2:de}}b" becomes "a10.03.2011b".
        out += QStringView(page).mid(last, m.capturedStart() - last);
        // N is digits only, so dates only count backwards; a number too large for int reads as 0,
        // which is today. FORMAT ends at the first '}', so a format cannot contain one.
        out += RenderDate(today.addDays(-m.captured(1).toInt()), m.captured(2), today);
        last = m.capturedEnd();
    }
    out += QStringView(page).mid(last);
    return out.toUtf8();
}

QString ResolveSampleFile(const QString& root, const QByteArray& path, const QByteArray& query)
{
    // Decoding happens before the checks, so "%2E%2E" is still refused as "..". Skipping empty
    // parts merges repeated slashes.
    const QStringList segments =
        QString::fromUtf8(QByteArray::fromPercentEncoding(path)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        if (segment == QLatin1String("..") || segment == QLatin1String(".") || segment.contains(QLatin1Char('\\')))
            return {};
    }
    const QDir base(root);
    QString relative = segments.join(QLatin1Char('/'));
    // A directory is a path ending in '/', the root itself, or a name that is an existing folder.
    const bool directory = path.endsWith('/') || relative.isEmpty() || QFileInfo(base.filePath(relative)).isDir();
    if (directory) {
        // A missing or non-numeric page value reads as 0, which, like 1, picks index.html;
        // "page=3" picks "index-page3.html".
        const int page = QUrlQuery(QString::fromUtf8(query)).queryItemValue(QStringLiteral("page")).toInt();
        const QString index = page > 1 ? QStringLiteral("index-page%1.html").arg(page) : QStringLiteral("index.html");
        relative = relative.isEmpty() ? index : relative + QLatin1Char('/') + index;
    }
    QString file = base.filePath(relative);
    if (QFileInfo(file).isFile())
        return file;
    // Not being a directory means relative is non-empty, so segments has a last element here.
    // "/ad/123" falls back to "ad/123.html".
    if (!directory && !segments.last().contains(QLatin1Char('.'))) {
        file += QLatin1String(".html");
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

static QByteArray ContentType(const QString& file)
{
    if (file.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (file.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

HttpResponse ServeSample(const QString& root, const HttpRequest& request, const QByteArray& baseUrl, QDate today)
{
    const QString file = ResolveSampleFile(root, request.path, request.query);
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        return HttpResponse::Text(404, "<html><head><title>404 Not Found</title></head><body>"
                                       "<h1>Not Found</h1><p>The requested URL was not found on this server.</p>"
                                       "</body></html>");
    }
    QByteArray body = in.readAll();
    // Only HTML is rendered; CSS and other files go out byte for byte.
    if (file.endsWith(QLatin1String(".html")))
        body = RenderSamplePage(body, baseUrl, today);
    return HttpResponse::Text(200, body, ContentType(file));
}

SampleSiteServer::SampleSiteServer(QString root, const Clock& clock) : root_(std::move(root)), clock_(clock)
{
    // The handler reads server_ when a request arrives. Requests only come after Listen, when
    // server_ is already set.
    server_ = std::make_unique<LoopbackHttpServer>(
        [this](const HttpRequest& request) { return ServeSample(root_, request, server_->BaseUrl(), clock_.Today()); });
}

SampleSiteServer::~SampleSiteServer() = default;

bool SampleSiteServer::Listen(quint16 port)
{
    return server_->Listen(port);
}

QByteArray SampleSiteServer::BaseUrl() const
{
    return server_->BaseUrl();
}

} // namespace tessaly::samplesites
