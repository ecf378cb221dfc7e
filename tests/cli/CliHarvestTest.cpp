// tessaly-harvest against the sample sites, compared field by field with a
// harvest of the same pages by the engine itself (the site adapters, lead
// intake and the HTTP fetcher, without a browser or a window); and runs
// stopped by SIGTERM or killed, then resumed.
#include "core/harvest/HarvestController.h"
#include "core/results/ExportWriter.h"
#include "core/results/ResultsModel.h"
#include "core/settings/SettingsStore.h"
#include "core/sites/SiteRegistry.h"
#include "HarvestProcess.h"
#include "ReferenceHarvest.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "TestSites.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

enum class Format { Csv, Jsonl };
enum class Interruption { None, Sigterm, Kill };

struct CliCase {
    const char* name; // "<site>_<mode>_<format>"
    const char* site; // the site's key
    bool everyAd;
    Format format;
    Interruption interruption = Interruption::None;
    int maxPages = 0;
    Display display = Display::Inherit;
    bool toStandardOutput = false;
    // After a kill: the ads the file is cut back to (-1: as the kill left
    // it), as if the kill had come right after them.
    int keepAds = -1;
    // --clean-up's value; none: as the settings say.
    const char* cleanUpOption = nullptr;
    // settings.dat says "Lead clean-up: Off".
    bool offInSettings = false;

    bool CleansUp() const { return cleanUpOption ? std::string(cleanUpOption) == "on" : !offInSettings; }
};

std::vector<QByteArray> Lines(const QByteArray& content)
{
    std::vector<QByteArray> lines;
    for (const QByteArray& piece : content.split('\n'))
        lines.push_back(piece);
    return lines;
}

// The CSV the window writes for these ads: "Export Results" of the rows, or
// the automatic-export file of the lines.
QByteArray ExpectedCsv(const std::vector<ReferenceAd>& ads, bool everyAd, const QString& scratch)
{
    if (everyAd) {
        std::string file = ExportFileStart();
        for (const ReferenceAd& ad : ads)
            file += ad.line + kExportLineEnd;
        return QByteArray::fromStdString(file);
    }
    ResultsModel model;
    for (const ReferenceAd& ad : ads)
        model.AddRow(ad.row);
    QString error;
    EXPECT_TRUE(WriteExportFile(scratch, model, &error)) << error.toStdString();
    return ReadAll(scratch);
}

QJsonObject ExpectedJson(const std::string& site, const ReferenceAd& ad)
{
    const LeadRecord& r = ad.row;
    const QDate date = ExpectedDate(site, ad.arrived.DatePosted);
    auto s = [](const std::string& text) { return QJsonValue(QString::fromStdString(text)); };
    // A contact field's entries as a list.
    auto list = [](const std::string& field) {
        QJsonArray entries;
        for (const QString& entry : QString::fromStdString(field).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!entry.trimmed().isEmpty())
                entries.append(entry.trimmed());
        return entries;
    };
    // The free-text fields are trimmed, as in the CSV.
    return QJsonObject{{"category", s(Trim(r.Category))},
                       {"location", s(Trim(r.Location))},
                       {"headline", s(Trim(r.Headline))},
                       {"description", s(Trim(r.Description))},
                       {"emails", list(r.Emails)},
                       {"phones", list(r.Phones)},
                       {"date_posted", s(r.DatePosted)},
                       {"details_url", s(r.DetailsUrl)},
                       {"date", date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
                       {"emails_as_found", list(ad.asFound.Emails)},
                       {"phones_as_found", list(ad.asFound.Phones)}};
}

// Compares the program's output with the engine's ads, line by line; for
// CSV also byte by byte (byte-order mark, header, CR LF).
void ExpectSameAds(const QByteArray& actual, const std::vector<ReferenceAd>& ads, const CliCase& c,
                   const QString& scratch)
{
    if (c.format == Format::Csv) {
        const QByteArray expected = ExpectedCsv(ads, c.everyAd, scratch);
        const std::vector<QByteArray> got = Lines(actual);
        const std::vector<QByteArray> want = Lines(expected);
        EXPECT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
        EXPECT_EQ(actual, expected);
        return;
    }
    ASSERT_TRUE(actual.endsWith('\n'));
    std::vector<QByteArray> got = Lines(actual);
    got.pop_back(); // after the last line end
    ASSERT_EQ(got.size(), ads.size());
    for (std::size_t i = 0; i < ads.size(); ++i) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(got[i], &error);
        ASSERT_TRUE(doc.isObject()) << "line " << i + 1 << ": " << error.errorString().toStdString();
        EXPECT_EQ(doc.object(), ExpectedJson(c.site, ads[i])) << "line " << i + 1 << ": " << got[i].toStdString();
    }
}

int CompleteLines(const QString& path)
{
    return int(ReadAll(path).count('\n'));
}

class CliHarvest : public ::testing::TestWithParam<CliCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Listen());
    }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
};

TEST_P(CliHarvest, WritesTheAdsTheEngineHarvests)
{
    const CliCase& c = GetParam();
    // The harvests with and without clean-up; each ad of the run's carries
    // its contacts as the one without clean-up finds them.
    const std::vector<ReferenceAd> cleaned =
        EngineHarvest(server_, SiteByKey(c.site), c.everyAd, c.maxPages, LeadCleanUp::On);
    const std::vector<ReferenceAd> uncleaned =
        EngineHarvest(server_, SiteByKey(c.site), c.everyAd, c.maxPages, LeadCleanUp::Off);
    std::vector<ReferenceAd> ads = c.CleansUp() ? cleaned : uncleaned;
    ASSERT_EQ(uncleaned.size(), ads.size());
    bool cleanUpShows = false;
    for (std::size_t i = 0; i < ads.size(); ++i) {
        ASSERT_EQ(uncleaned[i].arrived.DetailsUrl, ads[i].arrived.DetailsUrl);
        ads[i].asFound = uncleaned[i].arrived;
        cleanUpShows = cleanUpShows || uncleaned[i].row.Fields() != cleaned[i].row.Fields();
    }
    // The site's ads show whether the run cleaned up or not.
    if (c.cleanUpOption || c.offInSettings) {
        ASSERT_TRUE(cleanUpShows) << "the clean-up changes no ad of " << c.site;
    }

    // The sample sites' documented counts: every link of the three pages;
    // "Last 7 days" 11 + 9 + 2 rows. Bazaar: 21 ads a page, "Last 7 days"
    // ends on its first page.
    if (std::string(c.site) == "bazaar")
        ASSERT_EQ(ads.size(), c.everyAd ? 63u : 16u);
    else
        ASSERT_EQ(ads.size(), c.everyAd ? 28u : c.maxPages == 2 ? 20u : 22u);

    const QString output = Path(c.format == Format::Csv ? "leads.csv" : "leads.jsonl");
    const SampleSite* sample = FindSampleSite(c.site);
    ASSERT_NE(sample, nullptr);
    QStringList args{"--site", c.site, "--url",
                     QString::fromUtf8(server_.BaseUrl()) + QString::fromStdString(sample->firstListing)};
    if (c.cleanUpOption)
        args << "--clean-up" << c.cleanUpOption;
    if (c.offInSettings) {
        AppSettings settings;
        settings.CleanUpLeads = false;
        ASSERT_TRUE(SaveSettings(settings, dir_.filePath("settings.dat").toStdString()));
    }
    args << (c.everyAd ? QStringList{"--every-ad"} : QStringList{"--interval", "7"});
    if (c.maxPages > 0)
        args << "--max-pages" << QString::number(c.maxPages);
    if (c.toStandardOutput)
        args << "--format" << (c.format == Format::Csv ? "csv" : "jsonl");
    else
        args << "--output" << output;
    const QProcessEnvironment env = HarvestEnvironment(dir_.path(), c.display);
    const int headerLines = c.format == Format::Csv ? 1 : 0;

    HarvestProcess first;
    first.Start(args, env);
    if (c.interruption != Interruption::None) {
        // Stopped in the middle of the first listing page.
        ASSERT_TRUE(WaitFor(
            [&] { return CompleteLines(output) >= headerLines + 4 || first.process.state() == QProcess::NotRunning; },
            60000));
        ASSERT_EQ(first.process.state(), QProcess::Running) << first.err.toStdString();
        if (c.interruption == Interruption::Sigterm)
            first.process.terminate();
        else
            first.process.kill();
    }
    ASSERT_TRUE(first.WaitForEnd()) << first.err.toStdString();

    if (c.interruption == Interruption::None) {
        EXPECT_EQ(first.ExitCode(), 0) << first.err.toStdString();
        // Bazaar's "Last 7 days" ends on its first page.
        const bool onePage = std::string(c.site) == "bazaar" && !c.everyAd;
        const QByteArray summary =
            onePage ? QByteArray("completed: 1 listing page,")
                    : QStringLiteral("completed: %1 listing pages").arg(c.maxPages ? c.maxPages : 3).toUtf8();
        EXPECT_TRUE(first.err.contains(summary)) << first.err.toStdString();
        const QByteArray actual = c.toStandardOutput ? first.out : ReadAll(output);
        ExpectSameAds(actual, ads, c, Path("expected.csv"));
        if (!c.toStandardOutput) {
            EXPECT_TRUE(first.out.isEmpty()) << first.out.toStdString();
        }
        return;
    }

    QByteArray stopped = ReadAll(output);
    if (c.keepAds >= 0) {
        int cut = 0;
        for (int line = 0; line < headerLines + c.keepAds; ++line)
            cut = int(stopped.indexOf('\n', cut)) + 1;
        ASSERT_GT(cut, 0);
        stopped.truncate(cut);
        ASSERT_TRUE(QFile(output).resize(cut));
    }
    const int linesThere = int(stopped.count('\n'));
    const int adsThere = linesThere - headerLines;
    ASSERT_GE(adsThere, c.keepAds >= 0 ? c.keepAds : 4);
    ASSERT_LT(adsThere, int(ads.size()));
    if (c.interruption == Interruption::Sigterm) {
        EXPECT_EQ(first.ExitCode(), 130) << first.err.toStdString();
        EXPECT_TRUE(first.err.contains("stopped: 1 listing page")) << first.err.toStdString();
        // Every line complete, and each one the engine's.
        EXPECT_TRUE(stopped.endsWith('\n'));
        ExpectSameAds(stopped, std::vector<ReferenceAd>(ads.begin(), ads.begin() + adsThere), c,
                      Path("expected-part.csv"));
    } else {
        EXPECT_EQ(first.ExitCode(), -1);
        // A kill in the middle of a write leaves a line without its end;
        // the next line's first half stands for it here.
        const QByteArray nextLine =
            c.format == Format::Csv
                ? Lines(ExpectedCsv(ads, c.everyAd, Path("expected.csv")))[std::size_t(linesThere)]
                : QJsonDocument(ExpectedJson(c.site, ads[std::size_t(adsThere)])).toJson(QJsonDocument::Compact);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(nextLine.left(nextLine.size() / 2));
        file.close();
    }

    const qsizetype requestsBefore = server_.Http().Requests().size();
    HarvestProcess resumed;
    EXPECT_EQ(resumed.Run(args << "--resume", env), 0) << resumed.err.toStdString();
    // The ads already in the file are not fetched again; an ad the listing
    // carries twice is fetched for the occurrence the file lacks.
    const auto pathOf = [](const std::string& url) { return QUrl(QString::fromStdString(url)).path().toUtf8(); };
    for (int i = 0; i < adsThere; ++i) {
        const std::string& url = ads[std::size_t(i)].arrived.DetailsUrl;
        const auto occurrences = [&](std::size_t end) {
            return std::count_if(ads.begin(), ads.begin() + std::ptrdiff_t(end),
                                 [&](const ReferenceAd& ad) { return ad.arrived.DetailsUrl == url; });
        };
        qsizetype fetched = 0;
        for (qsizetype r = requestsBefore; r < server_.Http().Requests().size(); ++r)
            fetched += server_.Http().Requests()[r].path == pathOf(url) ? 1 : 0;
        EXPECT_EQ(fetched, occurrences(ads.size()) - occurrences(std::size_t(adsThere))) << url;
    }
    EXPECT_TRUE(resumed.err.contains("completed: 3 listing pages")) << resumed.err.toStdString();
    // The cut line is not counted among the ads already there.
    EXPECT_TRUE(resumed.err.contains(QStringLiteral(": %1 ads already in it").arg(adsThere).toUtf8()))
        << resumed.err.toStdString();
    ExpectSameAds(ReadAll(output), ads, c, Path("expected.csv"));
}

const CliCase kCases[] = {
    {"craigslist_rows_csv", "craigslist", false, Format::Csv, Interruption::None, 0, Display::None},
    {"craigslist_everyad_jsonl", "craigslist", true, Format::Jsonl, Interruption::None, 0, Display::Inherit, true},
    {"backpage_rows_csv", "backpage", false, Format::Csv},
    {"backpage_everyad_jsonl", "backpage", true, Format::Jsonl, Interruption::Sigterm},
    {"kijiji_rows_csv", "kijiji", false, Format::Csv, Interruption::Kill},
    {"kijiji_everyad_jsonl", "kijiji", true, Format::Jsonl},
    {"bakeca_rows_jsonl", "bakeca", false, Format::Jsonl, Interruption::None, 2},
    // Cut between the two occurrences of the ad page 1 carries twice: the
    // resumed run leaves out the first and writes the second.
    {"bakeca_everyad_csv", "bakeca", true, Format::Csv, Interruption::Kill, 0, Display::Inherit, false, 2},
    // A site defined as data, found in the definitions that come with Tessaly.
    {"bazaar_rows_csv", "bazaar", false, Format::Csv},
    {"bazaar_everyad_jsonl", "bazaar", true, Format::Jsonl, Interruption::Sigterm},
    // The lead clean-up: the option, the settings, the option over the
    // settings.
    {"kijiji_rows_jsonl_cleanupoff", "kijiji", false, Format::Jsonl, Interruption::None, 0, Display::Inherit, false, -1,
     "off"},
    {"craigslist_rows_csv_settingsoff", "craigslist", false, Format::Csv, Interruption::None, 0, Display::Inherit,
     false, -1, nullptr, true},
    {"backpage_everyad_csv_cleanupon", "backpage", true, Format::Csv, Interruption::None, 0, Display::Inherit, false,
     -1, "on", true},
};

// The shipped definitions, as tessaly-harvest loads them, for the
// reference harvest in this process.
[[maybe_unused]] const bool kDefinitionsLoaded = [] {
    SiteRegistry::LoadDefinitions({TESSALY_SHIPPED_SITES_DIR});
    return true;
}();

INSTANTIATE_TEST_SUITE_P(Sites, CliHarvest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CliCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
