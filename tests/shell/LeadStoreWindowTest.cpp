// The lead store in the real window with the real browser, against the
// sample sites: "Only new leads" over two windows (a restart), the rows new
// to the store marked, History bringing stored leads back, the new controls
// leaving every other control where it was, and a store file that is no
// store.
#include "core/harvest/HarvestController.h"
#include "core/intake/HarvestSession.h"
#include "core/results/ResultsModel.h"
#include "core/sites/SiteRegistry.h"
#include "core/store/LeadStore.h"
#include "gui/shell/MainWindow.h"
#include "SampleSites.h"
#include "TestClock.h"
#include "TestSites.h"
#include "WaitFor.h"
#include "WindowControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tessaly;
using tessaly::testing::ChooseInterval;
using tessaly::testing::Find;
using tessaly::testing::SiteIndexOf;
using tessaly::testing::TestClock;
using tessaly::testing::WaitFor;
using namespace tessaly::samplesites;

namespace {

class LeadStoreWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", dataDir_.path().toUtf8());
        qputenv("TESSALY_DATA_DIR", dataDir_.path().toUtf8());
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
        ASSERT_TRUE(server_.Listen());
    }
    QString StorePath() const { return dataDir_.filePath("leads.sqlite"); }
    QByteArray FirstListing(const char* key)
    {
        const SampleSite* sample = FindSampleSite(key);
        EXPECT_NE(sample, nullptr);
        return server_.BaseUrl() + QByteArray::fromStdString(sample ? sample->firstListing : "");
    }

    QTemporaryDir dataDir_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
};

// A harvest of "Last 7 days" from the first listing page, to its end.
void Harvest(MainWindow& window, const char* site, const QByteArray& firstListing)
{
    Find<QComboBox>(window, "siteList")->setCurrentIndex(SiteIndexOf(site));
    ChooseInterval(window, 1);
    Find<QLabel>(window, "mainStatus")->clear();
    Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(firstListing));
    Find<QPushButton>(window, "go")->click();
    Find<QPushButton>(window, "startHarvest")->click();
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == kRunCompletedText; }, 90000))
        << "status: " << Find<QLabel>(window, "mainStatus")->text().toStdString();
}

std::set<QByteArray> PathsOf(const ResultsModel& rows)
{
    std::set<QByteArray> paths;
    for (int i = 0; i < rows.Count(); ++i)
        paths.insert(QUrl(QString::fromStdString(rows.Row(i).DetailsUrl)).path().toUtf8());
    return paths;
}

int RequestsFor(LoopbackHttpServer& server, qsizetype from, const std::set<QByteArray>& paths)
{
    int count = 0;
    for (qsizetype r = from; r < server.Requests().size(); ++r)
        count += paths.count(server.Requests()[r].path) ? 1 : 0;
    return count;
}

// Every row's mark as the list paints it: bold where the model marks it.
std::vector<bool> Marks(const ResultsModel& rows)
{
    std::vector<bool> marks;
    for (int i = 0; i < rows.Count(); ++i)
        marks.push_back(rows.data(rows.index(i, 0), ResultsModel::kFirstSeenRole).toBool());
    return marks;
}

// Answers the History dialog when it opens: the site, the days, Load.
void AnswerHistory(const QString& siteName, QDate from, QDate to, bool* answered)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        auto* site = dialog->findChild<QComboBox*>("historySite");
        auto* fromField = dialog->findChild<QDateEdit*>("historyFrom");
        auto* toField = dialog->findChild<QDateEdit*>("historyTo");
        auto* load = dialog->findChild<QPushButton*>("historyLoad");
        *answered = site && fromField && toField && load;
        if (!*answered) {
            dialog->reject();
            return;
        }
        site->setCurrentIndex(site->findText(siteName));
        toField->setDate(to);
        fromField->setDate(from);
        load->click();
    });
    timer->start();
}

// First window: "Only new leads" on, every row new and bold. After a
// restart, a second run with the box fetches no details page of those ads
// and lists none of them; a third without the box fetches and lists them
// again, not bold, and the store counts the sightings.
TEST_F(LeadStoreWindow, OnlyNewLeadsFetchesAndListsNothingOfAnEarlierRunAfterARestart)
{
    std::set<QByteArray> firstPaths;
    int firstRows = 0;
    {
        MainWindow window(TestClock());
        window.show();
        Find<QCheckBox>(window, "onlyNewLeads")->setChecked(true);
        Harvest(window, "kijiji", FirstListing("kijiji"));
        ASSERT_FALSE(HasFatalFailure());
        firstRows = window.results().Count();
        ASSERT_GE(firstRows, 10);
        firstPaths = PathsOf(window.results());
        EXPECT_EQ(Marks(window.results()), std::vector<bool>(std::size_t(firstRows), true));
    }
    {
        LeadStore store;
        ASSERT_TRUE(store.Open(StorePath())) << store.Error().toStdString();
        EXPECT_EQ(store.LeadCount(), firstRows);
        ASSERT_EQ(store.Runs().size(), 1u);
        EXPECT_EQ(store.Runs()[0].end.outcome, "completed");
        EXPECT_TRUE(store.Runs()[0].start.newOnly);
        EXPECT_EQ(store.Runs()[0].start.siteKey, "kijiji");
    }
    {
        MainWindow window(TestClock());
        window.show();
        Find<QCheckBox>(window, "onlyNewLeads")->setChecked(true);
        const qsizetype before = server_.Http().Requests().size();
        Harvest(window, "kijiji", FirstListing("kijiji"));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(RequestsFor(server_.Http(), before, firstPaths), 0);
        EXPECT_EQ(window.results().Count(), 0);
        EXPECT_EQ(Find<QLabel>(window, "itemCount")->text(), "0 items");
    }
    {
        MainWindow window(TestClock());
        window.show();
        EXPECT_FALSE(Find<QCheckBox>(window, "onlyNewLeads")->isChecked());
        const qsizetype before = server_.Http().Requests().size();
        Harvest(window, "kijiji", FirstListing("kijiji"));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GE(RequestsFor(server_.Http(), before, firstPaths), int(firstPaths.size()));
        EXPECT_EQ(PathsOf(window.results()), firstPaths);
        EXPECT_EQ(Marks(window.results()), std::vector<bool>(std::size_t(firstRows), false));
    }
    LeadStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_EQ(store.LeadCount(), firstRows);
    EXPECT_EQ(store.Runs().size(), 3u);
    for (const StoredLead& lead : store.Leads({}))
        EXPECT_GE(lead.timesSeen, 2) << lead.record.DetailsUrl;
}

// In one window the box works within the session too: ads of the window's
// first run are not fetched again by its second.
TEST_F(LeadStoreWindow, OnlyNewLeadsInOneWindowFetchesNoAdTwice)
{
    MainWindow window(TestClock());
    window.show();
    Find<QCheckBox>(window, "onlyNewLeads")->setChecked(true);
    Harvest(window, "bakeca", FirstListing("bakeca"));
    ASSERT_FALSE(HasFatalFailure());
    const std::set<QByteArray> paths = PathsOf(window.results());
    ASSERT_GE(paths.size(), 10u);
    const int rows = window.results().Count();
    const qsizetype before = server_.Http().Requests().size();
    Harvest(window, "bakeca", FirstListing("bakeca"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(RequestsFor(server_.Http(), before, paths), 0);
    EXPECT_EQ(window.results().Count(), rows);
}

// History: stored leads of earlier runs come back into the list of a new
// window, by site and days, unmarked, and count as shown.
TEST_F(LeadStoreWindow, HistoryBringsStoredLeadsBackBySiteAndDays)
{
    std::vector<std::string> harvested;
    {
        MainWindow window(TestClock());
        window.show();
        Harvest(window, "kijiji", FirstListing("kijiji"));
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < window.results().Count(); ++i)
            harvested.push_back(window.results().Row(i).DetailsUrl);
        ASSERT_FALSE(harvested.empty());
    }
    const QDate today = TestClock().Today();
    struct Case {
        const char* site;
        QDate from;
        QDate to;
        bool found;
    };
    const Case cases[] = {
        {"All sites", today.addDays(-7), today, true},
        {"Kijiji Italy", today, today, true},
        {"Bakeca", today.addDays(-7), today, false},
        {"All sites", today.addDays(-7), today.addDays(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.from.toString(Qt::ISODate).toStdString());
        MainWindow window(TestClock());
        window.show();
        auto* site = Find<QComboBox>(window, "siteList");
        std::string name;
        for (int i = 0; i < site->count(); ++i)
            if (i == SiteIndexOf("kijiji"))
                name = SiteRegistry::At(i)->Name();
        const QString siteName = std::string(c.site) == "Kijiji Italy" ? QString::fromStdString(name)
                                 : std::string(c.site) == "Bakeca"
                                     ? QString::fromUtf8(SiteRegistry::At(SiteIndexOf("bakeca"))->Name())
                                     : QString::fromLatin1(c.site);
        bool answered = false;
        AnswerHistory(siteName, c.from, c.to, &answered);
        Find<QPushButton>(window, "showHistory")->click();
        ASSERT_TRUE(answered);
        std::vector<std::string> listed;
        for (int i = 0; i < window.results().Count(); ++i)
            listed.push_back(window.results().Row(i).DetailsUrl);
        EXPECT_EQ(listed, c.found ? harvested : std::vector<std::string>());
        EXPECT_EQ(Find<QLabel>(window, "itemCount")->text(), QStringLiteral("%1 items").arg(listed.size()));
        EXPECT_EQ(Marks(window.results()), std::vector<bool>(listed.size(), false));
        if (c.found) {
            EXPECT_TRUE(window.session().HasSeen(harvested.front()));
            // Shown, so a run takes them as duplicates.
            Harvest(window, "kijiji", FirstListing("kijiji"));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(int(window.results().Count()), int(harvested.size()));
        }
    }
}

// The new controls come after every other one of their rows: shown or
// hidden, nothing else moves or changes size.
TEST_F(LeadStoreWindow, TheNewControlsMoveNoOtherControl)
{
    MainWindow window(TestClock());
    window.show();
    QTest::qWait(200);
    const char* const newControls[] = {"onlyNewLeads", "showHistory", "teachSite"};
    // Every visible widget, named or not (a layout moves them all).
    std::map<QWidget*, QRect> shown;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible())
            shown[w] = QRect(w->mapTo(&window, QPoint()), w->size());
    for (const char* name : newControls)
        Find<QWidget>(window, name)->hide();
    QTest::qWait(200);
    int compared = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || !shown.count(w))
            continue;
        EXPECT_EQ(QRect(w->mapTo(&window, QPoint()), w->size()), shown[w])
            << w->metaObject()->className() << " '" << w->objectName().toStdString() << "'";
        ++compared;
    }
    EXPECT_GE(compared, 30);
    // Under the interval's fields, right of the buttons.
    const QRect box = shown[Find<QWidget>(window, "onlyNewLeads")];
    EXPECT_GT(box.left(), shown[Find<QWidget>(window, "showHistory")].right());
    EXPECT_GT(box.top(), shown[Find<QWidget>(window, "intervalList")].bottom());
    EXPECT_EQ(Find<QCheckBox>(window, "onlyNewLeads")->text(), "Only new leads");
    EXPECT_EQ(Find<QPushButton>(window, "showHistory")->text(), "History");
}

// A store file that is not a store: said in the status bar with its path,
// the box disabled, the file untouched; the window harvests without it.
TEST_F(LeadStoreWindow, AFileThatIsNoStoreIsReportedAndTheWindowHarvestsWithoutIt)
{
    const QByteArray garbage(6000, 'x');
    {
        QFile file(StorePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    MainWindow window(TestClock());
    window.show();
    const QString status = Find<QLabel>(window, "mainStatus")->text();
    EXPECT_TRUE(status.contains(StorePath())) << status.toStdString();
    EXPECT_TRUE(status.contains("not a lead store or is damaged")) << status.toStdString();
    EXPECT_FALSE(Find<QCheckBox>(window, "onlyNewLeads")->isEnabled());
    Harvest(window, "kijiji", FirstListing("kijiji"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(window.results().Count(), 10);
    EXPECT_EQ(Marks(window.results()), std::vector<bool>(std::size_t(window.results().Count()), false));
    QFile file(StorePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

} // namespace
