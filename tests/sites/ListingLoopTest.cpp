// The loop every listing parser runs: stop flag before each ad, details,
// intake, and message pumping only after an ad was added.
#include "core/toolkit/MarkupHelpers.h"
#include "SiteFakes.h"
#include "TestSites.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Runs each registered site's listing parser over a listing page built from a chosen list of
// links, with details pages served by the harness's fake fetcher, and checks the walk's order of
// work. Per ad, the stop flag is checked, the pace hook runs, the details page is fetched, intake
// takes the ad, and the pump runs only after an ad was added. A refused fetch pauses the walk and
// records where, a resume starts at the refused ad, and the first older ad ends the run.
// SiteFixture gives per site a listing builder, a details builder and a date formatter; kSites
// lists them, and the fixture pairs them to register ad pages and walk a listing.
struct SiteFixture {
    const char* key;
    // Builds a whole listing page whose ad links are exactly the given ones, in order and with
    // repeats kept, so every test can choose the sequence the parser sees.
    std::string (*listing)(const std::vector<std::string>& links);
    // Builds a details page around a date already formatted by dateText, so each site's parser
    // reads the date in its own form.
    std::string (*details)(const std::string& dateText);
    // Formats a posting day the way the site's details page writes it; AddAd always pairs it with
    // details.
    std::string (*dateText)(QDate date);
};

// Each link gets its own paragraph inside the blockquote, between the fixed head table and the
// footer div.
std::string CraigslistListing(const std::vector<std::string>& links)
{
    std::string page = "<BODY><TABLE summary=\"\" width=\"100%\"><TBODY><TR><TD>head</TD></TR></TBODY></TABLE>"
                       "<BLOCKQUOTE><H4 class=ban>furniture</H4>\n";
    // An empty links list still gives a complete page with no ad entries.
    for (const std::string& link : links)
        page += "<P><A href=\"" + link + "\">ad</A></P>\n";
    return page + "</BLOCKQUOTE><DIV id=footer></DIV></BODY>";
}
std::string BackpageListing(const std::vector<std::string>& links)
{
    std::string page = "<BODY><DIV class=mainBody>\n";
    for (const std::string& link : links)
        page += "<DIV class=cat><A href=\"" + link + "\">ad</A></DIV>\n";
    return page + "</DIV><DIV id=tlFooter></DIV></BODY>";
}
std::string KijijiListing(const std::vector<std::string>& links)
{
    // The result count span always holds 3, whatever the number of links passed in.
    std::string page = "<BODY><SPAN class=totalResults>3</SPAN><DIV id=searchResultsList>\n";
    for (const std::string& link : links)
        page += "<DIV class=\"searchResultTitleList clearfix\"><A href=\"" + link + "\">ad</A></DIV>\n";
    return page + "</DIV><DIV id=footer-flags></DIV></BODY>";
}
std::string BakecaListing(const std::vector<std::string>& links)
{
    std::string page = "<BODY><DIV class=annuncio-elenco>\n";
    for (const std::string& link : links)
        page += "<DIV class=annuncio><H3><A href=\"" + link + "\">ad</A></H3></DIV>\n";
    return page + "</DIV><DIV class=footer></DIV></BODY>";
}

// The headline sits in the h2, and the date follows the Date label in the form IsoDate produces.
std::string CraigslistDetails(const std::string& date)
{
    return "<h2>Oak table</h2>\n<hr>\nDate: " + date + "<br>\n<div id=\"userbody\">x</div>";
}
std::string BackpageDetails(const std::string& date)
{
    return "<h1>Oak table</h1>\n<div class=\"adInfo\">Posted: " + date + "</div>";
}
std::string KijijiDetails(const std::string& date)
{
    return "<h1>Tavolo</h1>\n<ul><li><span>Pubblicato:</span> " + date + "</li></ul>";
}
std::string BakecaDetails(const std::string& date)
{
    return "<div class=\"breadcrumbs\"><strong>Milano</strong><strong>Casa</strong></div>"
           "<span class=\"postpreviewtitle\">Divano</span><strong>" +
           date + "</strong>";
}

// 16 March 2011 becomes "2011-03-16, 3:45PM EST": the ISO day followed by a fixed clock time and
// zone.
std::string IsoDate(QDate d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ", 3:45PM EST";
}
// The C locale keeps month names English whatever the machine's locale; 28 February 2011 becomes
// "February 28, 2011".
std::string EnglishDate(QDate d)
{
    return QLocale::c().toString(d, QStringLiteral("MMMM d, yyyy")).toStdString();
}
// Only today and yesterday, taken from the test clock, get their own words; every other day gets
// the same fixed text, whatever its value.
std::string KijijiDate(QDate d)
{
    const QDate today = TestClock().Today();
    return d == today ? "oggi" : d == today.addDays(-1) ? "ieri" : "1 Gennaio";
}
// Day first: 7 March 2011 becomes 07/03/2011.
std::string SlashDate(QDate d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}

// One entry per site; the key both finds the site through SiteByKey and names the test instances
// at the instantiation below.
const SiteFixture kSites[] = {
    {"craigslist", &CraigslistListing, &CraigslistDetails, &IsoDate},
    {"backpage", &BackpageListing, &BackpageDetails, &EnglishDate},
    {"kijiji", &KijijiListing, &KijijiDetails, &KijijiDate},
    {"bakeca", &BakecaListing, &BakecaDetails, &SlashDate},
};

// Parameterised over kSites, so every TEST_P below runs once per site with that site's builders.
class ListingLoopTest : public ::testing::TestWithParam<SiteFixture> {
protected:
    // Each test gets its own harness; the tests reach its fetcher, pump, host, session, settings
    // and ctx.
    Harness h;
    // Read from the test clock rather than the system date, so dates written here agree with those
    // KijijiDate compares against.
    const QDate today = TestClock().Today();

    // Ad pages named like Craigslist ads so that every site's walk takes them.
    std::string AddAd(const std::string& name, QDate posted)
    {
        // The fake fetcher serves the details page from its page map under this exact URL; the
        // name keeps URLs distinct per ad.
        const std::string url = "http://127.0.0.1:1/ads/" + name + ".html";
        // The page carries the posted day in the site's own format, so the site's date reading
        // decides whether the ad is today's or older.
        h.fetcher.pages[url] = GetParam().details(GetParam().dateText(posted));
        return url;
    }
    void Walk(const std::vector<std::string>& links)
    {
        // Runs the site's listing parser once over the built page with the harness context; no
        // next-page link is followed.
        SiteByKey(GetParam().key).RunListing(h.ctx, GetParam().listing(links));
    }
};

TEST_P(ListingLoopTest, PumpsAfterAddedAdsOnly)
{
    const std::string a = AddAd("a", today), b = AddAd("b", today), c = AddAd("c", today);
    Walk({a, b, a, c});
    // The repeated link is fetched again; intake drops it without a pump.
    EXPECT_EQ(h.fetcher.requests, (std::vector<std::string>{a, b, a, c}));
    // Rows keep first-seen order; the second a is not added again.
    EXPECT_EQ(h.RowUrls(), (std::vector<std::string>{a, b, c}));
    // Three pumps for four links: one after each of a, b and c.
    EXPECT_EQ(h.pump.pumps, 3);
    // The first row's headline comes from its parsed details page, not only its URL.
    EXPECT_EQ(h.host.rows[0].Headline.empty(), false);
}

TEST_P(ListingLoopTest, StopDuringAFetchEndsTheWalkBeforeTheNextAd)
{
    const std::string a = AddAd("a", today), b = AddAd("b", today), c = AddAd("c", today);
    // The hook fires while b is fetched, so the stop is seen after b's page returns and before c
    // would be requested.
    h.fetcher.duringFetch = [&](const std::string& url) {
        if (url == b)
            h.session.StopRequested = true;
    };
    Walk({a, b, c});
    EXPECT_EQ(h.fetcher.requests, (std::vector<std::string>{a, b}));
    // b was fetched but never added: the stop set during its fetch keeps it out of the rows.
    EXPECT_EQ(h.RowUrls(), (std::vector<std::string>{a}));
    EXPECT_EQ(h.pump.pumps, 2); // after a, and once for the stop
}

TEST_P(ListingLoopTest, StopAlreadySetFetchesNothing)
{
    const std::string a = AddAd("a", today);
    h.session.StopRequested = true;
    Walk({a});
    // The flag is checked before the first ad, so not even a's page is requested.
    EXPECT_TRUE(h.fetcher.requests.empty());
    EXPECT_EQ(h.pump.pumps, 0);
}

TEST_P(ListingLoopTest, ThePaceHookRunsBeforeEveryFetchAndAStopInItEndsTheWalk)
{
    const std::string a = AddAd("a", today), b = AddAd("b", today), c = AddAd("c", today);
    std::vector<std::string> order;
    int paces = 0;
    // Fetches are logged into the same list as pace calls so their interleaving can be compared.
    h.fetcher.duringFetch = [&](const std::string& url) { order.push_back(url); };
    h.ctx.beforeDetailsFetch = [&] {
        order.push_back("pace");
        // Stop pressed while the third ad is waited for.
        if (++paces == 3)
            h.session.StopRequested = true;
    };
    Walk({a, b, c});
    // Pace runs before a, before b, and a third time for c; the stop set in that third call ends
    // the walk before c is fetched.
    EXPECT_EQ(order, (std::vector<std::string>{"pace", a, "pace", b, "pace"}));
    EXPECT_EQ(h.RowUrls(), (std::vector<std::string>{a, b}));
}

TEST_P(ListingLoopTest, ARefusedAdEndsTheWalkWithNothingRecordedForIt)
{
    const std::string a = AddAd("a", today), b = AddAd("b", today), c = AddAd("c", today);
    h.settings.ExportAutomatic = true; // the mode in which an empty ad would be written out
    struct Case {
        const char* what;
        FetchResponse refusal; // status 0: a challenge page served with 200
        int status;
    };
    // Each case refuses b while a and c stay good; the first three are HTTP refusals, the last a
    // page served normally that holds a challenge form.
    const Case cases[] = {
        {"429 with Retry-After", {429, "30"}, 429},
        {"403", {403, ""}, 403},
        {"503", {503, "Wed, 17 Jun 2026 12:01:30 GMT"}, 503},
        {"challenge page", {0, ""}, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        // State from the previous case is cleared so each case sees only its own exports,
        // requests, refusals and block.
        h.host.exports.clear();
        h.fetcher.requests.clear();
        h.fetcher.refusals.clear();
        h.session.Block.reset();
        // Status 0 marks no HTTP refusal: b's own page is swapped for the challenge markup
        // instead.
        if (cs.status > 0)
            h.fetcher.refusals[b] = cs.refusal;
        else
            h.fetcher.pages[b] = "<html><body><form><div class=\"g-recaptcha\"></div></form></body></html>";
        Walk({a, b, c});
        // c is never requested: the refusal ends the walk right after b.
        EXPECT_EQ(h.fetcher.requests, (std::vector<std::string>{a, b}));
        // Only a is exported; b gives nothing even with automatic export on.
        EXPECT_EQ(h.host.exports.size(), 1u);
        ASSERT_TRUE(h.session.Block.has_value());
        EXPECT_EQ(h.session.Block->detailsUrl, b);
        // adIndex is b's zero-based position in the listing.
        EXPECT_EQ(h.session.Block->adIndex, 1);
        EXPECT_EQ(h.session.Block->httpStatus, cs.status);
        EXPECT_EQ(h.session.Block->retryAfter, cs.refusal.retryAfter);
        // A refusal leaves the run going, unlike an older ad, which ends it.
        EXPECT_TRUE(h.session.Running);
        // Restores b's good details page so the next case starts from a valid one.
        h.fetcher.pages[b] = GetParam().details(GetParam().dateText(today));
    }
    // A page that is simply missing (404) is no refusal: the ad goes on as
    // an empty one, as it always did.
    h.session.Block.reset();
    h.fetcher.refusals.clear();
    h.fetcher.pages.erase(b);
    h.host.exports.clear();
    Walk({a, b, c});
    EXPECT_FALSE(h.session.Block.has_value());
    // a, the empty b and c make three exports, and no block is recorded.
    EXPECT_EQ(h.host.exports.size(), 3u);
}

TEST_P(ListingLoopTest, AResumedWalkBeginsAtTheRefusedAd)
{
    const std::string a = AddAd("a", today), b = AddAd("b", today), c = AddAd("c", today), d = AddAd("d", today);
    struct Case {
        const char* what;
        std::vector<std::string> page; // the listing as the resumed run finds it
        std::vector<std::string> fetched;
    };
    // The refused ad is found again by URL wherever it now stands; when its URL is gone, the
    // recorded index 1 is used and that many ads are passed over, so from a, c, d only c and d are
    // fetched.
    const Case cases[] = {
        {"same page", {a, b, c}, {b, c}},
        {"a new ad on top: the refused one is found further down", {d, a, b, c}, {b, c}},
        {"the refused ad is gone: the same number is passed over", {a, c, d}, {c, d}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        h.fetcher.requests.clear();
        // Each case sets the pause point a refusal of b at index 1 would have left, with its 429
        // status.
        h.session.ResumeAt = PausePoint{SiteBlock{b, 1, 429, ""}, "http://listing/"};
        Walk(cs.page);
        EXPECT_EQ(h.fetcher.requests, cs.fetched);
        EXPECT_FALSE(h.session.ResumeAt.has_value()); // taken by this walk only
    }
}

TEST_P(ListingLoopTest, FirstOlderAdEndsThePageAtOnce)
{
    // old carries yesterday's date in the site's format; a and c are dated today.
    const std::string a = AddAd("a", today), old = AddAd("old", today.addDays(-1)), c = AddAd("c", today);
    Walk({a, old, c});
    // old is fetched because its date is only known from its details page; c is never requested.
    EXPECT_EQ(h.fetcher.requests, (std::vector<std::string>{a, old}));
    EXPECT_EQ(h.RowUrls(), (std::vector<std::string>{a}));
    // Reaching the older ad ends the whole run, not only this page.
    EXPECT_FALSE(h.session.Running);
    // One pump, after a; the older ad is not added, so it gets none.
    EXPECT_EQ(h.pump.pumps, 1);
}

TEST_P(ListingLoopTest, DeadLinkStillReachesIntakeWithItsUrlOnly)
{
    // No page is registered under this URL, so the fake fetcher has nothing to give for it.
    const std::string dead = "http://127.0.0.1:1/ads/gone.html";
    Walk({dead});
    ASSERT_EQ(h.host.rows.size(), 1u); // undated (Craigslist) or dated today by the site's parser
    EXPECT_EQ(h.host.rows[0].DetailsUrl, dead);
    // Nothing was parsed, so the headline stays empty.
    EXPECT_EQ(h.host.rows[0].Headline, "");
}

TEST_P(ListingLoopTest, AutomaticExportHandsOnEveryAd)
{
    h.settings.ExportAutomatic = true;
    const std::string a = AddAd("a", today), old = AddAd("old", today.addDays(-1));
    // Four links: a, a again, the older ad and a third a.
    Walk({a, a, old, a});
    // With export on, duplicates and the older ad are all handed on: four exports, no rows, and
    // the run keeps going.
    EXPECT_EQ(h.host.exports.size(), 4u);
    EXPECT_TRUE(h.host.rows.empty());
    EXPECT_TRUE(h.session.Running);
    // One pump per exported ad.
    EXPECT_EQ(h.pump.pumps, 4);
}

// A date the site's parser cannot read costs neither the run nor the ad: the
// ad is kept with its text and the walk goes on.
TEST(ListingLoopDateTest, UnreadableDateIsKeptAndTheWalkGoesOn)
{
    // Not parameterised: only the first fixture's details and date format are used here.
    Harness h;
    const std::string good = "http://x/good.html", bad = "http://x/bad.html", after = "http://x/after.html";
    h.fetcher.pages[good] = CraigslistDetails(IsoDate(TestClock().Today()));
    h.fetcher.pages[bad] = CraigslistDetails("2010-12-07"); // no comma after the date
    h.fetcher.pages[after] = CraigslistDetails(IsoDate(TestClock().Today()));
    SiteByKey("craigslist").RunListing(h.ctx, CraigslistListing({good, bad, after}));
    // The ad with the unreadable date is still a row, between the two good ones.
    EXPECT_EQ(h.RowUrls(), (std::vector<std::string>{good, bad, after}));
    EXPECT_EQ(h.fetcher.requests, (std::vector<std::string>{good, bad, after}));
    // The session counts the date it could not read instead of failing the run.
    EXPECT_EQ(h.session.UnreadableDates, 1);
    EXPECT_TRUE(h.session.Running);
}

// Each instance is named after its site key, so a failure names the site it ran for.
INSTANTIATE_TEST_SUITE_P(AllSites, ListingLoopTest, ::testing::ValuesIn(kSites),
                         [](const auto& test) { return std::string(test.param.key); });

} // namespace
