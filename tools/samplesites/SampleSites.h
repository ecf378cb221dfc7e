#pragma once
// The sample sites: pages of the classified-ad sites kept under samples/,
// served on loopback with their placeholders filled in.
//
// Placeholders in the sample files:
//   {{BASE}}          the server's own address, "http://127.0.0.1:<port>"
//   {{DATE-N:FORMAT}} the day N days before today, written with the QDate
//                     format FORMAT in English (C locale) names, or with
//                     FORMAT "kijiji": "oggi", "ieri", else "12 Marzo",
//                     or with FORMAT "de": "Heute", "Gestern", else
//                     "12.03.2011".

#include "LoopbackHttpServer.h"

#include "core/toolkit/Clock.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::samplesites {

// One sample site, as listed in the samples folder's sites.txt: the sample
// data describes itself, so this server knows no site and a new site's
// samples need no change here.
struct SampleSite {
    std::string key;          // the site adapter's key: "craigslist", ...
    std::string label;        // "Craigslist"
    std::string firstListing; // path of the first listing page
};

// The samples folder: share/tessaly/samples beside the program's bin
// folder, where the install puts it. The build tree has the same layout
// (build/share/tessaly/samples links to the source tree's samples), so no
// path of the build machine is compiled into the program.
QString DefaultSamplesRoot();

// The sites listed in root's sites.txt ("key label path" per line, '#'
// starts a comment line), in file order; empty when there is no such file.
std::vector<SampleSite> ReadSampleSites(const QString& root);

// The sample site with this key in the default samples folder; nullptr
// when it has none.
const SampleSite* FindSampleSite(std::string_view key);

// One date written in a placeholder's format.
QString RenderDate(QDate date, const QString& format, QDate today);

// Fills every placeholder of a sample page.
QByteArray RenderSamplePage(const QByteArray& text, const QByteArray& baseUrl, QDate today);

// The file below root that answers a request path and query; empty when
// there is none. Repeated slashes count as one (relative next-page links
// produce them); "/dir/" means "/dir/index.html"; "?page=N" (N > 1) picks
// "index-pageN.html"; a last segment without an extension may stand for
// "<segment>.html". Paths that climb out of root are refused.
QString ResolveSampleFile(const QString& root, const QByteArray& path, const QByteArray& query);

// The answer to one request: the rendered page, or 404.
HttpResponse ServeSample(const QString& root, const HttpRequest& request, const QByteArray& baseUrl, QDate today);

// A running sample-site server. The clock is asked for every request, so a
// server left running over midnight moves its dates along.
class SampleSiteServer {
public:
    explicit SampleSiteServer(QString root, const Clock& clock = Clock::System());
    ~SampleSiteServer();

    bool Listen(quint16 port = 0);
    QByteArray BaseUrl() const;
    LoopbackHttpServer& Http() { return *server_; }

private:
    QString root_;
    const Clock& clock_;
    std::unique_ptr<LoopbackHttpServer> server_;
};

} // namespace tessaly::samplesites
