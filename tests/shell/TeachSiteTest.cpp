// Teach Site end to end: the real window and browser, a user's clicks as
// mouse events at the elements' places on the page, a definition saved,
// and the site harvested with it. Two layouts: Bazaar's lists and cards,
// Tablero's tables. And the cases that go wrong: frames, links to another
// site, ads that cannot be fetched, a name that is taken, Cancel.
#include "core/results/ResultsModel.h"
#include "core/sites/SiteRegistry.h"
#include "gui/browser/BrowserView.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/MessageBox.h"
#include "gui/teach/SiteTeacher.h"
#include "gui/teach/TeachPanel.h"
#include "SampleSites.h"
#include "SourceTree.h"
#include "TestClock.h"
#include "WaitFor.h"
#include "WindowControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>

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

// A script's text result in the page's own world.
QString RunScript(BrowserView& view, const QString& script)
{
    QString result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    WaitFor([&] { return done; }, 10000);
    return result;
}

// Everything the panel shows, to wait for its answer to a click.
QString PanelText(const QWidget& panel)
{
    QString text = Find<QLabel>(panel, "teachStep")->text() + '|' + Find<QLabel>(panel, "teachResult")->text() + '|' +
                   Find<QLineEdit>(panel, "teachSelector")->text();
    const auto* values = Find<QTreeWidget>(panel, "teachValues");
    for (int i = 0; i < values->topLevelItemCount(); ++i)
        text += '|' + values->topLevelItem(i)->text(1);
    return text;
}

class TeachSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir_.isValid());
        qputenv("TESSALY_SETTINGS_DIR", dataDir_.path().toUtf8());
        qputenv("TESSALY_DATA_DIR", dataDir_.path().toUtf8());
        qputenv("TESSALY_UPDATE_URL", "http://127.0.0.1:1/");
        for (const DefinitionProblem& problem : SiteRegistry::LoadDefinitions(SiteRegistry::DefinitionFolders()))
            ADD_FAILURE() << problem.Message();
        ASSERT_TRUE(server_.Listen());
        window_ = std::make_unique<MainWindow>(TestClock());
        window_->show();
        browser_ = Find<BrowserView>(*window_, "browser");
    }
    void TearDown() override
    {
        window_.reset();
        SiteRegistry::LoadDefinitions({});
    }

    QString Address(const QString& path) const { return QString::fromUtf8(server_.BaseUrl()) + path; }

    // Opens a page in the browser as the user does, and waits until it shows
    // the element.
    void Open(const QString& path, const QString& shows)
    {
        Find<QLineEdit>(*window_, "address")->setText(Address(path));
        Find<QPushButton>(*window_, "go")->click();
        ASSERT_TRUE(WaitFor(
            [&] {
                return browser_->url().toString().startsWith(Address(path).section('?', 0, 0)) &&
                       RunScript(*browser_, QStringLiteral("String(document.querySelectorAll(\"%1\").length > 0 && "
                                                           "document.readyState === 'complete')")
                                                .arg(shows)) == QLatin1String("true");
            },
            30000))
            << path.toStdString() << " shows no " << shows.toStdString();
    }

    QWidget& Panel() { return *Find<QWidget>(*window_, "teachPanel"); }

    // The first ad opens in the browser while its fields are asked for; the
    // pointer comes with the page's load.
    void WaitUntilShown(const QString& css)
    {
        EXPECT_TRUE(WaitFor(
            [&] {
                return RunScript(*browser_, QStringLiteral("String(document.querySelectorAll(\"%1\").length > 0 && "
                                                           "document.readyState === 'complete' && "
                                                           "document.documentElement.hasAttribute("
                                                           "'data-tessaly-pointing'))")
                                                .arg(css)) == QLatin1String("true");
            },
            30000))
            << css.toStdString() << " is not shown with the pointer";
    }

    // A click where the user sees the element (scrolled into view first), and
    // the panel's answer.
    QString Click(const QString& css, int index = 0)
    {
        const QString rect = RunScript(
            *browser_, QStringLiteral("(function () { var e = document.querySelectorAll(\"%1\")[%2]; if (!e) return '';"
                                      " e.scrollIntoView({block: 'center'}); var r = e.getBoundingClientRect();"
                                      " return [r.left, r.top, r.width, r.height].join(','); })()")
                           .arg(css)
                           .arg(index));
        const QStringList parts = rect.split(',');
        EXPECT_EQ(parts.size(), 4) << "no element " << css.toStdString() << " [" << index << "]";
        if (parts.size() != 4)
            return {};
        // Inside the element near its top-left corner: its first line of
        // text, not the margin around it.
        const QPoint at(int(parts[0].toDouble() + std::min(12.0, parts[2].toDouble() / 2)),
                        int(parts[1].toDouble() + std::min(8.0, parts[3].toDouble() / 2)));
        QWidget* target = browser_->focusProxy() ? browser_->focusProxy() : browser_;
        const QString before = PanelText(Panel());
        QTest::qWait(150); // the pointer redraws after the scroll
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        EXPECT_TRUE(WaitFor([&] { return PanelText(Panel()) != before; }, 15000))
            << "no answer to a click on " << css.toStdString();
        return Find<QLabel>(Panel(), "teachResult")->text();
    }

    void Press(const char* button)
    {
        auto* push = Find<QPushButton>(Panel(), button);
        ASSERT_TRUE(push->isVisible() && push->isEnabled()) << button;
        push->click();
    }

    QString Step() { return Find<QLabel>(Panel(), "teachStep")->text(); }

    std::vector<QString> Values()
    {
        std::vector<QString> values;
        const auto* tree = Find<QTreeWidget>(Panel(), "teachValues");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            values.push_back(tree->topLevelItem(i)->toolTip(1));
        return values;
    }

    // The steps of a details field: a click and the value it takes on the
    // three ads.
    void TeachField(const char* field, const QString& css, const QString& firstValue)
    {
        ASSERT_TRUE(WaitFor([&] { return Step().contains(QLatin1String(field)); }, 30000)) << Step().toStdString();
        WaitUntilShown(css);
        Click(css);
        const std::vector<QString> values = Values();
        ASSERT_EQ(values.size(), 3u) << field;
        EXPECT_EQ(values[0].toStdString(), firstValue.toStdString()) << field;
        for (const QString& v : values)
            EXPECT_NE(v, QStringLiteral("(empty)")) << field;
    }

    void StartTeaching()
    {
        Find<QPushButton>(*window_, "teachSite")->click();
        ASSERT_TRUE(WaitFor([&] { return Panel().isVisible(); }));
        ASSERT_TRUE(WaitFor([&] {
            return RunScript(*browser_, "String(document.documentElement.hasAttribute('data-tessaly-pointing'))") ==
                   "true";
        }));
        EXPECT_FALSE(Find<QPushButton>(*window_, "startHarvest")->isEnabled());
    }

    // Saves under a name and waits for the site to be chosen.
    void Save(const QString& name)
    {
        Find<QLineEdit>(Panel(), "teachName")->setText(name);
        Press("teachSave");
        ASSERT_TRUE(WaitFor([&] { return !Panel().isVisible(); }, 15000))
            << Find<QLabel>(Panel(), "teachResult")->text().toStdString();
        EXPECT_EQ(Find<QComboBox>(*window_, "siteList")->currentText(), name);
        EXPECT_TRUE(Find<QPushButton>(*window_, "startHarvest")->isEnabled());
    }

    void Harvest(int interval)
    {
        ChooseInterval(*window_, interval);
        QLabel* status = Find<QLabel>(*window_, "mainStatus");
        status->clear();
        ASSERT_TRUE(WaitFor([&] { return !browser_->Busy(); }, 30000));
        Find<QPushButton>(*window_, "startHarvest")->click();
        ASSERT_TRUE(WaitFor([&] { return status->text().startsWith(kRunCompletedText); }, 120000))
            << "status: " << status->text().toStdString();
        EXPECT_EQ(status->text().toStdString(), kRunCompletedText);
    }

    QTemporaryDir dataDir_;
    SampleSiteServer server_{DefaultSamplesRoot(), TestClock()};
    std::unique_ptr<MainWindow> window_;
    BrowserView* browser_ = nullptr;
};

TEST_F(TeachSite, BazaarTaughtByClickingHarvestsEveryAdRight)
{
    Open(QStringLiteral("/bazaar/moebel/"), QStringLiteral(".ad-card__link"));
    StartTeaching();

    // One ad stands for all; the sponsored entry is marked too, until it is
    // clicked.
    EXPECT_EQ(Click(".ad-card__title a", 2), QStringLiteral("22 ads on this page."));
    EXPECT_EQ(Click("a[rel=sponsored]"), QStringLiteral("21 ads on this page."));
    Press("teachNext");
    EXPECT_TRUE(Click("a.pagination__next").startsWith("The next page: " + Address("/bazaar/moebel/?page=2")));
    Press("teachNext");

    TeachField("Headline", "h1.ad-title", "Sofa drei Sitze & Hocker");
    Press("teachNext");
    // A click on a paragraph of the text takes all of it.
    TeachField("Description", ".ad-description__text p",
               "Gut erhaltenes Sofa mit drei Sitzen und passendem Hocker. Bezug: grauer Stoff, waschbar. Maße: 210 × "
               "90 cm Nur Abholung. Anrufe bitte unter +49 30 1234567 ab 18 Uhr.");
    Press("teachNext");
    // The date's machine-readable attribute is taken where there is one.
    TeachField("Date Posted", "time.ad-details__date", "2026-06-17");
    EXPECT_EQ(Find<QComboBox>(Panel(), "teachTake")->currentText().left(22), QStringLiteral("the attribute datetime"));
    Press("teachNext");
    TeachField("Location", ".ad-details__location", "10115 Berlin - Mitte");
    Press("teachNext");
    // The path of categories: every crumb, Home left out by a click.
    ASSERT_TRUE(WaitFor([&] { return Step().contains("Category"); }));
    Find<QCheckBox>(Panel(), "teachEveryMatch")->setChecked(true);
    Click(".breadcrumb__link", 1);
    EXPECT_EQ(Values().at(0), QStringLiteral("Home > Möbel > Sofas"));
    Click(".breadcrumb__link", 0);
    EXPECT_EQ(Values().at(0), QStringLiteral("Möbel > Sofas"));
    Press("teachNext");

    ASSERT_TRUE(WaitFor([&] { return Step().contains("dates"); }));
    EXPECT_TRUE(Values().at(0).endsWith(QStringLiteral("17 June 2026"))) << Values().at(0).toStdString();
    Press("teachNext");

    EXPECT_EQ(Find<QLineEdit>(Panel(), "teachRegion")->text(), QStringLiteral("DE"));
    // A name that is taken: asked, and renamed.
    MessageBox::TakeShownTexts();
    MessageBox::SetNextAnswer(IMessageBox::AnswerCancel);
    Find<QLineEdit>(Panel(), "teachName")->setText("Bazaar");
    Press("teachSave");
    EXPECT_TRUE(MessageBox::TakeShownTexts().join("").contains("There is a site called \"Bazaar\" already"));
    EXPECT_TRUE(Panel().isVisible());
    Save(QStringLiteral("Bazaar Taught"));
    const QString file = dataDir_.filePath("sites/bazaar-taught.json");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(dataDir_.filePath("sites/pages/bazaar-taught/listing.html")));

    Harvest(1); // Last 7 days
    const ResultsModel& rows = window_->results();
    EXPECT_EQ(rows.Count(), 16);
    for (const HttpRequest& request : server_.Http().Requests())
        EXPECT_FALSE(request.path.contains("/partner/")) << request.target.toStdString();
    const QDir saved(SourceFile("tests/sites/data/bazaar/details"));
    int compared = 0;
    for (const QString& name : saved.entryList({"*.expected.json"}, QDir::Files)) {
        const QJsonObject expected = QJsonDocument::fromJson(ReadFile(saved.filePath(name))).object();
        const QString id = name.section('-', -1).section('.', 0, 0);
        for (int i = 0; i < rows.Count(); ++i) {
            const LeadRecord& row = rows.Row(i);
            if (!QString::fromStdString(row.DetailsUrl).endsWith(id))
                continue;
            ++compared;
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(row.Category, expected.value("Category").toString().toStdString());
            EXPECT_EQ(row.Location, expected.value("Location").toString().toStdString());
            EXPECT_EQ(row.Headline, expected.value("Headline").toString().toStdString());
            EXPECT_EQ(row.Description, expected.value("Description").toString().toStdString());
            EXPECT_EQ(row.Emails, expected.value("Emails").toString().toStdString());
            EXPECT_EQ(row.Phones, expected.value("Phones").toString().toStdString());
        }
    }
    EXPECT_GE(compared, 4);
    if (HasFailure())
        ADD_FAILURE() << "The definition taught:\n" << ReadFile(file).toStdString();
}

TEST_F(TeachSite, TableroTaughtByClickingHarvestsEveryAdRight)
{
    const QJsonObject truth = QJsonDocument::fromJson(ReadFile(SourceFile("samples/tablero/ads.json"))).object();
    Open(QStringLiteral("/tablero/furniture/"), QStringLiteral("a.listing-link"));
    StartTeaching();

    // The advertiser's row links to another site.
    EXPECT_TRUE(Click("tr.promo-row a").startsWith("That link leads to another site (ads.example.invalid)"));
    EXPECT_EQ(Click("tr.listing-row a.listing-link", 0), QStringLiteral("15 ads on this page."));
    Press("teachNext");
    EXPECT_TRUE(Click("a.page-next").startsWith("The next page: " + Address("/tablero/furniture/?page=2")));
    Press("teachNext");

    const QJsonObject first = truth.value("ads").toArray().at(0).toObject();
    TeachField("Headline", "h1.ad-headline", first.value("headline").toString());
    Press("teachNext");
    TeachField("Description", "div.ad-body p", first.value("description").toString());
    Press("teachNext");
    // The cell around the date instead of its machine-readable attribute:
    // the date as people read it, and a reading proposed for it.
    TeachField("Date Posted", "td.fact-posted time", TestClock().Today().toString(Qt::ISODate));
    Press("teachLarger");
    EXPECT_EQ(Values().at(0), QLocale::c().toString(TestClock().Today(), "MMM d, yyyy"));
    Press("teachNext");
    TeachField("Location", "td.fact-location", first.value("location").toString());
    Press("teachNext");
    ASSERT_TRUE(WaitFor([&] { return Step().contains("Category"); }));
    Find<QCheckBox>(Panel(), "teachEveryMatch")->setChecked(true);
    Click("a.crumb", 0);
    EXPECT_EQ(Values().at(0), first.value("category").toString());
    Press("teachNext");
    ASSERT_TRUE(WaitFor([&] { return Step().contains("dates"); }));
    EXPECT_TRUE(Values().at(0).endsWith(TestClock().Today().toString("d MMMM yyyy"))) << Values().at(0).toStdString();
    Press("teachNext");
    EXPECT_EQ(Find<QLineEdit>(Panel(), "teachRegion")->text(), QStringLiteral("US"));
    Save(QStringLiteral("Tablero"));

    Harvest(2); // Last 30 days: every ad, every date read
    const QString file = dataDir_.filePath("sites/tablero.json");
    EXPECT_TRUE(QFile::exists(file));
    const ResultsModel& rows = window_->results();
    const QJsonArray ads = truth.value("ads").toArray();
    ASSERT_EQ(rows.Count(), ads.size());
    for (int i = 0; i < ads.size(); ++i) {
        const QJsonObject ad = ads.at(i).toObject();
        const LeadRecord& row = rows.Row(i);
        SCOPED_TRACE(ad.value("url").toString().toStdString());
        EXPECT_EQ(QString::fromStdString(row.DetailsUrl), Address(ad.value("url").toString()));
        EXPECT_EQ(QString::fromStdString(row.Headline), ad.value("headline").toString());
        EXPECT_EQ(row.Description, ad.value("description").toString().toStdString());
        EXPECT_EQ(QString::fromStdString(row.Location), ad.value("location").toString());
        EXPECT_EQ(QString::fromStdString(row.Category), ad.value("category").toString());
        // Listed as the rows show read dates.
        EXPECT_EQ(
            QString::fromStdString(row.DatePosted),
            QLocale::system().toString(TestClock().Today().addDays(-ad.value("days").toInt()), QLocale::ShortFormat));
        QStringList phones;
        for (const QJsonValue& p : ad.value("phones").toArray())
            phones << p.toString();
        QStringList emails;
        for (const QJsonValue& e : ad.value("emails").toArray())
            emails << e.toString();
        EXPECT_EQ(row.Phones, phones.join(',').toStdString());
        EXPECT_EQ(row.Emails, emails.join(',').toStdString());
    }
    if (HasFailure())
        ADD_FAILURE() << "The definition taught:\n" << ReadFile(file).toStdString();
}

// A site of the tests' own: a listing with a frame, a link to another
// site and three ads, the first of which the server does not have and the
// third without a text; and a page without links.
class TeachOddSite : public TeachSite {
protected:
    void SetUp() override
    {
        TeachSite::SetUp();
        ASSERT_TRUE(root_.isValid());
        QDir().mkpath(root_.filePath("odd/ad"));
        const struct {
            const char* path;
            const char* text;
        } files[] = {
            {"odd/index.html", R"(<!DOCTYPE html><html><body><h1>Odd listing</h1>
<iframe src="/odd/frame.html" style="width:400px;height:120px"></iframe>
<p><a class="out" href="http://elsewhere.example.invalid/ad/1">Elsewhere</a></p>
<ul class="ads"><li class="ad"><a href="/odd/ad/1.html">First</a></li>
<li class="ad"><a href="/odd/ad/2.html">Second</a></li>
<li class="ad"><a href="/odd/ad/3.html">Third</a></li></ul></body></html>)"},
            {"odd/frame.html", R"(<!DOCTYPE html><html><body><a href="/odd/ad/1.html">In the frame</a></body></html>)"},
            {"odd/empty.html", "<!DOCTYPE html><html><body><p>Nothing to see.</p></body></html>"},
            {"odd/ad/2.html", "<!DOCTYPE html><html><body><h1>Second ad</h1><p class=\"text\">Text.</p></body></html>"},
            {"odd/ad/3.html", "<!DOCTYPE html><html><body><h1>Third ad</h1></body></html>"},
        };
        for (const auto& f : files) {
            QFile file(root_.filePath(f.path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.text);
        }
        ASSERT_TRUE(odd_.Listen());
    }

    QString OddAddress(const QString& path) const { return QString::fromUtf8(odd_.BaseUrl()) + path; }

    void OpenOddListing()
    {
        Find<QLineEdit>(*window_, "address")->setText(OddAddress("/odd/"));
        Find<QPushButton>(*window_, "go")->click();
        ASSERT_TRUE(WaitFor([&] {
            return RunScript(*browser_, "String(document.querySelectorAll('li.ad').length === 3 && "
                                        "document.readyState === 'complete')") == "true";
        }));
    }

    QTemporaryDir root_;
    SampleSiteServer odd_{root_.path(), TestClock()};
};

TEST_F(TeachOddSite, FramesOtherSitesMissingAdsAndCancel)
{
    // A page without a link says so at once.
    Find<QLineEdit>(*window_, "address")->setText(OddAddress("/odd/empty.html"));
    Find<QPushButton>(*window_, "go")->click();
    ASSERT_TRUE(WaitFor([&] {
        return RunScript(*browser_, "String(document.body !== null && document.body.textContent.indexOf('Nothing') "
                                    ">= 0 && document.readyState === 'complete')") == "true";
    }));
    StartTeaching();
    EXPECT_TRUE(WaitFor(
        [&] { return Find<QLabel>(Panel(), "teachResult")->text().startsWith("This page has no links to click."); }));
    EXPECT_EQ(Click("p"), QStringLiteral("That is not a link. Click the headline of an ad."));
    // Cancel where the page stays: the pointer takes its numbers and its
    // overlay off the page.
    Press("teachCancel");
    EXPECT_TRUE(WaitFor([&] {
        return RunScript(*browser_, "String(document.querySelectorAll('[data-tessaly-n], [data-tessaly-overlay], "
                                    "[data-tessaly-pointing]').length)") == "0";
    }));

    const QString address = OddAddress("/odd/");
    OpenOddListing();
    StartTeaching();

    EXPECT_TRUE(Click("iframe").startsWith("That is inside a frame"));
    EXPECT_TRUE(Click("a.out").startsWith("That link leads to another site (elsewhere.example.invalid)"));
    EXPECT_EQ(Click("h1"), QStringLiteral("That is not a link. Click the headline of an ad."));
    EXPECT_EQ(Click("li.ad a"), QStringLiteral("3 ads on this page."));
    // The page did not follow the clicks.
    EXPECT_EQ(browser_->url().toString(), address);
    Press("teachNext");
    Press("teachNoNextPage");
    // An ad that cannot be fetched is told, and the user can go on.
    ASSERT_TRUE(WaitFor([&] { return Step().contains("Headline"); }, 30000));
    const QString result = Find<QLabel>(Panel(), "teachResult")->text();
    EXPECT_TRUE(result.startsWith("Tessaly could not fetch ad 1 (" + OddAddress("/odd/ad/1.html") + "): HTTP 404"))
        << result.toStdString();
    EXPECT_TRUE(result.endsWith("you can go on.")) << result.toStdString();

    // Cancel: nothing written, the window as it was.
    Press("teachCancel");
    EXPECT_FALSE(Panel().isVisible());
    EXPECT_TRUE(Find<QPushButton>(*window_, "startHarvest")->isEnabled());
    EXPECT_FALSE(QDir(dataDir_.filePath("sites")).exists());
    EXPECT_EQ(Find<QLabel>(*window_, "mainStatus")->text().toStdString(),
              "Teaching the site was cancelled; nothing was saved.");
    // Back on the listing page the teaching started on.
    EXPECT_TRUE(WaitFor([&] { return browser_->url().toString() == address && !browser_->Busy(); }));
}

// The check of the new definition on the pages taught on finds a problem
// (no text on the third ad): asked, and nothing is written until the user
// says save.
TEST_F(TeachOddSite, ACheckThatFindsProblemsAsksBeforeSaving)
{
    OpenOddListing();
    StartTeaching();
    EXPECT_EQ(Click("li.ad a", 1), QStringLiteral("3 ads on this page."));
    Press("teachNext");
    Press("teachNoNextPage");
    // The first ad that could be fetched is the one shown.
    ASSERT_TRUE(WaitFor([&] { return Step().contains("Headline"); }, 30000));
    EXPECT_TRUE(WaitFor([&] { return browser_->url().toString() == OddAddress("/odd/ad/2.html"); }));
    WaitUntilShown("h1");
    Click("h1");
    EXPECT_EQ(Values(), (std::vector<QString>{"(not fetched: HTTP 404)", "Second ad", "Third ad"}));
    Press("teachNext");
    ASSERT_TRUE(WaitFor([&] { return Step().contains("Description"); }));
    Click("p.text");
    EXPECT_EQ(Values(), (std::vector<QString>{"(not fetched: HTTP 404)", "Text.", "(empty)"}));
    EXPECT_TRUE(Find<QLabel>(Panel(), "teachResult")->text().startsWith("The Description is empty on 1 of the 2 ads"));
    Press("teachNext");
    for (const char* field : {"Date Posted", "Location", "Category"}) {
        ASSERT_TRUE(WaitFor([&] { return Step().contains(QLatin1String(field)); })) << field;
        Press("teachSkip");
    }
    ASSERT_TRUE(WaitFor([&] { return Step().contains("name and save"); }));
    Find<QLineEdit>(Panel(), "teachName")->setText("Odd Ads");
    MessageBox::TakeShownTexts();
    MessageBox::SetNextAnswer(IMessageBox::AnswerCancel);
    Press("teachSave");
    const QString asked = MessageBox::TakeShownTexts().join("");
    EXPECT_TRUE(asked.contains("found 1 problem(s)")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("Description")) << asked.toStdString();
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_FALSE(QDir(dataDir_.filePath("sites")).exists());

    MessageBox::SetNextAnswer(IMessageBox::AnswerOk);
    Save(QStringLiteral("Odd Ads"));
    EXPECT_TRUE(QFile::exists(dataDir_.filePath("sites/odd-ads.json")));
    EXPECT_EQ(QDir(dataDir_.filePath("sites/pages/odd-ads")).entryList(QDir::Files),
              (QStringList{"ad-2.html", "ad-3.html", "listing.html"}));
}

} // namespace
