/*
 * Tests LeadIntake, which takes one parsed ad at a time and decides whether the host gets it as a
 * table row, as an export line, or not at all. Each test builds a HarvestSession, AppSettings and
 * a FakeIntakeHost, then feeds records through IntakeLead with a site adapter. It checks three
 * things: the returned outcome, what the fake host recorded (rows, exports, fates, date reads),
 * and how the session changed (seen URLs, Running, the unreadable-date count). The date helpers
 * write a QDate the way each site prints it, so the interval bounds can be probed per site against
 * dates taken from TestClock.
 */
#include "core/intake/LeadIntake.h"
#include "core/results/ExportLine.h"
#include "core/toolkit/MarkupHelpers.h"
#include "IntakeFakes.h"
#include "TestSites.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const SiteAdapter& Craigslist()
{
    return SiteByKey("craigslist");
}

// Builds an ad whose fields are all fixed except the link and the date, so a test varies only what
// intake decides on; later checks rely on the fixed Headline "Oak table".
LeadRecord Ad(const std::string& url, const std::string& date)
{
    LeadRecord r;
    r.Category = "furniture";
    r.Location = "sf";
    r.Headline = "Oak table";
    r.Description = "Solid oak.";
    r.Emails = "a@example.com";
    r.Phones = "415-555-0142";
    r.DatePosted = date;
    r.DetailsUrl = url;
    return r;
}

// Craigslist form: a date, a comma, then a time, e.g. 2011-03-04 gives "2011-03-04, 3:45PM EST";
// the comma matters, since a date without it is treated as unreadable further down.
std::string Iso(QDate d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ", 3:45PM EST";
}
// Uses the C locale so the month name is English whatever the system locale is, e.g. "March 4,
// 2011 9:13 AM".
std::string English(QDate d)
{
    return QLocale::c().toString(d, QStringLiteral("MMMM d, yyyy")).toStdString() + " 9:13 AM";
}
// Day first, e.g. 4 March 2011 gives "04/03/2011".
std::string Slash(QDate d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}
// Day and Italian month name with no year, e.g. "4 Marzo"; QDate months run 1 to 12, hence the
// minus one for the array index.
std::string Italian(QDate d)
{
    static const char* const months[12] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                           "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    return std::to_string(d.day()) + " " + months[d.month() - 1];
}
// Expected form of a rewritten date: the system locale's short format, so the expectations follow
// whatever locale the tests run under.
std::string ShortDate(QDate d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat).toStdString();
}

// intake is declared after session, settings and host because members are built in declaration
// order and it is handed references to them.
class IntakeTest : public ::testing::Test {
protected:
    HarvestSession session;
    AppSettings settings;
    FakeIntakeHost host;
    LeadIntake intake{session, settings, host, TestClock()};
    const QDate today = TestClock().Today();

    // Every test starts with a running session, so a RunEnded outcome can be seen as Running
    // turning false.
    void SetUp() override { session.Running = true; }
};

// In automatic export mode, five ads that rows mode would skip or halt on all come back Added and
// exported unchanged. No row is made, the run goes on, no URL is remembered beyond the one set up
// here, and no date is read.
TEST_F(IntakeTest, AutomaticExportPassesEveryAdOnWithoutChecks)
{
    settings.ExportAutomatic = true;
    settings.ExportFolder = "/home/user/Documents";
    host.start = today.addDays(-1);
    host.end = today.addDays(-1);
    session.Remember("http://x/seen.html");

    const std::vector<LeadRecord> ads = {
        Ad("", Iso(today)),                               // no link
        Ad("  http://X/SEEN.html ", Iso(today)),          // already shown
        Ad("http://x/old.html", Iso(today.addDays(-30))), // older than the interval
        Ad("http://x/new.html", Iso(today.addDays(5))),   // newer than the interval
        Ad("http://x/bad.html", "not a date"),            // would not even convert
    };
    // Taken by value so IntakeLead works on a copy, which is compared with its own untouched twin.
    for (LeadRecord ad : ads) {
        const LeadRecord before = ad;
        EXPECT_EQ(intake.IntakeLead(ad, Craigslist()), IntakeOutcome::Added);
        EXPECT_EQ(ad.DatePosted, before.DatePosted) << "the date is not rewritten in export mode";
    }
    ASSERT_EQ(host.exports.size(), ads.size());
    for (std::size_t i = 0; i < ads.size(); ++i) {
        EXPECT_EQ(host.exports[i].folder, "/home/user/Documents");
        EXPECT_EQ(host.exports[i].baseName, "Results");
        EXPECT_EQ(host.exports[i].line, ExportLine(ads[i].Fields()));
    }
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(host.fates, std::vector<LeadFate>(ads.size(), LeadFate::Exported));
    EXPECT_TRUE(session.Running);
    EXPECT_EQ(session.SeenUrls.size(), 1);
    EXPECT_EQ(session.UnreadableDates, 0) << "export mode reads no date";
}

// A blank link gives the NoAddress fate. A link that matches a remembered one once case and
// surrounding blanks are ignored gives Duplicate; both come back Skipped without ending the run.
TEST_F(IntakeTest, BlankLinksAndDuplicatesAreSkippedSilently)
{
    LeadRecord blank = Ad(" \t ", Iso(today));
    EXPECT_EQ(intake.IntakeLead(blank, Craigslist()), IntakeOutcome::Skipped);

    LeadRecord first = Ad("http://sf.example/fuo/1.html", Iso(today));
    EXPECT_EQ(intake.IntakeLead(first, Craigslist()), IntakeOutcome::Added);
    // Same ad: only the case of the letters and the blanks around it differ.
    LeadRecord again = Ad("  HTTP://SF.EXAMPLE/FUO/1.HTML\t", Iso(today));
    EXPECT_EQ(intake.IntakeLead(again, Craigslist()), IntakeOutcome::Skipped);
    EXPECT_EQ(host.rows.size(), 1u);

    // After "Delete All" the same ad comes in again.
    session.SeenUrls.clear();
    LeadRecord afterClear = Ad("http://sf.example/fuo/1.html", Iso(today));
    EXPECT_EQ(intake.IntakeLead(afterClear, Craigslist()), IntakeOutcome::Added);
    EXPECT_EQ(host.rows.size(), 2u);
    EXPECT_EQ(host.fates,
              (std::vector<LeadFate>{LeadFate::NoAddress, LeadFate::Row, LeadFate::Duplicate, LeadFate::Row}));
}

// Pairs a site key with the function that writes a date in that site's format.
struct SiteDates {
    const char* site;
    std::string (*format)(QDate);
};

// Both bounds are inclusive. Example: with start today-6 and end today-3, an ad from today-2 is
// Skipped as AfterEnd and the run goes on, while one from today-7 gives BeforeStart and ends the
// run. Neither out-of-range ad is remembered.
TEST_F(IntakeTest, IntervalBoundsPerSite)
{
    const SiteDates sites[] = {{"craigslist", &Iso}, {"backpage", &English}, {"kijiji", &Italian}, {"bakeca", &Slash}};
    // Kijiji's dates carry no year; they are read as the latest such day, so
    // the interval may reach back across the turn of the year.
    const QDate start = today.addDays(-6);
    const QDate end = today.addDays(-3);
    for (const SiteDates& s : sites) {
        SCOPED_TRACE(s.site);
        const SiteAdapter& site = SiteByKey(s.site);
        // A fresh session and host per site keep one site's fates and seen URLs out of the next
        // site's checks.
        HarvestSession localSession;
        localSession.Running = true;
        FakeIntakeHost localHost;
        localHost.start = start;
        localHost.end = end;
        LeadIntake localIntake(localSession, settings, localHost);

        LeadRecord onStart = Ad("http://x/start", s.format(start));
        EXPECT_EQ(localIntake.IntakeLead(onStart, site), IntakeOutcome::Added);
        // An accepted ad has its DatePosted rewritten to the short date, whichever site format it
        // came in.
        EXPECT_EQ(onStart.DatePosted, ShortDate(start));
        LeadRecord onEnd = Ad("http://x/end", s.format(end));
        EXPECT_EQ(localIntake.IntakeLead(onEnd, site), IntakeOutcome::Added);

        LeadRecord newer = Ad("http://x/newer", s.format(end.addDays(1)));
        EXPECT_EQ(localIntake.IntakeLead(newer, site), IntakeOutcome::Skipped);
        EXPECT_FALSE(localSession.HasSeen("http://x/newer"));
        EXPECT_TRUE(localSession.Running);

        LeadRecord older = Ad("http://x/older", s.format(start.addDays(-1)));
        EXPECT_EQ(localIntake.IntakeLead(older, site), IntakeOutcome::RunEnded);
        EXPECT_FALSE(localSession.Running);
        EXPECT_FALSE(localSession.HasSeen("http://x/older"));
        EXPECT_EQ(localHost.rows.size(), 2u);
        EXPECT_EQ(localHost.fates,
                  (std::vector<LeadFate>{LeadFate::Row, LeadFate::Row, LeadFate::AfterEnd, LeadFate::BeforeStart}));
        EXPECT_TRUE(localSession.HasSeen("http://x/start"));
    }
}

// A blank Craigslist date is kept as found and passes, even with an interval lying wholly in the
// future. Backpage's empty text falls before start (today+10), so that ad ends the run.
TEST_F(IntakeTest, CraigslistAdWithoutDateIsKeptWhateverTheInterval)
{
    host.start = today.addDays(10);
    host.end = today.addDays(20);
    LeadRecord undated = Ad("http://x/1.html", "   ");
    EXPECT_EQ(intake.IntakeLead(undated, Craigslist()), IntakeOutcome::Added);
    EXPECT_EQ(undated.DatePosted, "   ");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0].DatePosted, "   ");

    // The other sites date an empty text (today here), so the interval applies.
    LeadRecord backpage = Ad("http://x/2", "");
    EXPECT_EQ(intake.IntakeLead(backpage, SiteByKey("backpage")), IntakeOutcome::RunEnded);
}

// The row keeps the link exactly as found, blanks included, while only the date is rewritten.
TEST_F(IntakeTest, RowCarriesRewrittenDate)
{
    host.start = today.addDays(-7);
    LeadRecord ad = Ad(" http://x/1.html ", Slash(today.addDays(-2)));
    ASSERT_EQ(intake.IntakeLead(ad, SiteByKey("bakeca")), IntakeOutcome::Added);
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0].DatePosted, ShortDate(today.addDays(-2)));
    EXPECT_EQ(host.rows[0].DetailsUrl, " http://x/1.html ");
    EXPECT_EQ(host.rows[0].Headline, "Oak table");
    EXPECT_EQ(host.fates, std::vector<LeadFate>{LeadFate::Row});
}

// The host is asked for the interval again for each ad, as dateReads shows. Running is set back to
// true because the first ad ended the run.
TEST_F(IntakeTest, IntervalIsReadAfreshForEveryAd)
{
    host.start = today.addDays(-1);
    LeadRecord a = Ad("http://x/a", Iso(today.addDays(-3)));
    EXPECT_EQ(intake.IntakeLead(a, Craigslist()), IntakeOutcome::RunEnded);
    session.Running = true;
    host.start = today.addDays(-5); // the user widened the interval mid-run
    LeadRecord b = Ad("http://x/b", Iso(today.addDays(-3)));
    EXPECT_EQ(intake.IntakeLead(b, Craigslist()), IntakeOutcome::Added);
    EXPECT_EQ(host.dateReads, 2);
}

// A date text the site's parser cannot read neither halts the run nor drops
// the ad: it becomes a row with the text as found, whatever the interval, and
// the run counts it.
TEST_F(IntakeTest, UnreadableDateIsKeptAsFoundAndCounted)
{
    // Each date here fails its site's parser: wrong shape, a day the month lacks, or bytes that
    // form no date.
    struct Case {
        const char* site;
        std::string date;
    };
    const Case cases[] = {
        {"craigslist", "yesterday afternoon"},
        {"craigslist", "2010-12-07"}, // no comma: not a Craigslist date line
        {"craigslist", std::string("\x01\xFE\xFF-\x80,", 6)},
        {"backpage", "March, sometime"},
        {"kijiji", "31 Aprile"},
        {"bakeca", "31/02/2011"},
    };
    // With the interval wholly in the future, any date that did parse would end the run; Added
    // therefore shows the text was not parsed.
    host.start = today.addDays(10); // no readable date of these ads would pass
    host.end = today.addDays(20);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // A distinct URL per case, so no ad counts as a duplicate of an earlier case.
        const std::string url = "http://x/" + std::to_string(++n) + ".html";
        LeadRecord ad = Ad(url, c.date);
        EXPECT_EQ(intake.IntakeLead(ad, SiteByKey(c.site)), IntakeOutcome::Added);
        ASSERT_EQ(host.rows.size(), std::size_t(n));
        EXPECT_EQ(host.rows.back().DatePosted, c.date);
        EXPECT_EQ(host.rows.back().DetailsUrl, url);
        EXPECT_EQ(host.fates.back(), LeadFate::Row);
        EXPECT_TRUE(session.HasSeen(url));
        EXPECT_EQ(session.UnreadableDates, n);
        EXPECT_TRUE(session.Running);

        // Remembered like any other row: the same ad again is a duplicate
        // and is not counted twice.
        LeadRecord again = Ad(url, c.date);
        // The repeat must come back Skipped as a Duplicate, and the unreadable count must stay at
        // n.
        EXPECT_EQ(intake.IntakeLead(again, SiteByKey(c.site)), IntakeOutcome::Skipped);
        EXPECT_EQ(host.fates.back(), LeadFate::Duplicate);
        EXPECT_EQ(session.UnreadableDates, n);
    }

    // A readable date is not counted.
    host.start = today;
    host.end = today;
    LeadRecord readable = Ad("http://x/readable.html", Iso(today));
    EXPECT_EQ(intake.IntakeLead(readable, Craigslist()), IntakeOutcome::Added);
    EXPECT_EQ(session.UnreadableDates, n);
}

} // namespace

// The host hears of every ad before intake decides on it, with the fields
// the details parser left, whatever intake then makes of it.
TEST(IntakeArrivalTest, HostSeesEveryAdAsItArrives)
{
    // Records each arriving ad together with the number of rows plus export lines at that moment.
    // If that number does not yet include the ad, the host heard of it before intake passed it on.
    struct ArrivalHost : FakeIntakeHost {
        std::vector<std::pair<LeadRecord, const ISiteDates*>> arrived;
        void LeadArriving(const LeadRecord& record, const ISiteDates& site) override
        {
            arrived.push_back({record, &site});
            passedOnBefore.push_back(rows.size() + exports.size());
        }
        std::vector<std::size_t> passedOnBefore; // rows and lines when each ad arrived
    };
    const QDate today = TestClock().Today();
    // Run in both modes, since rows mode drops the duplicate and the old ad while automatic export
    // takes all three.
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic export" : "rows");
        HarvestSession session;
        session.Running = true;
        AppSettings settings;
        settings.ExportAutomatic = automatic;
        ArrivalHost host;
        host.start = today.addDays(-1);
        LeadIntake intake(session, settings, host, TestClock());
        LeadRecord added = Ad(" http://x/1 ", Iso(today));
        LeadRecord duplicate = Ad("HTTP://X/1", Iso(today));
        LeadRecord old = Ad("http://x/2", Iso(today.addDays(-2)));
        intake.IntakeLead(added, Craigslist());
        intake.IntakeLead(duplicate, Craigslist());
        intake.IntakeLead(old, Craigslist());
        ASSERT_EQ(host.arrived.size(), 3u);
        EXPECT_EQ(host.arrived[0].first.DetailsUrl, " http://x/1 ");
        EXPECT_EQ(host.arrived[0].first.DatePosted, Iso(today)); // not yet rewritten
        EXPECT_EQ(host.arrived[1].first.DetailsUrl, "HTTP://X/1");
        EXPECT_EQ(host.arrived[2].first.DatePosted, Iso(today.addDays(-2)));
        EXPECT_EQ(host.arrived[2].second, &Craigslist());
        // Each ad arrives before intake passes it on: in rows mode the
        // duplicate and the old ad add nothing, automatic export takes all.
        EXPECT_EQ(host.passedOnBefore,
                  (automatic ? std::vector<std::size_t>{0, 1, 2} : std::vector<std::size_t>{0, 1, 1}));
    }
}
