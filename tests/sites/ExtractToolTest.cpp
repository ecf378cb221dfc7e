// tessaly-extract, run as the maintainers run it.
#include "core/intake/LeadRecord.h"
#include "core/results/ExportLine.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// An unset variable gives an empty string. In that case the tool and sample paths become relative
// and the runs fail.
QString Env(const char* name)
{
    return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name));
}
QString Sample(const QString& rel)
{
    return Env("TESSALY_SOURCE_DIR") + QStringLiteral("/samples/") + rel;
}

// The write channel is closed even when there is no input. A tool reading "-" then sees end of
// file instead of waiting until the 30-second limit. Both output streams are decoded as UTF-8.
ToolRun Extract(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(Env("TESSALY_BINARY_DIR") + QStringLiteral("/bin/tessaly-extract"), args);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(ExtractToolTest, PrintsTheDetailsRecordAsOneExportLine)
{
    // The expected line has eight quoted fields. The date field is compared exactly as the tool
    // prints it.
    const ToolRun r = Extract(
        {QStringLiteral("backpage"), Sample(QStringLiteral("backpage/FurnitureForSale/sofa-bed-3100005.html"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              std::string("\"FurnitureForSale\",\"sanjose\",\"Sofa bed ¨almost new¨\",\"Pull out sofa bed, grey.\","
                          "\"\",\"+14085550165\",\"{{DATE-1:MMMM d, yyyy}} 10:02 PM\",\"\"\n"));
}

TEST(ExtractToolTest, ReadsStandardInput)
{
    // "-" in place of a page path makes the tool read the page from standard input.
    const ToolRun r = Extract({QStringLiteral("bakeca"), QStringLiteral("-")},
                              "<div class=\"breadcrumbs\"><strong>Roma</strong><strong>Casa</strong></div>"
                              "<span class=\"postpreviewtitle\">Sedia</span><strong>05/03/2011</strong>");
    EXPECT_EQ(r.exitCode, 0);
    // Location is the first <strong>, Category the second; the line puts Category first.
    EXPECT_EQ(r.out.toStdString(), "\"Casa\",\"Roma\",\"Sedia\",\"\",\"\",\"\",\"05/03/2011\",\"\"\n");
}

// A line break in the text is a space, and a NUL loses nothing after it.
TEST(ExtractToolTest, LineBreaksAndNulsBecomeSpacesInTheLine)
{
    // The length 10 keeps the NUL and the bytes after it, which a plain string literal would cut
    // off. The "\r\n" becomes a single space, and the trailing space after the div is dropped.
    const ToolRun r = Extract({QStringLiteral("bakeca"), QStringLiteral("-")},
                              "<div class=\"breadcrumbs\"><strong>Roma</strong><strong>Casa</strong></div>"
                              "<span class=\"postpreviewtitle\">Line1\nLine2</span><strong>05/03/2011</strong>"
                              "<div class=\"text\">" +
                                  QByteArray("Nul\0before", 10) + "\r\nafter</div> ");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(),
              "\"Casa\",\"Roma\",\"Line1 Line2\",\"Nul before after\",\"\",\"\",\"05/03/2011\",\"\"\n");
}

TEST(ExtractToolTest, ListingPrintsTheDetailsUrls)
{
    // With --listing and --rewrite, the tool prints one details URL per line, in page order.
    const ToolRun r = Extract({QStringLiteral("craigslist"), Sample(QStringLiteral("craigslist/fuo/index200.html")),
                               QStringLiteral("--listing"), QStringLiteral("--rewrite")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList expected;
    // Ids 20 to 26 give seven URLs, from ...2095410020.html to ...2095410026.html. The joined text
    // ends with a newline, as the tool's output does.
    for (int id = 20; id <= 26; ++id)
        expected << QStringLiteral("{{BASE}}/craigslist/fuo/20954100%1.html").arg(id);
    EXPECT_EQ(r.out.toStdString(), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());

    // Ordinary markup is not what the browser hands over: without the
    // rewrite the upper-case markers find nothing.
    const ToolRun raw = Extract({QStringLiteral("craigslist"), Sample(QStringLiteral("craigslist/fuo/index200.html")),
                                 QStringLiteral("--listing")});
    EXPECT_EQ(raw.exitCode, 0);
    EXPECT_EQ(raw.out, QString());
}

TEST(ExtractToolTest, WrongArgumentsGiveUsageAndFailure)
{
    // The cases are: no arguments, a key without a page, a key the tool refuses, an unknown
    // option, two pages, --rewrite without --listing, a bad or missing --clean-up value, and
    // --clean-up together with --listing. Each one must print the usage line to standard error,
    // exit non-zero and print nothing to standard output.
    const QStringList cases[] = {
        {},
        {QStringLiteral("craigslist")},
        {QStringLiteral("ebay"), QStringLiteral("-")},
        {QStringLiteral("kijiji"), QStringLiteral("-"), QStringLiteral("--bogus")},
        {QStringLiteral("kijiji"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("kijiji"), QStringLiteral("-"), QStringLiteral("--rewrite")},
        {QStringLiteral("kijiji"), QStringLiteral("-"), QStringLiteral("--clean-up"), QStringLiteral("maybe")},
        {QStringLiteral("kijiji"), QStringLiteral("-"), QStringLiteral("--clean-up")},
        {QStringLiteral("kijiji"), QStringLiteral("-"), QStringLiteral("--listing"), QStringLiteral("--clean-up"),
         QStringLiteral("off")},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = Extract(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: tessaly-extract"))) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // An unreadable page gets a "cannot read" message instead of the usage text.
    const ToolRun missing = Extract({QStringLiteral("kijiji"), QStringLiteral("/nonexistent/page.html")});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read")));
}

// If the file cannot be opened, the expectation fails and the caller gets an empty string.
std::string ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// --clean-up off prints the line of the first releases' parse (the
// expected files of tests/contacts/data/as-found, taken from those
// releases), on and no option the cleaned-up parse.
TEST(ExtractToolTest, CleanUpChoosesTheParse)
{
    const QString asFound = Env("TESSALY_SOURCE_DIR") + QStringLiteral("/tests/contacts/data/as-found/");
    const QString golden = Env("TESSALY_SOURCE_DIR") + QStringLiteral("/tests/sites/data/");
    int pages = 0;
    int changed = 0;
    for (const char* key : {"craigslist", "backpage", "kijiji", "bakeca"}) {
        const QDir expectedDir(asFound + QLatin1String(key));
        for (const QString& file : expectedDir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            // Each expected "name.json" file is paired with "name.html" in the site's details
            // folder; chopped(5) removes ".json".
            const QString page =
                golden + QLatin1String(key) + QStringLiteral("/details/") + file.chopped(5) + QStringLiteral(".html");
            SCOPED_TRACE(page.toStdString());
            const QJsonObject expected =
                QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(expectedDir.filePath(file)))).object();
            // The old line is rebuilt from the JSON by column caption. A caption missing from the
            // file gives an empty field.
            tessaly::ExportFields old;
            for (std::size_t i = 0; i < old.size(); ++i)
                old[i] = expected.value(QLatin1String(tessaly::kLeadColumnCaptions[i])).toString().toStdString();
            tessaly::LeadRecord cleaned;
            // The registry's ParseDetailsPage, called without a mode, is the cleaned-up parse, as
            // the run with no option below confirms.
            tessaly::SiteRegistry::ByKey(key)->ParseDetailsPage(ReadBytes(page), cleaned);
            const std::string oldLine = tessaly::ExportLine(old) + '\n';
            const std::string cleanedLine = tessaly::ExportLine(cleaned.Fields()) + '\n';
            changed += oldLine != cleanedLine ? 1 : 0;
            // line refers to oldLine or cleanedLine, which live until the end of this loop pass,
            // longer than the runs array.
            const struct {
                QStringList options;
                const std::string& line;
            } runs[] = {
                {{QStringLiteral("--clean-up"), QStringLiteral("off")}, oldLine},
                {{QStringLiteral("--clean-up"), QStringLiteral("on")}, cleanedLine},
                {{}, cleanedLine},
            };
            for (const auto& run : runs) {
                const ToolRun r = Extract(QStringList{QString::fromLatin1(key), page} + run.options);
                EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
                EXPECT_EQ(r.out.toStdString(), run.line) << run.options.join(' ').toStdString();
            }
            ++pages;
        }
    }
    // Four keys give eighteen pages in all, so a lost or extra expected file fails here.
    EXPECT_EQ(pages, 18);
    // The pages tell the two parses apart.
    EXPECT_GT(changed, pages / 2);
}

// A site defined as data reads its contacts either way from the same parts
// of the page: the contacts step, or the first releases' extraction.
TEST(ExtractToolTest, CleanUpOfASiteDefinedAsData)
{
    const QString definition = Env("TESSALY_SOURCE_DIR") + QStringLiteral("/share/tessaly/sites/bazaar.json");
    tessaly::DefinitionProblem problem;
    // The definition file is registered at run time. On failure the pointer is null, and problem
    // holds the reason that is printed.
    const tessaly::SiteAdapter* site = tessaly::SiteRegistry::AddDefinitionFile(definition.toStdString(), &problem);
    ASSERT_NE(site, nullptr) << problem.Message();
    const QDir details(Env("TESSALY_SOURCE_DIR") + QStringLiteral("/tests/sites/data/bazaar/details"));
    int changed = 0;
    for (const QString& file : details.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(file.toStdString());
        const std::string page = ReadBytes(details.filePath(file));
        for (const auto cleanUp : {tessaly::LeadCleanUp::On, tessaly::LeadCleanUp::Off}) {
            tessaly::LeadRecord record;
            tessaly::ParseDetailsPage(*site, page, record, cleanUp);
            const bool on = cleanUp == tessaly::LeadCleanUp::On;
            // For each mode the tool must print exactly the line of the in-process parse.
            // --site-file takes the place of a built-in key.
            const ToolRun r =
                Extract({QStringLiteral("--site-file"), definition, details.filePath(file),
                         QStringLiteral("--clean-up"), on ? QStringLiteral("on") : QStringLiteral("off")});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.out.toStdString(), tessaly::ExportLine(record.Fields()) + '\n') << (on ? "on" : "off");
            if (!on) {
                tessaly::LeadRecord cleaned;
                // Called without a mode, the adapter gives the cleaned-up parse. changed counts
                // the pages whose phones differ from the old extraction's.
                site->ParseDetailsPage(page, cleaned);
                changed += cleaned.Phones != record.Phones ? 1 : 0;
                // Only the contacts differ.
                EXPECT_EQ(cleaned.Headline, record.Headline);
                EXPECT_EQ(cleaned.Description, record.Description);
            }
        }
    }
    // At least one saved page must have different phones in the two parses.
    EXPECT_GT(changed, 0);
}

} // namespace

namespace {

QString Source(const QString& rel)
{
    return Env("TESSALY_SOURCE_DIR") + QLatin1Char('/') + rel;
}

// A copy of the saved Bazaar pages, and of its definition with one change.
struct CheckFixture {
    QTemporaryDir dir;
    QString definition;
    QString pages;

    // The test expects from in the definition, so a needle that no longer matches fails instead of
    // checking the unchanged definition. QByteArray::replace changes every occurrence. The copies
    // live in the temporary directory, which is removed together with the fixture.
    explicit CheckFixture(const QByteArray& from = {}, const QByteArray& to = {})
    {
        definition = dir.filePath(QStringLiteral("bazaar.json"));
        QFile original(Source(QStringLiteral("share/tessaly/sites/bazaar.json")));
        EXPECT_TRUE(original.open(QIODevice::ReadOnly));
        QByteArray text = original.readAll();
        if (!from.isEmpty()) {
            EXPECT_TRUE(text.contains(from));
            text.replace(from, to);
        }
        // The QFile is closed and flushed when the constructor returns, so the definition is
        // complete before Check runs the tool.
        QFile copy(definition);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text);
        pages = dir.filePath(QStringLiteral("pages"));
        const QDir saved(Source(QStringLiteral("tests/sites/data/bazaar")));
        for (const QString& kind : {QStringLiteral("listing"), QStringLiteral("details")}) {
            QDir().mkpath(pages + QLatin1Char('/') + kind);
            for (const QString& name : QDir(saved.filePath(kind)).entryList(QDir::Files))
                EXPECT_TRUE(QFile::copy(saved.filePath(kind + QLatin1Char('/') + name),
                                        pages + QLatin1Char('/') + kind + QLatin1Char('/') + name));
        }
    }
    // --today pins the day, so relative and yearless dates on the saved pages read the same on
    // every run.
    ToolRun Check() const { return Extract({"--site-file", definition, "--check", pages, "--today", "2026-06-17"}); }
};

} // namespace

TEST(ExtractToolTest, CheckProvesADefinitionOnSavedPages)
{
    const CheckFixture fixture;
    const ToolRun r = fixture.Check();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The summary counts pages by kind: three listing pages, eight details pages, and nothing
    // unrecognised.
    EXPECT_TRUE(r.out.contains(": 3 listing, 8 details, 0 other.")) << r.out.toStdString();
    // The " +" in each pattern allows for the padding that lines up the report's columns.
    EXPECT_TRUE(r.out.contains(QRegularExpression("  ads +3 of 3 \\(63 ad links\\)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("  Headline +8 of 8\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("  Date Posted +8 of 8, read as a date on 8")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("No problems.\n")) << r.out.toStdString();
}

TEST(ExtractToolTest, CheckFailsOnAnEmptyFieldOrADifference)
{
    // The site renamed its location's class: empty on every details page.
    const CheckFixture renamed("\".ad-details__location\"", "\".ad-location\"");
    ToolRun r = renamed.Check();
    // Status 1 means the check found a fault on the pages. A refused definition gives status 2, as
    // the last test shows.
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("  Location +0 of 8\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("details/sofa-drei-sitze-hocker-58310001.html: Location is empty"))
        << r.out.toStdString();

    // A page that differs from its expected file.
    const CheckFixture changed;
    // Each details page has an expected file beside it. Editing that file, not the page, makes the
    // check report the expected value against the value it got.
    const QString expected = changed.pages + QStringLiteral("/details/sofa-drei-sitze-hocker-58310001.expected.json");
    QFile file(expected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    ASSERT_TRUE(text.contains("Sofa drei Sitze & Hocker"));
    text.replace("Sofa drei Sitze & Hocker", "Sofa drei Sitze");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    r = changed.Check();
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Headline: expected \"Sofa drei Sitze\", got \"Sofa drei Sitze & Hocker\""))
        << r.out.toStdString();

    // Listing pages on which the ads' selector finds nothing.
    const CheckFixture noAds("li.ad-item:not(.ad-item--sponsored)", "li.ad-entry");
    // After the ads selector is renamed, every listing page lacks ad links. The report names the
    // first listing page.
    r = noAds.Check();
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("listing/page1.html: a listing page on which listing.ads finds no ad link"))
        << r.out.toStdString();
}

TEST(ExtractToolTest, ABadDefinitionIsRefusedWithStatusTwo)
{
    // The unclosed bracket makes the selector at listing.ready unparsable, so the definition is
    // refused before any page is read.
    const CheckFixture broken("\"main.search nav.pagination\"", "\"main.search nav.pagination[\"");
    const ToolRun r = broken.Check();
    EXPECT_EQ(r.exitCode, 2);
    // The refusal names the definition's path and the key at fault. It goes to standard error
    // only.
    EXPECT_TRUE(r.err.contains(broken.definition + " refused at \"listing.ready\": the selector"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}
