// The main window on a virtual display: start-up state, the interval rules,
// and a harvest through the real browser against pages served on loopback.
#include "core/results/ResultsModel.h"
#include "core/sites/SiteRegistry.h"
#include "core/web/HttpFetcher.h"
#include "gui/browser/BrowserView.h"
#include "gui/shell/DateField.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/ResultsPanel.h"
#include "gui/shell/RunBar.h"
#include "gui/shell/StatusPanel.h"
#include "gui/shell/UpdatePacer.h"
#include "LoopbackHttpServer.h"
#include "TestClock.h"
#include "WaitFor.h"
#include "WindowControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::ChooseInterval;
using tessaly::testing::Find;
using tessaly::testing::TestClock;
using tessaly::testing::WaitFor;

namespace {

// Every window of these tests keeps its settings in a scratch folder and
// asks an update server that is not there.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", settingsDir_.path().toUtf8());
        // The lead store goes there too, never into the user's data folder.
        qputenv("TESSALY_DATA_DIR", settingsDir_.path().toUtf8());
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
    }
    QTemporaryDir settingsDir_;
};

// A Craigslist listing page with ads 1 to `ads`, and a next-page link when
// `next` is not empty.
QByteArray ListingPage(const QByteArray& base, int ads, const QByteArray& next = QByteArray())
{
    QByteArray page = "<html><body><table summary=\"\" width=\"100%\"><tr><td>cl</td></tr></table>"
                      "<h4 class=\"ban\">Mon Dec 06</h4><blockquote>";
    for (int i = 1; i <= ads; ++i)
        page += "<p><a href=\"" + base + "/details/" + QByteArray::number(i) + ".html\">Ad " + QByteArray::number(i) +
                "</a></p>";
    page += "</blockquote>";
    if (!next.isEmpty())
        page += "<p align=\"center\"><font size=\"4\"><a href=\"" + next + "\">next 100 postings</a></font></p>";
    page += "<div id=\"footer\">f</div></body></html>";
    return page;
}

int RequestsFor(const LoopbackHttpServer& server, const QByteArray& path)
{
    int count = 0;
    for (const HttpRequest& request : server.Requests())
        count += request.path == path ? 1 : 0;
    return count;
}

// The browser asks for /favicon.ico on its own, at a moment of its choosing
// (late on a loaded machine); that request is not the run's.
int RequestsBesidesTheIcon(const LoopbackHttpServer& server)
{
    return static_cast<int>(server.Requests().size()) - RequestsFor(server, "/favicon.ico");
}

QByteArray DetailsPage(int i,
                       const QByteArray& date = TestClock().Today().toString(Qt::ISODate).toUtf8() + ", 3:45PM EST")
{
    return "<html><body><div class=\"bchead\"><a href=\"/\">cl</a> &gt; <a href=\"/c\">city</a> &gt; "
           "<a href=\"/c/sss\">for sale</a> &gt; <a href=\"/c/sss/fur\">furniture</a></div>"
           "<h2>Item " +
           QByteArray::number(i) + " - cheap</h2><hr>Date: " + date +
           "<br>"
           "<div id=\"userbody\">Call 415-555-014" +
           QByteArray::number(i) + " or mail seller" + QByteArray::number(i) + "@example.com</div></body></html>";
}

TEST_F(MainWindowTest, StartsWithTheDocumentedState)
{
    MainWindow window(TestClock());
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tessaly 2.02");
    EXPECT_EQ(Find<QComboBox>(window, "siteList")->currentIndex(), 0);
    // One entry per registered site, in registry order; the four sites keep
    // their texts and places.
    ASSERT_EQ(Find<QComboBox>(window, "siteList")->count(), SiteRegistry::Count());
    for (int i = 0; i < SiteRegistry::Count(); ++i)
        EXPECT_EQ(Find<QComboBox>(window, "siteList")->itemText(i),
                  QString::fromUtf8(SiteRegistry::At(i)->HomeEntry()));
    const QStringList sites = {"http://www.craigslist.org (International)", "http://www.backpage.com (International)",
                               "http://www.kijiji.it (Italy)", "http://www.bakeca.it (Italy)"};
    for (int i = 0; i < sites.size(); ++i)
        EXPECT_EQ(Find<QComboBox>(window, "siteList")->itemText(i), sites[i]);
    EXPECT_EQ(Find<QComboBox>(window, "intervalList")->currentText(), "Today");
    EXPECT_FALSE(Find<DateField>(window, "startDate")->isEnabled());
    EXPECT_FALSE(Find<DateField>(window, "endDate")->isEnabled());
    EXPECT_TRUE(Find<DateField>(window, "startDate")->isEmpty());
    EXPECT_EQ(Find<RunBar>(window, "runBar")->startDate(), TestClock().Today());
    EXPECT_EQ(Find<QLabel>(window, "exportedCount")->text(), "0 exported items");
    EXPECT_EQ(Find<QLabel>(window, "itemCount")->text(), "0 items");
    EXPECT_EQ(Find<QLabel>(window, "exportMode")->text(), "Mode: Manual Export");
    EXPECT_EQ(Find<QProgressBar>(window, "progress")->value(), 0);
    EXPECT_EQ(Find<QToolButton>(window, "browserForward")->toolTip(), "Go Forward");
}

// Every visible control lies inside its parent, overlaps no sibling, and is
// at least as large as it needs to be to show its text.
void ExpectTidyLayout(QWidget* parent, QStringList& problems)
{
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> visible;
    for (QWidget* child : children)
        if (child->isVisible() && !child->isWindow())
            visible.append(child);
    for (int i = 0; i < visible.size(); ++i) {
        QWidget* w = visible[i];
        const QString name = QString::fromUtf8(w->metaObject()->className()) + " '" + w->objectName() + "'";
        if (!parent->rect().contains(w->geometry()))
            problems << name + " sticks out of its parent";
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            if (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height())
                problems << name + " is clipped";
        for (int j = i + 1; j < visible.size(); ++j)
            if (w->geometry().intersects(visible[j]->geometry()))
                problems << name + " overlaps " + visible[j]->metaObject()->className();
        ExpectTidyLayout(w, problems);
    }
}

TEST_F(MainWindowTest, LayoutAtTheDesignSizeHasNoOverlapsAndIsSavedAsAScreenshot)
{
    MainWindow window(TestClock());
    window.show();
    QTest::qWait(300);
    EXPECT_EQ(window.centralWidget()->width(), 1008);
    EXPECT_GE(window.centralWidget()->height() + window.statusBar()->height(), 641);
    QStringList problems;
    ExpectTidyLayout(&window, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    const QString dir = qEnvironmentVariable("TESSALY_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(window.grab().save(dir + "/main-window.png"));
}

// Tab goes through the controls in the order they are laid out.
TEST_F(MainWindowTest, TabGoesThroughTheControlsInLayoutOrder)
{
    MainWindow window(TestClock());
    window.show();
    const QStringList expected = {
        "siteList",        "intervalList",   "startHarvest",   "stopHarvest", "openSettings",
        "checkForUpdates", "showAbout",      "browserHome",    "browserBack", "browserForward",
        "browserStop",     "browserReload",  "address",        "go",          "resultsView",
        "selectAll",       "clearSelection", "deleteSelected", "deleteAll",   "exportResults",
        "openDetails"};
    QStringList chain;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
        if (!w->objectName().isEmpty() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            expected.contains(w->objectName()))
            chain << w->objectName();
    EXPECT_EQ(chain, expected);
}

// Paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

LeadRecord Lead(int i)
{
    const std::string n = std::to_string(i);
    return {
        "cat", "loc", "Item " + n, "desc", "a" + n + "@example.com", "555", "2024-01-01", "http://example.com/" + n};
}

// A burst of what a run tells the status bar reaches the screen as one
// change, the latest value of each panel winning; nothing is shown before
// the pacer is due.
TEST_F(MainWindowTest, TheStatusBarShowsABurstOnceWithTheLatestValues)
{
    UpdatePacer pacer;
    StatusPanel status(pacer);
    status.resize(1000, 30);
    status.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
    QTest::qWait(100);
    auto* text = Find<QLabel>(status, "mainStatus");
    auto* gauge = Find<QProgressBar>(status, "progress");
    PaintCounter textPaints(text);
    PaintCounter gaugePaints(gauge);
    for (int i = 1; i <= 200; ++i) {
        status.setMainStatus(QStringLiteral("Getting url: %1").arg(i));
        status.setGaugeMaximum(1000);
        status.setGaugeValue(i);
        status.setItemsText(QStringLiteral("%1 items").arg(i));
        status.setExportedText(QStringLiteral("%1 exported items").arg(i));
    }
    EXPECT_EQ(status.gaugeMaximum(), 1000); // what the fetcher reads back
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(gauge->value(), 0);
    EXPECT_TRUE(pacer.isPending());
    QTest::qWait(4 * UpdatePacer::kIntervalMs);
    EXPECT_EQ(text->text(), "Getting url: 200");
    EXPECT_EQ(gauge->maximum(), 1000);
    EXPECT_EQ(gauge->value(), 200);
    EXPECT_EQ(Find<QLabel>(status, "itemCount")->text(), "200 items");
    EXPECT_EQ(Find<QLabel>(status, "exportedCount")->text(), "200 exported items");
    EXPECT_LE(textPaints.paints, 2);
    EXPECT_LE(gaugePaints.paints, 2);
    EXPECT_GE(textPaints.paints, 1);
}

// The gauge held back keeps QProgressBar's rules, so what shows after the
// flush is what the same calls made on the widget would show.
TEST_F(MainWindowTest, TheGaugeHeldBackEndsAsTheWidgetWould)
{
    struct Step {
        bool maximum;
        int number;
    };
    const std::vector<std::vector<Step>> cases = {
        {{true, 5000}, {false, 4000}, {true, 100}}, // a maximum below the value empties it
        {{true, 0}, {false, 7}},                    // busy: any value is taken
        {{true, 100}, {false, 300}},                // beyond the maximum: ignored
        {{true, 100}, {false, 40}, {true, 40}, {false, 20}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        UpdatePacer pacer;
        StatusPanel status(pacer);
        QProgressBar reference;
        reference.setRange(0, 100);
        reference.setValue(0);
        for (const Step& step : cases[i]) {
            if (step.maximum) {
                status.setGaugeMaximum(step.number);
                reference.setMaximum(step.number);
            } else {
                status.setGaugeValue(step.number);
                reference.setValue(step.number);
            }
        }
        pacer.flushNow();
        auto* gauge = Find<QProgressBar>(status, "progress");
        EXPECT_EQ(gauge->minimum(), reference.minimum()) << i;
        EXPECT_EQ(gauge->maximum(), reference.maximum()) << i;
        EXPECT_EQ(gauge->value(), reference.value()) << i;
    }
}

// Rows handed over in a burst go into the list as one insertion, in order.
TEST_F(MainWindowTest, RowsInABurstGoIntoTheListAsOneInsertion)
{
    UpdatePacer pacer;
    ResultsPanel panel(pacer);
    ResultsModel& model = panel.model();
    std::vector<std::pair<int, int>> inserts;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserts.emplace_back(first, last); });
    for (int i = 1; i <= 50; ++i)
        EXPECT_EQ(panel.appendRow(Lead(i)), i);
    EXPECT_EQ(model.Count(), 0);
    QTest::qWait(4 * UpdatePacer::kIntervalMs);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0], std::make_pair(0, 49));
    ASSERT_EQ(model.Count(), 50);
    EXPECT_EQ(model.Row(0).Headline, "Item 1");
    EXPECT_EQ(model.Row(49).Headline, "Item 50");
    EXPECT_EQ(panel.appendRow(Lead(51)), 51);
}

// Rows still held back when a list command runs are part of what it reads:
// Delete All leaves none behind to show up later, Export writes them.
TEST_F(MainWindowTest, ListCommandsReadTheRowsHeldBack)
{
    struct Case {
        const char* what;
        const char* button;
        int rowsAfter;
    };
    const Case cases[] = {{"Delete All", "deleteAll", 0}, {"Export Results", "exportResults", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow window(TestClock());
        window.show();
        QTest::qWait(200);
        for (int i = 1; i <= 3; ++i) {
            HarvestedAd ad;
            ad.record = Lead(i);
            ad.fate = LeadFate::Row;
            emit window.engine().adHarvested(ad, RunCounts());
        }
        QTemporaryDir dir;
        const QString file = dir.filePath("leads.csv");
        MessageBox::SetNextAnswer(IMessageBox::AnswerOk);
        QTimer::singleShot(0, &window, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        Find<QPushButton>(window, c.button)->click();
        QTest::qWait(4 * UpdatePacer::kIntervalMs);
        EXPECT_EQ(window.results().Count(), c.rowsAfter);
        EXPECT_EQ(Find<QLabel>(window, "itemCount")->text(), QStringLiteral("%1 items").arg(c.rowsAfter));
        if (c.rowsAfter > 0) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(written.readAll().count("\r\n"), 1 + c.rowsAfter);
            EXPECT_EQ(Find<QLabel>(window, "exportedCount")->text(), "3 exported items");
        }
        MessageBox::TakeShownTexts();
    }
}

TEST_F(MainWindowTest, SiteHomeUrlTakesTheTextBeforeTheParenthesis)
{
    EXPECT_EQ(SiteHomeUrl("http://www.kijiji.it (Italy)"), "http://www.kijiji.it");
    EXPECT_EQ(SiteHomeUrl("  http://a.b\t(x) (y)"), "http://a.b");
    EXPECT_EQ(SiteHomeUrl("http://no-region.example "), "http://no-region.example ");
}

TEST_F(MainWindowTest, IntervalListSetsTheStartDateAndTheEnabling)
{
    MainWindow window(TestClock());
    const QDate today = TestClock().Today();
    struct Case {
        int index;
        QDate start;
        bool enabled;
    };
    const Case cases[] = {
        {1, today.addDays(-7), false}, {2, today.addDays(-30), false}, {3, today, true}, {0, today, false}};
    for (const Case& c : cases) {
        ChooseInterval(window, c.index);
        EXPECT_EQ(Find<DateField>(window, "startDate")->date(), c.start) << c.index;
        EXPECT_EQ(Find<DateField>(window, "startDate")->isEnabled(), c.enabled) << c.index;
        EXPECT_EQ(Find<DateField>(window, "endDate")->isEnabled(), c.enabled) << c.index;
    }

    // An end date entered under "Custom Interval" survives a switch to "Today".
    ChooseInterval(window, 3);
    Find<DateField>(window, "endDate")->setDate(today.addDays(-2));
    ChooseInterval(window, 0);
    EXPECT_EQ(Find<RunBar>(window, "runBar")->endDate(), today.addDays(-2));
    EXPECT_FALSE(Find<DateField>(window, "endDate")->isEnabled());
}

std::string Iso(const QDate& date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// Opens the field's calendar popup with a click on its drop-down arrow, at
// the field's right end.
QCalendarWidget* OpenCalendar(DateField* field)
{
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 5, field->height() / 2));
    QCalendarWidget* calendar = field->calendarWidget();
    return WaitFor([&] { return calendar->isVisible(); }, 5000) ? calendar : nullptr;
}

TEST_F(MainWindowTest, AnEmptyDateFieldOpensItsCalendarAtToday)
{
    MainWindow window(TestClock());
    window.show();
    ChooseInterval(window, 3);
    DateField* field = Find<DateField>(window, "endDate");
    ASSERT_TRUE(field->isEmpty());
    const QDate today = TestClock().Today();

    QCalendarWidget* calendar = OpenCalendar(field);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(Iso(calendar->selectedDate()), Iso(today));
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    EXPECT_TRUE(field->isEmpty()); // shown, not picked
    calendar->window()->close();
    EXPECT_TRUE(field->isEmpty());

    // Enter picks the day shown.
    ASSERT_NE(OpenCalendar(field), nullptr);
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_FALSE(field->isEmpty());
    EXPECT_EQ(Iso(field->date()), Iso(today));

    // A field with a date opens at that date.
    field->setDate(QDate(2020, 3, 15));
    ASSERT_NE(OpenCalendar(field), nullptr);
    EXPECT_EQ(Iso(calendar->selectedDate()), "2020-03-15");
    EXPECT_EQ(calendar->monthShown(), 3);
    calendar->window()->close();
    EXPECT_EQ(Iso(field->date()), "2020-03-15");
}

// A maximum of 0 (left by a transfer of unknown length) draws the busy
// gauge; after Stop the gauge is empty whatever the last transfer left.
TEST_F(MainWindowTest, StopLeavesAnEmptyGauge)
{
    MainWindow window(TestClock());
    for (const int maximum : {0, 5000}) {
        emit window.engine().transferProgress(maximum, maximum);
        Find<QPushButton>(window, "stopHarvest")->click();
        EXPECT_GT(Find<QProgressBar>(window, "progress")->maximum(), 0) << maximum;
        EXPECT_EQ(Find<QProgressBar>(window, "progress")->value(), 0) << maximum;
    }
}

TEST_F(MainWindowTest, GetDataHarvestsAServedListingPageToTheEnd)
{
    QByteArray base;
    LoopbackHttpServer server([&base](const HttpRequest& request) {
        if (request.path == "/sss/index.html")
            return HttpResponse::Text(200, ListingPage(base, 3));
        if (request.path.startsWith("/details/"))
            return HttpResponse::Text(200, DetailsPage(request.path.mid(9, 1).toInt()));
        return HttpResponse::Text(404, "missing");
    });
    ASSERT_TRUE(server.Listen());
    base = server.BaseUrl();

    MainWindow window(TestClock());
    window.show();
    Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
    Find<QPushButton>(window, "go")->click();
    Find<QPushButton>(window, "startHarvest")->click();
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == kRunCompletedText; }))
        << Find<QLabel>(window, "mainStatus")->text().toStdString();
    EXPECT_FALSE(window.session().Running);
    ASSERT_EQ(window.results().Count(), 3);
    const LeadRecord& first = window.results().Row(0);
    EXPECT_EQ(first.Headline, "Item 1 - cheap");
    EXPECT_EQ(first.Emails, "seller1@example.com");
    EXPECT_EQ(first.Phones, "+14155550141");
    EXPECT_EQ(first.DetailsUrl, base.toStdString() + "/details/1.html");
    EXPECT_EQ(Find<QLabel>(window, "itemCount")->text(), "3 items");
    EXPECT_EQ(Find<QProgressBar>(window, "progress")->value(), 0);
}

// A listing page the browser cannot load is said in the status bar, and the
// run goes on waiting: the user fixes the address and the run harvests it.
TEST_F(MainWindowTest, APageThatCannotBeLoadedIsSaidAndTheRunWaitsForTheFixedAddress)
{
    QByteArray base;
    LoopbackHttpServer server([&base](const HttpRequest& request) {
        if (request.path == "/sss/index.html")
            return HttpResponse::Text(200, ListingPage(base, 2));
        if (request.path.startsWith("/details/"))
            return HttpResponse::Text(200, DetailsPage(request.path.mid(9, 1).toInt()));
        return HttpResponse::Text(404, "<html><body>missing</body></html>");
    });
    ASSERT_TRUE(server.Listen());
    base = server.BaseUrl();

    MainWindow window(TestClock());
    window.show();
    QStringList failures;
    QObject::connect(
        &window.engine(), &HarvestEngine::listingPageFailed, &window,
        [&failures](const QString& address, const QString& reason) { failures << address + " " + reason; });
    Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/typo.html"));
    Find<QPushButton>(window, "go")->click();
    Find<QPushButton>(window, "startHarvest")->click();
    const QString said = QStringLiteral("The page could not be loaded: HTTP 404");
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == said; }))
        << Find<QLabel>(window, "mainStatus")->text().toStdString();
    EXPECT_EQ(failures, QStringList{QString::fromUtf8(base) + "/sss/typo.html HTTP 404"});
    EXPECT_TRUE(window.session().Running);
    EXPECT_EQ(window.engine().CurrentState(), HarvestEngine::State::Running);

    Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
    Find<QPushButton>(window, "go")->click();
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == kRunCompletedText; }))
        << Find<QLabel>(window, "mainStatus")->text().toStdString();
    EXPECT_EQ(window.results().Count(), 2);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(MainWindowTest, AnUnreadableDateKeepsTheAdAndTheRunGoesOnWithoutAMessageBox)
{
    QByteArray base;
    LoopbackHttpServer server([&base](const HttpRequest& request) {
        if (request.path == "/sss/index.html")
            return HttpResponse::Text(200, ListingPage(base, 3));
        if (request.path == "/details/2.html")
            return HttpResponse::Text(200, DetailsPage(2, "yesterday afternoon"));
        if (request.path.startsWith("/details/"))
            return HttpResponse::Text(200, DetailsPage(request.path.mid(9, 1).toInt()));
        return HttpResponse::Text(404, "missing");
    });
    ASSERT_TRUE(server.Listen());
    base = server.BaseUrl();

    MainWindow window(TestClock());
    window.show();
    MessageBox::TakeShownTexts();
    Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
    Find<QPushButton>(window, "go")->click();
    Find<QPushButton>(window, "startHarvest")->click();
    const QString completed =
        QString::fromUtf8(kRunCompletedText) + " (1 ad with an unreadable date was kept undated.)";
    ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == completed; }))
        << Find<QLabel>(window, "mainStatus")->text().toStdString();
    EXPECT_TRUE(MessageBox::TakeShownTexts().isEmpty());
    ASSERT_EQ(window.results().Count(), 3);
    EXPECT_EQ(window.results().Row(1).DatePosted, "yesterday afternoon");
    EXPECT_EQ(window.results().Row(2).Headline, "Item 3 - cheap");
    EXPECT_NE(window.results().Row(2).DatePosted, "yesterday afternoon");
}

// Next-page links that lead back to a page of the run end it as its last
// page: every listing page is loaded once, and the run completes.
TEST_F(MainWindowTest, ARunLoadsEachListingPageOnce)
{
    struct Case {
        const char* what;
        QByteArray page1Next, page2Next;
        int page2Ads;
    };
    const Case cases[] = {
        {"page 1 links to itself", "index.html", "", 1},
        {"page 2 links back to page 1", "index100.html", "index.html", 2},
        {"page 2 repeats the ads of page 1", "index100.html", "index200.html", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray base;
        LoopbackHttpServer server([&](const HttpRequest& request) {
            if (request.path == "/sss/index.html")
                return HttpResponse::Text(200, ListingPage(base, 1, c.page1Next));
            if (request.path == "/sss/index100.html")
                return HttpResponse::Text(200, ListingPage(base, c.page2Ads, c.page2Next));
            if (request.path == "/sss/index200.html")
                return HttpResponse::Text(200, ListingPage(base, 3));
            if (request.path.startsWith("/details/"))
                return HttpResponse::Text(200, DetailsPage(request.path.mid(9, 1).toInt()));
            return HttpResponse::Text(404, "missing");
        });
        ASSERT_TRUE(server.Listen());
        base = server.BaseUrl();

        MainWindow window(TestClock());
        window.show();
        Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
        Find<QPushButton>(window, "go")->click();
        Find<QPushButton>(window, "startHarvest")->click();
        ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == kRunCompletedText; }, 20000))
            << Find<QLabel>(window, "mainStatus")->text().toStdString();
        EXPECT_EQ(RequestsFor(server, "/sss/index.html"), 1);
        EXPECT_LE(RequestsFor(server, "/sss/index100.html"), 1);
        EXPECT_EQ(RequestsFor(server, "/sss/index200.html"), 0);
        EXPECT_EQ(window.results().Count(), c.page2Ads);
    }
}

// Stop in the blank page or the one-second pause between two listing pages:
// the browser is not sent on, the next page is never requested, and a later
// Get Data on page 1 harvests both pages.
TEST_F(MainWindowTest, StopBeforeTheNextPageKeepsTheBrowserFromIt)
{
    enum Moment { OnTheBlankPage, InThePause };
    struct Case {
        const char* what;
        Moment moment;
    };
    const Case cases[] = {{"on the blank page", OnTheBlankPage}, {"in the pause", InThePause}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray base;
        LoopbackHttpServer server([&](const HttpRequest& request) {
            if (request.path == "/sss/index.html")
                return HttpResponse::Text(200, ListingPage(base, 0, "index100.html"));
            if (request.path == "/sss/index100.html")
                return HttpResponse::Text(200, ListingPage(base, 0));
            return HttpResponse::Text(404, "missing");
        });
        ASSERT_TRUE(server.Listen());
        base = server.BaseUrl();

        MainWindow window(TestClock());
        window.show();
        bool armed = true;
        bool stopped = false;
        auto stop = [&] {
            stopped = true;
            Find<QPushButton>(window, "stopHarvest")->click();
        };
        // The blank page's address arrives while BlankAndWait waits for it;
        // its load ends that wait, and the pause follows.
        QObject::connect(Find<BrowserView>(window, "browser"), &QWebEngineView::urlChanged, &window,
                         [&](const QUrl& url) {
                             if (armed && c.moment == OnTheBlankPage && url == QUrl("about:blank")) {
                                 armed = false;
                                 stop();
                             }
                         });
        QObject::connect(Find<BrowserView>(window, "browser"), &QWebEngineView::loadFinished, &window, [&](bool) {
            if (armed && c.moment == InThePause && Find<BrowserView>(window, "browser")->url() == QUrl("about:blank")) {
                armed = false;
                QTimer::singleShot(300, &window, stop);
            }
        });
        Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
        Find<QPushButton>(window, "go")->click();
        Find<QPushButton>(window, "startHarvest")->click();
        ASSERT_TRUE(WaitFor([&] { return stopped; }, 20000));
        // Longer than the pause, the navigation after it and a tick.
        QTest::qWait(2500);
        EXPECT_EQ(RequestsFor(server, "/sss/index100.html"), 0);
        EXPECT_FALSE(window.session().Running);
        EXPECT_FALSE(window.engine().IsPolling());
        EXPECT_FALSE(Find<QLabel>(window, "mainStatus")->text().startsWith("Getting url: "));
        EXPECT_NE(Find<QLabel>(window, "mainStatus")->text(), kRunCompletedText);

        Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
        Find<QPushButton>(window, "go")->click();
        Find<QPushButton>(window, "startHarvest")->click();
        ASSERT_TRUE(WaitFor([&] { return Find<QLabel>(window, "mainStatus")->text() == kRunCompletedText; }, 20000))
            << Find<QLabel>(window, "mainStatus")->text().toStdString();
        EXPECT_EQ(RequestsFor(server, "/sss/index100.html"), 1);
    }
}

// Stop while the run polls a listing page that never becomes complete, also
// while a tick waits for the page's busy script engine: the polling ends, the
// status bar is no longer cleared, and nothing more is requested.
TEST_F(MainWindowTest, StopEndsThePollingOfAPageThatNeverCompletes)
{
    struct Case {
        const char* what;
        bool duringTheRead;
    };
    const Case cases[] = {{"between two polls", false}, {"during the page read", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No footer: never complete. The script keeps the page's engine busy
        // most of the time, so reading the page takes a while.
        LoopbackHttpServer server([](const HttpRequest& request) {
            if (request.path == "/sss/index.html")
                return HttpResponse::Text(
                    200, "<html><body><blockquote><p>loading</p></blockquote><script>"
                         "setInterval(function () { var t = Date.now(); while (Date.now() - t < 400) {} }, 450);"
                         "</script></body></html>");
            return HttpResponse::Text(404, "missing");
        });
        ASSERT_TRUE(server.Listen());

        MainWindow window(TestClock());
        window.show();
        Find<QLineEdit>(window, "address")->setText(QString::fromUtf8(server.BaseUrl() + "/sss/index.html"));
        Find<QPushButton>(window, "go")->click();
        Find<QPushButton>(window, "startHarvest")->click();

        // The probe runs in whichever event loop is running, the page read's
        // included; a tick is on while the run's timer is off.
        int polls = 0;
        bool stopped = false;
        int requestsAtStop = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (stopped || !window.session().Running)
                return;
            if (polls < 2) {
                if (Find<QLabel>(window, "mainStatus")->text().isEmpty()) {
                    ++polls;
                    Find<QLabel>(window, "mainStatus")->setText(QStringLiteral("polled"));
                }
                return;
            }
            const bool inTick = !window.engine().IsPolling();
            if (inTick != c.duringTheRead)
                return;
            stopped = true;
            requestsAtStop = RequestsBesidesTheIcon(server);
            Find<QPushButton>(window, "stopHarvest")->click();
            Find<QLabel>(window, "mainStatus")->setText(QStringLiteral("stopped"));
        });
        probe.start();
        ASSERT_TRUE(WaitFor([&] { return stopped; }, 30000));
        probe.stop();
        QTest::qWait(3000);
        EXPECT_EQ(Find<QLabel>(window, "mainStatus")->text(), "stopped");
        EXPECT_FALSE(window.engine().IsPolling());
        EXPECT_FALSE(window.session().Running);
        EXPECT_EQ(RequestsBesidesTheIcon(server), requestsAtStop);
    }
}

TEST_F(MainWindowTest, StopDuringADetailsFetchEndsTheRunAtOnce)
{
    QByteArray base;
    MainWindow* window = nullptr;
    int completedAtStop = -1;
    LoopbackHttpServer server([&](const HttpRequest& request) {
        if (request.path == "/sss/index.html")
            return HttpResponse::Text(200, ListingPage(base, 2));
        if (!request.path.startsWith("/details/"))
            return HttpResponse::Text(404, "missing");
        // The user presses Stop while this page trickles in; the fetch
        // waits inside the harvest tick, so the press comes from the event
        // loop like a real click.
        QTimer::singleShot(300, window, [&] {
            completedAtStop = server.CompletedResponses();
            Find<QPushButton>(*window, "stopHarvest")->click();
        });
        HttpResponse slow = HttpResponse::Text(200, QByteArray(200000, 'x'));
        slow.chunkSize = 100;
        slow.chunkDelayMs = 50; // the whole page would take well over a minute
        return slow;
    });
    ASSERT_TRUE(server.Listen());
    base = server.BaseUrl();

    MainWindow mainWindow;
    window = &mainWindow;
    mainWindow.show();
    Find<QLineEdit>(mainWindow, "address")->setText(QString::fromUtf8(base + "/sss/index.html"));
    Find<QPushButton>(mainWindow, "go")->click();
    Find<QPushButton>(mainWindow, "startHarvest")->click();
    ASSERT_TRUE(WaitFor(
        [&] { return Find<QLabel>(mainWindow, "mainStatus")->text() == HttpFetcher::kProcessAbortedText; }, 20000))
        << Find<QLabel>(mainWindow, "mainStatus")->text().toStdString();
    // The slow page was cut off, not waited for.
    EXPECT_EQ(server.CompletedResponses(), completedAtStop);
    EXPECT_FALSE(mainWindow.session().Running);
    EXPECT_TRUE(mainWindow.session().StopRequested);
    QTest::qWait(1500);
    EXPECT_FALSE(mainWindow.engine().IsPolling());
    // The second ad was never fetched and the aborted one made no row.
    int detailsRequests = 0;
    for (const HttpRequest& request : server.Requests())
        detailsRequests += request.path.startsWith("/details/") ? 1 : 0;
    EXPECT_EQ(detailsRequests, 1);
    EXPECT_EQ(mainWindow.results().Count(), 0);
}

} // namespace
