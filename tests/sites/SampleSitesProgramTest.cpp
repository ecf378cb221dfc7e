// tessaly-sample-sites, started as a user starts it.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Starts the sample-sites program as a separate process, as a user would, reads the addresses it
// prints, fetches the pages behind them over HTTP and checks how they were rendered; a second test
// feeds it bad arguments. Env and Program find the binary below the build folder named by
// TESSALY_BINARY_DIR. Get makes one blocking request by running a local event loop until the reply
// finishes or a timeout passes. The server is started on port 0 and the base address is read back
// from its first output line.
QString Env(const char* name)
{
    return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name));
}
QString Program()
{
    // An unset variable gives an empty prefix, so the path becomes /bin/tessaly-sample-sites.
    return Env("TESSALY_BINARY_DIR") + QStringLiteral("/bin/tessaly-sample-sites");
}

QPair<int, QByteArray> Get(const QString& url)
{
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    // Waits for whichever comes first, the reply finishing or ten seconds passing; after a timeout
    // the status read below is 0.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

TEST(SampleSitesProgramTest, PrintsItsAddressesAndServesRenderedPages)
{
    QProcess server;
    // Port 0 lets the program pick a free port, which is why the address must be read from its
    // output.
    server.start(Program(), {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray out;
    // Output can arrive in chunks, so reading goes on until six lines are in or a ten-second wait
    // brings nothing.
    while (out.count('\n') < 6 && server.waitForReadyRead(10000))
        out += server.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << out.toStdString();

    // The capture is loopback with the chosen port and without the trailing slash.
    const QRegularExpressionMatch base =
        QRegularExpression(QStringLiteral("^Sample sites on (http://127\\.0\\.0\\.1:\\d+)/ ")).match(lines[0]);
    ASSERT_TRUE(base.hasMatch()) << lines[0].toStdString();
    const QString b = base.captured(1);
    const QString expected[5] = {
        b + QStringLiteral("/craigslist/fuo/index.html"), b + QStringLiteral("/backpage/FurnitureForSale/"),
        b + QStringLiteral("/kijiji/milano/arredamento/"), b + QStringLiteral("/bakeca/milano/arredamento/"),
        b + QStringLiteral("/bazaar/moebel/")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(lines[i + 1].endsWith(QLatin1Char(' ') + expected[i])) << lines[i + 1].toStdString();
        const auto [status, body] = Get(expected[i]);
        EXPECT_EQ(status, 200) << expected[i].toStdString();
        // The base address inside the body shows the BASE placeholder was replaced by the live
        // server's address.
        EXPECT_TRUE(body.contains(b.toUtf8() + '/')) << "placeholders filled in";
        EXPECT_FALSE(body.contains("{{")) << expected[i].toStdString();
    }
    // An ad address with no sample file behind it is answered with 404.
    EXPECT_EQ(Get(b + QStringLiteral("/craigslist/fuo/2095419999.html")).first, 404);

    // The sites of today: numbered pages, extension-less details addresses
    // and their dates in German words or dd.MM.yyyy, or in English.
    const struct {
        const char* path;
        int status;
        const char* pattern; // in the body
    } requests[] = {
        {"/bazaar/moebel/?page=2", 200, "aria-current=\"page\">2</span>"},
        {"/bazaar/moebel/?page=3", 200, "pagination__next--disabled"},
        {"/bazaar/moebel/?page=4", 404, "Not Found"},
        {"/bazaar/anzeige/sofa-drei-sitze-hocker-58310001", 200,
         "<time class=\"ad-details__date\" datetime=\"\\d{4}-\\d\\d-\\d\\d\">Heute</time>"},
        {"/bazaar/anzeige/boxspringbett-180-x-200-58310005", 200, ">Gestern</time>"},
        {"/bazaar/anzeige/salzlampe-58310063", 200, "datetime=\"(\\d{4})-(\\d\\d)-(\\d\\d)\">\\3\\.\\2\\.\\1</time>"},
        // The site laid out in tables writes its dates with English month
        // names.
        {"/tablero/ad/roll-top-desk-7420036", 200,
         "<time datetime=\"(\\d{4})-\\d\\d-\\d\\d\">[A-Z][a-z]{2} \\d{1,2}, \\1</time>"},
    };
    // Patterns are regular expressions; in the later ones the groups tie the text shown to the
    // datetime attribute of the same element, so 2011-02-04 must read 04.02.2011.
    for (const auto& r : requests) {
        const auto [status, body] = Get(b + QLatin1String(r.path));
        EXPECT_EQ(status, r.status) << r.path;
        EXPECT_TRUE(QString::fromUtf8(body).contains(QRegularExpression(QLatin1String(r.pattern))))
            << r.path << ": " << r.pattern;
        EXPECT_FALSE(body.contains("{{")) << r.path;
    }

    // Asks the process to end, then waits up to ten seconds for it to exit.
    server.terminate();
    EXPECT_TRUE(server.waitForFinished(10000));
}

TEST(SampleSitesProgramTest, BadArgumentsFail)
{
    // A non-numeric port, a port above 65535 and a samples root that does not exist must each be
    // refused.
    const QStringList cases[] = {{QStringLiteral("--port"), QStringLiteral("http")},
                                 {QStringLiteral("--port"), QStringLiteral("70000")},
                                 {QStringLiteral("--root"), QStringLiteral("/nonexistent/samples")}};
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(Program(), args);
        // Each bad start has to end by itself within ten seconds, with a non-zero code and some
        // text on standard error.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_NE(p.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty());
    }
}

} // namespace
