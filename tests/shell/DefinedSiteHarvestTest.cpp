// End-to-end harvests of a site defined as data: the real main window and
// browser against the Bazaar sample site on loopback, with the definition
// that comes with Tessaly, and with a copy of it that no longer fits the
// site's pages.
#include "core/results/ResultsModel.h"
#include "core/sites/SiteRegistry.h"
#include "gui/browser/BrowserView.h"
#include "gui/shell/MainWindow.h"
#include "SampleSites.h"
#include "SourceTree.h"
#include "TestClock.h"
#include "WaitFor.h"
#include "WindowControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::ChooseInterval;
using tessaly::testing::Find;
using tessaly::testing::ReadFile;
using tessaly::testing::SourceFile;
using tessaly::testing::TestClock;
using tessaly::testing::WaitFor;
using namespace tessaly::samplesites;

namespace {

class DefinedSiteHarvest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid() && userSites_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", settingsDir_.path().toUtf8());
        // The lead store goes there too, never into the user's data folder.
        qputenv("TESSALY_DATA_DIR", settingsDir_.path().toUtf8());
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
        // The user's copy of Bazaar's definition from before the site renamed
        // its headline's class.
        QByteArray old = ReadFile(SourceFile("share/tessaly/sites/bazaar.json"));
        old.replace("\"key\": \"bazaar\"", "\"key\": \"bazaar-old\"");
        old.replace("\"name\": \"Bazaar\"", "\"name\": \"Bazaar (old)\"");
        old.replace("\"Headline\": \"h1.ad-title\"", "\"Headline\": \"h1.title\"");
        QFile file(userSites_.filePath("bazaar-old.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        const std::vector<DefinitionProblem> problems = SiteRegistry::LoadDefinitions(
            {SourceFile("share/tessaly/sites").toStdString(), userSites_.path().toStdString()});
        for (const DefinitionProblem& problem : problems)
            ADD_FAILURE() << problem.Message();
        ASSERT_TRUE(server_.Listen());
    }
    void TearDown() override { SiteRegistry::LoadDefinitions({}); }

    // Runs one harvest from Bazaar's first listing page with the site of
    // this list entry, and waits for its end; the status it ended with.
    QString Harvest(MainWindow& window, const QString& entry)
    {
        QComboBox* sites = Find<QComboBox>(window, "siteList");
        const int index = sites->findText(entry);
        EXPECT_GE(index, 4) << entry.toStdString() << " is not in the site list after the built-in sites";
        sites->setCurrentIndex(index);
        ChooseInterval(window, 1); // Last 7 days
        QLabel* status = Find<QLabel>(window, "mainStatus");
        status->clear();
        Find<QLineEdit>(window, "address")
            ->setText(QString::fromUtf8(server_.BaseUrl()) +
                      QString::fromStdString(FindSampleSite("bazaar")->firstListing));
        Find<QPushButton>(window, "go")->click();
        Find<QPushButton>(window, "startHarvest")->click();
        EXPECT_TRUE(WaitFor([&] { return status->text().startsWith(kRunCompletedText); }, 60000))
            << "status: " << status->text().toStdString() << "\nrows: " << window.results().Count();
        return status->text();
    }

    QTemporaryDir settingsDir_;
    QTemporaryDir userSites_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
};

TEST_F(DefinedSiteHarvest, TheShippedDefinitionHarvestsWhatAPersonReads)
{
    MainWindow window(TestClock());
    window.show();
    const QString status = Harvest(window, QStringLiteral("Bazaar"));
    EXPECT_EQ(status, kRunCompletedText);

    // The first listing page's ads up to the first one older than seven
    // days (the sponsored entry is no ad), each once.
    const ResultsModel& rows = window.results();
    EXPECT_EQ(rows.Count(), 16);
    for (const HttpRequest& request : server_.Http().Requests()) {
        EXPECT_FALSE(request.path.contains("/partner/")) << request.target.toStdString();
        EXPECT_NE(request.target, "/bazaar/moebel/?page=2");
    }

    // The ads whose details pages are kept with their expected fields.
    const QDir saved(SourceFile("tests/sites/data/bazaar/details"));
    int compared = 0;
    for (const QString& name : saved.entryList({"*.expected.json"}, QDir::Files)) {
        const QJsonObject expected = QJsonDocument::fromJson(ReadFile(saved.filePath(name))).object();
        const QString id = name.section('-', -1).section('.', 0, 0);
        const LeadRecord* row = nullptr;
        for (int i = 0; i < rows.Count(); ++i)
            if (QString::fromStdString(rows.Row(i).DetailsUrl).endsWith(id))
                row = &rows.Row(i);
        if (!row)
            continue; // older than the interval
        ++compared;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(row->Category, expected.value("Category").toString().toStdString());
        EXPECT_EQ(row->Location, expected.value("Location").toString().toStdString());
        EXPECT_EQ(row->Headline, expected.value("Headline").toString().toStdString());
        EXPECT_EQ(row->Description, expected.value("Description").toString().toStdString());
        EXPECT_EQ(row->Emails, expected.value("Emails").toString().toStdString());
        EXPECT_EQ(row->Phones, expected.value("Phones").toString().toStdString());
        EXPECT_FALSE(row->DatePosted.empty());
    }
    EXPECT_GE(compared, 4);
}

TEST_F(DefinedSiteHarvest, ADefinitionThatNoLongerFitsIsToldAtTheEnd)
{
    MainWindow window(TestClock());
    window.show();
    const QString status = Harvest(window, QStringLiteral("Bazaar (old)"));
    EXPECT_EQ(status, QString::fromUtf8(kRunCompletedText) +
                          QStringLiteral(" Headline was empty for 17 of 17 ads: the site may have changed its pages."));
    EXPECT_EQ(window.results().Count(), 16);
}

} // namespace
