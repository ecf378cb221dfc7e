// tessaly-harvest writing workbooks (--format xlsx, or an .xlsx file name)
// over the sample sites: the workbook, read back by openpyxl, holds the ads
// of the engine's own harvest of the same pages, each field a text cell and
// each read date a date cell; a run stopped by SIGTERM still writes the ads
// it had; standard output takes the workbook when it is not a terminal; and
// the JSON Lines of a run are trimmed as its CSV is.
#include "core/results/ExportLine.h"
#include "core/results/XlsxWriter.h"
#include "core/sites/SiteRegistry.h"
#include "HarvestProcess.h"
#include "ReferenceHarvest.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "TestSites.h"
#include "XlsxReadBack.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

// Compares the workbook's rows with the engine's ads, cell by cell.
void ExpectSameAds(const XlsxReadBack& book, const std::vector<ReferenceAd>& ads, const std::string& site)
{
    const QJsonArray rows = book.Rows();
    ASSERT_EQ(rows.size(), qsizetype(ads.size() + 1));
    const QJsonArray header = rows[0].toArray();
    ASSERT_EQ(header.size(), 8);
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(header[column].toObject()["value"].toString().toStdString(),
                  kLeadColumnCaptions[std::size_t(column)]);
        EXPECT_TRUE(header[column].toObject()["bold"].toBool());
    }
    EXPECT_EQ(book.sheet["freeze"].toString().toStdString(), "A2");
    EXPECT_EQ(book.sheet["autofilter"].toString().toStdString(), "A1:H" + std::to_string(ads.size() + 1));

    int dates = 0;
    for (std::size_t i = 0; i < ads.size(); ++i) {
        const QJsonArray row = rows[qsizetype(i + 1)].toArray();
        const auto fields = ads[i].row.Fields();
        const QDate date = ExpectedDate(site, ads[i].arrived.DatePosted);
        for (std::size_t column = 0; column < fields.size(); ++column) {
            const QJsonObject cell = row[qsizetype(column)].toObject();
            if (column == 6 && date.isValid()) {
                ++dates;
                EXPECT_TRUE(cell["is_date"].toBool()) << "row " << i + 1;
                EXPECT_EQ(cell["value"].toString(), date.startOfDay().toString(Qt::ISODate)) << "row " << i + 1;
                continue;
            }
            const std::string text = XlsxCellText(fields[column], IsFreeTextColumn(column));
            if (text.empty()) {
                EXPECT_TRUE(cell["value"].isNull()) << "row " << i + 1 << " column " << column;
                continue;
            }
            EXPECT_EQ(cell["type"].toString().toStdString(), "s") << "row " << i + 1 << " column " << column;
            EXPECT_EQ(cell["value"].toString().toStdString(), text) << "row " << i + 1 << " column " << column;
        }
    }
    // The sample sites date their ads: most rows carry a real date.
    EXPECT_GT(dates, int(ads.size()) / 2);
}

enum class Target { FileName, FormatOption, StandardOutput };

struct XlsxCase {
    const char* name;
    const char* site;
    bool everyAd;
    Target target;
    bool sigterm = false;
};

class CliXlsx : public ::testing::TestWithParam<XlsxCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Listen());
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Args(const XlsxCase& c) const
    {
        const SampleSite* sample = FindSampleSite(c.site);
        QStringList args{"--site", c.site, "--url",
                         QString::fromUtf8(server_.BaseUrl()) + QString::fromStdString(sample->firstListing)};
        args << (c.everyAd ? QStringList{"--every-ad"} : QStringList{"--interval", "7"});
        return args;
    }
    QTemporaryDir dir_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
};

TEST_P(CliXlsx, TheWorkbookHoldsTheAdsTheEngineHarvests)
{
    const XlsxCase& c = GetParam();
    const std::vector<ReferenceAd> ads = EngineHarvest(server_, SiteByKey(c.site), c.everyAd);
    ASSERT_GE(ads.size(), 10u);

    QStringList args = Args(c);
    QString workbook = Path("leads.xlsx");
    switch (c.target) {
    case Target::FileName: args << "--output" << workbook; break;
    case Target::FormatOption:
        workbook = Path("leads.out");
        args << "--output" << workbook << "--format"
             << "xlsx";
        break;
    case Target::StandardOutput:
        args << "--format"
             << "xlsx";
        break;
    }
    const QProcessEnvironment env = HarvestEnvironment(dir_.path());
    const qsizetype requestsBefore = server_.Http().Requests().size();
    HarvestProcess run;
    run.Start(args, env);
    if (c.sigterm) {
        // Stopped after a few details pages: nothing is in a file yet.
        ASSERT_TRUE(WaitFor(
            [&] {
                return server_.Http().Requests().size() - requestsBefore >= 6 ||
                       run.process.state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_EQ(run.process.state(), QProcess::Running) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(workbook));
        run.process.terminate();
    }
    ASSERT_TRUE(run.WaitForEnd()) << run.err.toStdString();
    EXPECT_EQ(run.ExitCode(), c.sigterm ? 130 : 0) << run.err.toStdString();

    if (c.target == Target::StandardOutput) {
        QFile file(workbook);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(run.out);
        file.close();
    } else {
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Only the workbook is left in the folder (and what the program keeps
    // there: settings, the lead store), no temporary file.
    for (const QString& entry : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(entry.startsWith(QLatin1Char('.'))) << entry.toStdString();

    const XlsxReadBack book = ReadXlsxBack(workbook);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    if (!c.sigterm) {
        ExpectSameAds(book, ads, c.site);
        return;
    }
    // The ads harvested before the signal, each the engine's.
    const qsizetype written = book.Rows().size() - 1;
    EXPECT_GE(written, 1);
    EXPECT_LT(written, qsizetype(ads.size()));
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1 rows written").arg(written).toUtf8())) << run.err.toStdString();
    ExpectSameAds(book, std::vector<ReferenceAd>(ads.begin(), ads.begin() + written), c.site);
}

const XlsxCase kCases[] = {
    {"kijiji_everyad_filename", "kijiji", true, Target::FileName},
    {"craigslist_rows_format", "craigslist", false, Target::FormatOption},
    {"backpage_rows_stdout", "backpage", false, Target::StandardOutput},
    {"bakeca_everyad_sigterm", "bakeca", true, Target::FileName, true},
};

INSTANTIATE_TEST_SUITE_P(Sites, CliXlsx, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<XlsxCase>& tested) {
                             return std::string(tested.param.name);
                         });

// The JSON Lines of a run hold the free-text fields trimmed, as its CSV
// does (the sample Kijiji ads carry blanks around category and location).
TEST(CliJsonLines, FreeTextFieldsAreTrimmedAsInTheCsv)
{
    QTemporaryDir dir;
    SampleSiteServer server{DefaultSamplesRoot(), TestClock()};
    ASSERT_TRUE(server.Listen());
    const std::vector<ReferenceAd> ads = EngineHarvest(server, SiteByKey("kijiji"), true);
    ASSERT_FALSE(ads.empty());
    // The sample pages hold untrimmed texts, or this would prove nothing.
    const bool untrimmed = std::any_of(ads.begin(), ads.end(), [](const ReferenceAd& ad) {
        return ad.row.Category != Trim(ad.row.Category) || ad.row.Location != Trim(ad.row.Location);
    });
    ASSERT_TRUE(untrimmed);

    const SampleSite* sample = FindSampleSite("kijiji");
    HarvestProcess run;
    const QString output = dir.filePath("leads.jsonl");
    ASSERT_EQ(run.Run({"--site", "kijiji", "--every-ad", "--output", output, "--url",
                       QString::fromUtf8(server.BaseUrl()) + QString::fromStdString(sample->firstListing)},
                      HarvestEnvironment(dir.path())),
              0)
        << run.err.toStdString();
    const QList<QByteArray> lines = ReadAll(output).trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(ads.size()));
    const char* const keys[] = {"category", "location", "headline", "description"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i]).object();
        const auto fields = ads[std::size_t(i)].row.Fields();
        for (std::size_t k = 0; k < std::size(keys); ++k)
            EXPECT_EQ(object[keys[k]].toString().toStdString(), Trim(fields[k])) << "line " << i + 1 << " " << keys[k];
    }
}

} // namespace
