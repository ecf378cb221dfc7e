// The four adapters' own steps, on small pages that show each site quirk.
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteRegistry.h"
#include "SiteFakes.h"
#include "TestSites.h"

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

using Links = std::vector<std::string>;

// Each accessor looks the adapter up again by its registry key on every call. No test keeps the
// returned reference beyond the statement that uses it.
const SiteAdapter& Craigslist()
{
    return SiteByKey("craigslist");
}
const SiteAdapter& Backpage()
{
    return SiteByKey("backpage");
}
const SiteAdapter& Kijiji()
{
    return SiteByKey("kijiji");
}
const SiteAdapter& Bakeca()
{
    return SiteByKey("bakeca");
}

// Runs the adapter's own ParseDetailsPage on a fresh record, which is the cleaned-up path the
// tests contrast with AsFound. Any field the page does not supply stays at LeadRecord's default,
// so absent parts are compared with "".
LeadRecord Details(const SiteAdapter& site, const std::string& page)
{
    LeadRecord r;
    site.ParseDetailsPage(page, r);
    return r;
}

// The details parse without lead clean-up: the extraction of the first
// releases, kept byte for byte.
LeadRecord AsFound(const SiteAdapter& site, const std::string& page)
{
    // Starts from a fresh record, like Details, so both helpers differ only in the parse they run.
    LeadRecord r;
    // The free ParseDetailsPage from DetailsSteps.h with LeadCleanUp::Off. Tag-joined words
    // ("Texthere"), raw phone spellings and entity-decoded but unnormalised fields come from this
    // path.
    ParseDetailsPage(site, page, r, LeadCleanUp::Off);
    return r;
}

// ---- Craigslist ------------------------------------------------------------

const char* const kClHeader = "<TABLE summary=\"\" width=\"100%\"><TBODY><TR><TD>"
                              "<A href=\"http://x/head.html\">head</A></TD></TR></TBODY></TABLE>";

// Three placements of the banner heading against the same body decide which of its two links are
// returned.
TEST(CraigslistListingTest, BannerDecidesWhereTheAdsBegin)
{
    // The "before" link sits ahead of the day heading and the "after" link behind it, so which
    // links come back shows where reading began. kClHeader + body compiles because body is a
    // std::string; the banner case needs std::string(kClHeader) since two character arrays cannot
    // be added.
    const std::string body = "<BLOCKQUOTE><P><A href=\"http://x/before.html\">b</A></P>"
                             "<H4>Tue Dec 07</H4>\n<P><A href=\"http://x/after.html\">a</A></P></BLOCKQUOTE>";
    // Without the banner heading the ads start behind the first day heading.
    EXPECT_EQ(Craigslist().ListingLinks(kClHeader + body), (Links{"http://x/after.html"}));
    // With it, everything after the header table is read.
    EXPECT_EQ(Craigslist().ListingLinks(std::string(kClHeader) + "<H4 class=ban>x</H4>" + body),
              (Links{"http://x/before.html", "http://x/after.html"}));
    // Without a header table the whole page is read.
    EXPECT_EQ(Craigslist().ListingLinks("<H4 class=ban>x</H4>" + body),
              (Links{"http://x/before.html", "http://x/after.html"}));
}

// RunListing goes through the fakes in the Harness. Of four links, only the ad ending in ".html"
// under a category path is expected to be fetched. The relative paging link, the category link
// ending in "/" and the ".rss" feed are left out.
TEST(CraigslistListingTest, PageLinksAndNonHtmlLinksAreNotFetched)
{
    Harness h;
    const std::string page = std::string(kClHeader) + "<H4 class=ban>x</H4>"
                                                      "<P><A href=\"index100.html\">next 100 postings</A></P>"
                                                      "<P><A href=\"http://x/fuo/\">furniture</A></P>"
                                                      "<P><A href=\"http://x/fuo/1.html\">ad</A></P>"
                                                      "<P><A href=\"http://x/fuo/index.rss\">rss</A></P>";
    // Only the ad's URL is seeded with a page. The check is on the list of requested URLs, not on
    // what the parse of that page yields.
    h.fetcher.pages["http://x/fuo/1.html"] = "<h2>Chair</h2>";
    Craigslist().RunListing(h.ctx, page);
    EXPECT_EQ(h.fetcher.requests, (Links{"http://x/fuo/1.html"}));
    // After the single fetched ad, the pump counter is expected to read 1.
    EXPECT_EQ(h.pump.pumps, 1);
    // ListingLinks returns the same single link, so the filtering already happens when the link
    // list is built, not at fetch time.
    EXPECT_EQ(Craigslist().ListingLinks(page), (Links{"http://x/fuo/1.html"}));
}

// The full record of a details page is in the golden files
// (tests/sites/data/<site>/details); the cases here show single steps.

TEST(CraigslistDetailsTest, DescriptionEndsAtFirstDivWithoutImages)
{
    // A stray " tail </div>" follows the userbody's own close. As found, tags are removed without
    // a space and the text stops at the first "</div>". Cleaned, words stay apart and the tail is
    // left out.
    const std::string page = "<hr>\nDate: 2010-12-07, 3:45PM EST<br>\n"
                             "<div id=\"userbody\">Text <i>here</i></div> tail </div>";
    EXPECT_EQ(AsFound(Craigslist(), page).Description, "Texthere");
    // Cleaned up: the userbody up to its own end, words apart.
    EXPECT_EQ(Details(Craigslist(), page).Description, "Text here");
    // With a nested div, the as-found cut lands at the inner close and gives "Textinner". The
    // cleaned-up read follows nesting to the userbody's own end and gives "Text inner more". The
    // tail is excluded in both.
    const std::string nested = "<div id=\"userbody\">Text<div>inner</div> more</div> tail </div>";
    EXPECT_EQ(AsFound(Craigslist(), nested).Description, "Textinner");
    EXPECT_EQ(Details(Craigslist(), nested).Description, "Text inner more");
}

TEST(CraigslistDetailsTest, HeadlineIsCutAtBracketParenthesisAndHyphen)
{
    // As found, the headline is cut at the first '[', '(' or '-' and then trimmed. "X-ray" gives
    // "X", so a hyphen inside a word also cuts. "  Plain  " shows the trimming alone.
    const std::pair<const char*, const char*> cases[] = {
        {"Oak table - 50 (north side)", "Oak table"},
        {"X-ray", "X"},
        {"Leather sofa [must go] - $200", "Leather sofa"},
        {"Lamp (blue) - $5", "Lamp"},
        {"  Plain  ", "Plain"},
    };
    for (const auto& [h2, expected] : cases)
        EXPECT_EQ(AsFound(Craigslist(), std::string("<h2>") + h2 + "</h2>").Headline, expected) << h2;
}

// Titles shaped like real Craigslist headings: the price and the place
// around the title go, the title's own words stay whole.
TEST(CraigslistDetailsTest, HeadlineIsThePostedTitle)
{
    // Cleaned-up headlines, checked against the as-found rule above. Hyphens inside words
    // ("X-Type", "Embroidery-Sewing") survive. " - Aurora" without a price stays. "$800 / 2br"
    // with no title behind it is kept whole. A price with a comma and cents ("$1,200.50") is
    // dropped. Entities are decoded and tags are removed with words kept apart. Brackets and
    // parentheses inside the title ("[must go]", "(like new)") stay. The area name may differ in
    // case from the trailing parenthesis, as with "oakland" against "(Oakland)".
    const struct {
        const char* heading;
        const char* area; // the ad's CLTAG GeographicArea, "" for none
        const char* expected;
    } cases[] = {
        {"$800 / 2br - AWESOME &amp; NEAT APARTMENT AVAILABLE (Rue Baile)", "Rue Baile",
         "AWESOME & NEAT APARTMENT AVAILABLE"},
        {"$1200 / 3br - 1400ft&sup2; - Sunny house with yard (Berkeley)", "", "Sunny house with yard"},
        {"$650 / 1br - Cozy studio", "", "Cozy studio"},
        {"1br - Room near BART (Fremont)", "", "Room near BART"},
        {"$800 / 2br", "", "$800 / 2br"},
        {"Hand-made beaver fur Teddy Bear - $75", "", "Hand-made beaver fur Teddy Bear"},
        {"Husqvarna Viking Rose Embroidery-Sewing Machine - $400", "",
         "Husqvarna Viking Rose Embroidery-Sewing Machine"},
        {"Cast Glass Sculpture - Aurora", "", "Cast Glass Sculpture - Aurora"},
        {"2004 Jaguar X-Type - $6500 (Oakland)", "oakland", "2004 Jaguar X-Type"},
        {"HUGE SALE-BAYSHORE", "", "HUGE SALE-BAYSHORE"},
        {"Oak <b>table</b> - $50 (north side)", "north side", "Oak table"},
        {"Mid-century &amp; teak <b>credenza</b> - $400 (mission district)", "mission district",
         "Mid-century & teak credenza"},
        {"Dell laptop (like new) - $200 (San Jose)", "san jose", "Dell laptop (like new)"},
        {"Bike (like new)", "mission", "Bike (like new)"},
        {"Lamp (blue) - $5", "", "Lamp (blue)"},
        {"Leather sofa [must go] - $200", "", "Leather sofa [must go]"},
        {"Piano - $1,200.50", "", "Piano"},
        {"$5 DVDs and CDs", "", "$5 DVDs and CDs"},
        {"  Plain  ", "", "Plain"},
    };
    for (const auto& c : cases) {
        std::string page = std::string("<h2>") + c.heading + "</h2>";
        // The blurb list carrying the CLTAG GeographicArea comment is appended only for cases that
        // name an area. The other cases test the heading on its own.
        if (*c.area)
            page += std::string("<ul class=\"blurbs\"><li> <!-- CLTAG GeographicArea=") + c.area + " -->Location</ul>";
        EXPECT_EQ(Details(Craigslist(), page).Headline, c.expected) << c.heading;
    }
}

// The breadcrumb has a link but no "&gt;" separator, so location and category both come back
// empty. The headline is still read from the h2, so the failed breadcrumb does not stop the later
// steps.
TEST(CraigslistDetailsTest, BreadcrumbWithoutSeparatorGivesEmptyValues)
{
    const std::string page = "<div class=\"bchead\"><a href=\"/\">cl</a> just text</div><h2>T</h2>";
    const LeadRecord r = Details(Craigslist(), page);
    EXPECT_EQ(r.Location, "");
    EXPECT_EQ(r.Category, "");
    EXPECT_EQ(r.Headline, "T");
}

// Found by fuzzing: the category was rebuilt for every part, quadratic in a
// breadcrumb of many parts. Every part is still joined, empty ones at the
// front absorbed.
TEST(CraigslistDetailsTest, BreadcrumbOfManyPartsJoinsThemAll)
{
    // After the "cl" link come "city" (the location) and an empty part, which is absorbed. Then
    // come 5000 parts p0…p4999, each followed by a separator, and a final " last".
    std::string bar = "<div class=\"bchead\"><a href=\"/\">cl</a> &gt; city &gt;  &gt; ";
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        bar += " p" + std::to_string(i) + " &gt;";
        // The first part gets no leading " > ". For i=0 "p0" is added and for i=1 " > p1", so the
        // expected category reads "p0 > p1 > … > p4999" before " > last" is appended.
        expected += (i ? " > p" : "p") + std::to_string(i);
    }
    const LeadRecord r = Details(Craigslist(), bar + " last</div>");
    EXPECT_EQ(r.Location, "city");
    EXPECT_EQ(r.Category, expected + " > last");
}

// ---- Backpage --------------------------------------------------------------

TEST(BackpageListingTest, TakesEachAdBlocksFirstLink)
{
    // Only the first link of each "cat" block counts. The "top" link in the main body outside any
    // block and the second link "1b" of the first block are ignored, and a span ahead of the first
    // link does not hide it.
    const std::string page =
        "<DIV class=mainBody><A href=\"http://x/top\">top</A>"
        "<DIV class=cat><SPAN>x</SPAN><A href=\"http://x/1\">one</A> <A href=\"http://x/1b\">b</A></DIV>"
        "<DIV class=cat><A href=\"http://x/2\">two</A></DIV></DIV>";
    EXPECT_EQ(Backpage().ListingLinks(page), (Links{"http://x/1", "http://x/2"}));
    // A block whose class is written in quotes and that is never closed yields no link at all.
    EXPECT_TRUE(Backpage().ListingLinks("<DIV class=mainBody><DIV class=\"cat\"><A href=\"http://x/1\">").empty());
    // Without the main body marker the blocks are still found.
    EXPECT_EQ(Backpage().ListingLinks("<DIV class=cat><A href=\"http://x/1\">one</A></DIV>"), (Links{"http://x/1"}));
}

TEST(BackpageDetailsTest, ContactLinePhoneIsAddedOnce)
{
    // In each case the "Contact:" line's number is compared with the numbers from the posting
    // body. As found, it is added only when its spelling is new, so "(415) 555-0188" and
    // "1-415-555-0188" both stay. Cleaned up, both normalise to +14155550188 and are kept once. A
    // contact line without digits adds nothing.
    const struct {
        const char* page;
        const char* asFound;
        const char* cleanedUp;
    } cases[] = {
        {"<div class=\"postingBody\">no number</div><div>Contact: 415-555-0188</div>", "415-555-0188", "+14155550188"},
        {"<div class=\"postingBody\">call 415-555-0188</div><div>Contact: 415-555-0188</div>", "415-555-0188",
         "+14155550188"},
        {"<div class=\"postingBody\">call (415) 555-0188</div><div>Contact: 1-415-555-0188</div>",
         "(415) 555-0188,1-415-555-0188", "+14155550188"},
        {"<div class=\"postingBody\">call 415-555-0142</div><div>Contact: email only</div>", "415-555-0142",
         "+14155550142"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsFound(Backpage(), c.page).Phones, c.asFound) << c.page;
        EXPECT_EQ(Details(Backpage(), c.page).Phones, c.cleanedUp) << c.page;
    }
}

TEST(BackpageDetailsTest, BreadcrumbWalkKeepsTheLastLink)
{
    // The crumb link's host gives the location ("denver") and its path segment gives the category
    // ("ComputerServices"). A text-only crumb or a page without a crumb leaves both empty.
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"<div id=\"cookieCrumb\"><a href=\"http://denver.backpage.com/ComputerServices/\">x</a></div>",
         {"denver", "ComputerServices"}},
        {"<div id=\"cookieCrumb\">backpage.com &gt; Denver</div>", {"", ""}},
        {"<h1>no crumb</h1>", {"", ""}},
    };
    for (const auto& [page, expected] : cases) {
        const LeadRecord r = Details(Backpage(), page);
        EXPECT_EQ(r.Location, expected.first) << page;
        EXPECT_EQ(r.Category, expected.second) << page;
    }
}

// ---- Kijiji ----------------------------------------------------------------

TEST(KijijiListingTest, TitleBlockMarkerIsCaseSensitive)
{
    // The uppercase DIV carrying "searchResultTitleList clearfix" is matched. The lowercase div
    // whose class is only "searchResultTitleList" yields nothing, and the missing result list
    // marker widens the search to the whole page.
    const std::string block = "<DIV class=\"searchResultTitleList clearfix\"><A href=\"http://x/1\">a</A></DIV>";
    EXPECT_EQ(Kijiji().ListingLinks("<DIV id=searchResultsList>" + block), (Links{"http://x/1"}));
    EXPECT_EQ(Kijiji().ListingLinks(block), (Links{"http://x/1"})); // no result list marker: whole page
    EXPECT_TRUE(
        Kijiji().ListingLinks("<div class=\"searchResultTitleList\"><a href=\"http://x/1\">a</a></div>").empty());
}

// Builds a Kijiji details page: the script, an address above the headline that must not be taken,
// the breadcrumb, a headline with bold, then the date list and the reply-form block in either
// order, and a trailing mail line using the "&#64;" entity.
std::string KijijiPage(const std::string& crumb, bool dateFirst, const std::string& description,
                       const std::string& script)
{
    const std::string date = "<ul><li><span>Pubblicato:</span>\n\t12 Marzo\n</li></ul>\n";
    const std::string reply = "<!--REPLY FORM-->\n<div class=\"t\">\n<div>\n" + description + "\n</div>\n</div>\n";
    return "<script>" + script +
           "</script>\n<p>top@example.com</p>\n"
           "<div class=\"breadcrumb_h1\">\n" +
           crumb + "\n<div class=\"h\"><h1>Tavolo <b>noce</b></h1></div>\n</div>\n" +
           (dateFirst ? date + reply : reply + date) + "<p>mail: t&#64;example.it</p>";
}

TEST(KijijiDetailsTest, DescriptionAndDateAreReadInPageOrder)
{
    // Home plus four steps: the second and third become the location and the last two the
    // category. As found, the blanks around the middle separator stay on those sides ("Lazio >
    // Roma ", " Lavoro > Offerte"), and the cleaned-up read keeps them too.
    const std::string crumb = "<a>Home</a> &gt; <a>Lazio</a> &gt; <a>Roma</a> &gt; <a>Lavoro</a> &gt; <a>Offerte</a>";
    for (bool dateFirst : {true, false}) {
        SCOPED_TRACE(dateFirst);
        const std::string page = KijijiPage(crumb, dateFirst, "Vendo <b>tavolo</b>. 339-1234567", "");
        const LeadRecord r = AsFound(Kijiji(), page);
        EXPECT_EQ(r.Location, "Lazio > Roma ");
        EXPECT_EQ(r.Category, " Lavoro > Offerte");
        EXPECT_EQ(r.Headline, "Tavolonoce");
        EXPECT_EQ(r.DatePosted, "12 Marzo");
        EXPECT_EQ(r.Description, "Vendotavolo. 339-1234567");
        EXPECT_EQ(r.Phones, "339-1234567");
        EXPECT_EQ(r.Emails, "t@example.it"); // the address above the headline is not taken

        const LeadRecord cleaned = Details(Kijiji(), page);
        EXPECT_EQ(cleaned.Location, r.Location);
        EXPECT_EQ(cleaned.Category, r.Category);
        EXPECT_EQ(cleaned.DatePosted, r.DatePosted);
        EXPECT_EQ(cleaned.Headline, "Tavolo noce");
        EXPECT_EQ(cleaned.Description, "Vendo tavolo. 339-1234567");
        // 339-1234567 becomes +393391234567, with the Italian country code put in front.
        EXPECT_EQ(cleaned.Phones, "+393391234567");
    }
}

// A crumb with one step too few and one with one step too many both leave location and category
// empty. Only the five-link shape above (Home plus four) fills them.
TEST(KijijiDetailsTest, BreadcrumbNeedsExactlyFourSteps)
{
    const char* const crumbs[] = {"<a>Home</a> &gt; <a>Lazio</a> &gt; <a>Roma</a> &gt; <a>Lavoro</a>",
                                  "<a>Home</a> &gt; <a>A</a> &gt; <a>B</a> &gt; <a>C</a> &gt; <a>D</a> &gt; <a>E</a>"};
    for (const char* crumb : crumbs) {
        const LeadRecord r = Details(Kijiji(), KijijiPage(crumb, true, "x", ""));
        EXPECT_EQ(r.Location, "") << crumb;
        EXPECT_EQ(r.Category, "") << crumb;
    }
}

TEST(KijijiDetailsTest, ScriptPhoneGoesInFront)
{
    // The script's phone_number value is put in front of any number found in the description. As
    // found, a second copy in the same spelling is dropped and a different number is appended
    // behind it.
    const std::string script = "var phone_number = '555-0101';";
    const std::pair<std::string, const char*> cases[] = {
        {"", "555-0101"},
        {"chiamare 555-0202", "555-0101,555-0202"},
        {"chiamare 555-0101", "555-0101"},
    };
    for (const auto& [description, phones] : cases)
        EXPECT_EQ(AsFound(Kijiji(), KijijiPage("", true, description, script)).Phones, phones) << description;

    // Cleaned up: valid numbers only, each once whatever its spelling.
    const std::string validScript = "var phone_number = '347 555 0101';";
    // Cleaned up: "347 555 0101" becomes +393475550101. "347-5550101" equals it once normalised
    // and is dropped. "555-0202" does not pass as a valid number and is left out. "02 5550202"
    // becomes +39025550202 and follows the script's number.
    const std::pair<std::string, const char*> cleanedCases[] = {
        {"", "+393475550101"},
        {"chiamare 02 5550202", "+393475550101,+39025550202"},
        {"chiamare 347-5550101", "+393475550101"},
        {"chiamare 555-0202", "+393475550101"},
    };
    for (const auto& [description, phones] : cleanedCases)
        EXPECT_EQ(Details(Kijiji(), KijijiPage("", true, description, validScript)).Phones, phones) << description;
}

TEST(KijijiDetailsTest, NeitherReplyFormNorDateLeavesBothEmpty)
{
    // Without the reply-form marker and the "Pubblicato:" label, description and date stay empty.
    // The number in the loose div is not picked up as a phone, while the h1 headline is still
    // read.
    const LeadRecord r = Details(Kijiji(), "<h1>T</h1><div>555-0202 text</div>");
    EXPECT_EQ(r.Headline, "T");
    EXPECT_EQ(r.Description, "");
    EXPECT_EQ(r.DatePosted, "");
    EXPECT_EQ(r.Phones, "");
}

// ---- Bakeca ----------------------------------------------------------------

TEST(BakecaListingTest, HeadingMarkerIsCaseSensitive)
{
    // The uppercase H3 with its A is matched even when another attribute comes before href.
    // Lowercase h3/a yields nothing, and without the "annuncio-elenco" container the whole page is
    // searched.
    EXPECT_EQ(Bakeca().ListingLinks("<DIV class=annuncio-elenco><H3><A href=\"http://x/1.html\">a</A></H3>"
                                    "<H3><A class=t href=\"http://x/2.html\">b</A></H3></DIV>"),
              (Links{"http://x/1.html", "http://x/2.html"}));
    EXPECT_TRUE(Bakeca().ListingLinks("<DIV class=annuncio-elenco><h3><a href=\"http://x/1.html\">a</a></h3>").empty());
    EXPECT_EQ(Bakeca().ListingLinks("<H3><A href=\"http://x/1.html\">a</A></H3>"), (Links{"http://x/1.html"}));
}

// The leading paragraph's strong sits before the breadcrumb and must be skipped. The text div is
// left open: description, afterDescription and table are appended directly, so each test chooses
// how the block ends. A mail line closes the page.
std::string BakecaPage(const std::string& description, const std::string& afterDescription, const std::string& table)
{
    return "<p>first <strong>ignored</strong></p>"
           "<div class=\"breadcrumbs\" id=\"b\"><a><strong>Milano</strong></a> &raquo; <a><strong>Auto</strong></a></div>\n"
           "<h1><span class=\"postpreviewtitle\"> Fiat <i>Panda</i> </span></h1>\n"
           "<p>Inserito il <strong>05/03/2011</strong></p>\n"
           "<div class=\"text\">" +
           description + afterDescription + table + "<p>mail p&#64;example.it</p>";
}

TEST(BakecaDetailsTest, ThreeStrongElementsInPageOrder)
{
    // After the breadcrumb marker, the three strong elements give location, category and date in
    // page order. The headline comes from the postpreviewtitle span, with its surrounding blanks
    // trimmed.
    const LeadRecord r = AsFound(Bakeca(), BakecaPage("Bella <b>auto</b>", "</div> \n", ""));
    EXPECT_EQ(r.Location, "Milano");
    EXPECT_EQ(r.Category, "Auto");
    EXPECT_EQ(r.Headline, "FiatPanda");
    EXPECT_EQ(r.DatePosted, "05/03/2011");
    EXPECT_EQ(r.Description, "Bellaauto");
    EXPECT_EQ(r.Emails, "p@example.it");

    const LeadRecord cleaned = Details(Bakeca(), BakecaPage("Bella <b>auto</b>", "</div> \n", ""));
    EXPECT_EQ(cleaned.Location, "Milano");
    EXPECT_EQ(cleaned.Category, "Auto");
    EXPECT_EQ(cleaned.DatePosted, "05/03/2011");
    EXPECT_EQ(cleaned.Headline, "Fiat Panda");
    EXPECT_EQ(cleaned.Description, "Bella auto");

    // Without the breadcrumb marker the first <strong> elements of the page are taken.
    const LeadRecord noCrumb =
        Details(Bakeca(), "<strong>a</strong><strong>b</strong><strong>c</strong><strong>d</strong>");
    // With no breadcrumb marker, the first three strong elements fill the same three fields and
    // the fourth, "d", is not used.
    EXPECT_EQ(noCrumb.Location, "a");
    EXPECT_EQ(noCrumb.Category, "b");
    EXPECT_EQ(noCrumb.DatePosted, "c");
}

TEST(BakecaDetailsTest, DescriptionNeedsClosingDivFollowedByBlank)
{
    // As found, the description ends only where "</div>" is followed by a space. After a newline
    // the result is empty. With "</div> " the text is kept, trailing blank included.
    EXPECT_EQ(AsFound(Bakeca(), BakecaPage("Testo", "</div>\n<p>x</p>", "")).Description, "");
    EXPECT_EQ(AsFound(Bakeca(), BakecaPage("Testo ", "</div> ", "")).Description, "Testo ");
    // Cleaned up, the text block is read to its own end either way, nested
    // blocks included.
    EXPECT_EQ(Details(Bakeca(), BakecaPage("Testo", "</div>\n<p>x</p>", "")).Description, "Testo");
    EXPECT_EQ(Details(Bakeca(), BakecaPage("Testo <div>in</div> fine", "</div> ", "")).Description, "Testo in fine");
}

TEST(BakecaDetailsTest, TelephoneCellGoesBehind)
{
    // The number in the "Tel." cell goes behind the description's numbers. As found, a copy in the
    // same spelling is not added twice.
    const std::string tel = "<table><tr><td><span>Tel.</span></td><td>555-0303</td></tr></table>";
    const std::pair<std::string, const char*> cases[] = {
        {"nessun numero", "555-0303"},
        {"chiamare 555-0202", "555-0202,555-0303"},
        {"chiamare 555-0303", "555-0303"},
    };
    for (const auto& [description, phones] : cases)
        EXPECT_EQ(AsFound(Bakeca(), BakecaPage(description, "</div> ", tel)).Phones, phones) << description;
    // Without the label the first cell of the page is read.
    EXPECT_EQ(
        AsFound(Bakeca(), BakecaPage("x", "</div> ", "<table><tr><td>02-7778889</td><td>9</td></tr></table>")).Phones,
        "02-7778889");

    // Cleaned up: the text's numbers, then the "Tel." cell's; a cell
    // without the label is no phone.
    const std::string validTel = "<table><tr><td><span>Tel.</span></td><td>347 555 0303</td></tr></table>";
    // Cleaned up, "347/5550303" normalises to the cell's +393475550303 and appears once. A valid
    // description number comes first.
    const std::pair<std::string, const char*> cleanedCases[] = {
        {"nessun numero", "+393475550303"},
        {"chiamare 02 5550202", "+39025550202,+393475550303"},
        {"chiamare 347/5550303", "+393475550303"},
    };
    for (const auto& [description, phones] : cleanedCases)
        EXPECT_EQ(Details(Bakeca(), BakecaPage(description, "</div> ", validTel)).Phones, phones) << description;
    // Cleaned up, the unlabelled cell gives no phone at all.
    EXPECT_EQ(
        Details(Bakeca(), BakecaPage("x", "</div> ", "<table><tr><td>02-7778889</td><td>9</td></tr></table>")).Phones,
        "");
}

// ---- all sites -------------------------------------------------------------

// Backpage's abuse mailbox is dropped from every site's text, not only
// Backpage's: ads are reposted across sites.
TEST(DetailsContactsTest, AbuseMailboxIsDroppedOnEverySite)
{
    const std::string kijiji = KijijiPage("", true, "scrivere a abuse@backpage.com o k@example.it", "");
    EXPECT_EQ(AsFound(Kijiji(), kijiji).Emails, "k@example.it,t@example.it");
    const std::string bakeca = BakecaPage("abuse@backpage.com", "</div> ", "");
    // Bakeca's as-found list holds only the trailing line's address once the mailbox is dropped
    // from the description.
    EXPECT_EQ(AsFound(Bakeca(), bakeca).Emails, "p@example.it");

    // Cleaned up, only the ad's own parts are read (not the line after
    // them), and the mailbox is dropped there too.
    EXPECT_EQ(Details(Kijiji(), kijiji).Emails, "k@example.it");
    EXPECT_EQ(Details(Bakeca(), BakecaPage("abuse@backpage.com o b@example.it", "</div> ", "")).Emails, "b@example.it");
    EXPECT_EQ(Details(Craigslist(), "<div id=\"userbody\">abuse@backpage.com c@example.com</div>").Emails,
              "c@example.com");
    EXPECT_EQ(Details(Backpage(), "<div class=\"postingBody\">abuse@backpage.com d@example.com</div>").Emails,
              "d@example.com");
}

// ---- refusals: challenge pages ----------------------------------------------

TEST(ChallengePageTest, ChallengeSignsWithoutDetailsMarkersPerSite)
{
    // Each flag is the expected IsChallengePage result for one adapter. Generic signs count on all
    // four, while site-specific signs count only on their own site. A real ad carrying its site's
    // details marker is refused only by the other three, which see the captcha but not their own
    // marker.
    struct Case {
        const char* what;
        std::string page;
        bool craigslist, backpage, kijiji, bakeca;
    };
    const Case cases[] = {
        {"reCAPTCHA form", "<form action=\"/verify\"><div class=\"g-recaptcha\" data-sitekey=\"k\"></div></form>", true,
         true, true, true},
        {"the question, in capitals", "<h1>ARE YOU A ROBOT?</h1>", true, true, true, true},
        {"Cloudflare's challenge", "<div id=\"cf-challenge-running\"></div>", true, true, true, true},
        {"Craigslist's block page", "<p>This IP has been automatically blocked.</p>", true, false, false, false},
        {"Distil's page", "<title>Pardon Our Interruption</title>", false, false, true, false},
        {"Cloudflare's browser check", "<h1>Checking your browser before accessing bakeca.it</h1>", false, false, false,
         true},
        {"an empty page", "", false, false, false, false},
        {"an error page", "<html><body>Service temporarily unavailable</body></html>", false, false, false, false},
        // A real ad page that offers a captcha on its reply form is an ad.
        {"Craigslist ad with a captcha reply form",
         "<div class=\"bchead\"><a>cl</a> &gt; sf</div><h2>Oak</h2><form class=\"captcha\"></form>", false, true, true,
         true},
        {"Backpage ad with a captcha", "<div id=\"cookieCrumb\"></div><div class=\"g-recaptcha\"></div>", true, false,
         true, true},
        {"Kijiji ad with a captcha", "<li><span>Pubblicato:</span> oggi</li><div class=\"g-recaptcha\"></div>", true,
         true, false, true},
        {"Bakeca ad with a captcha", "<span class=\"postpreviewtitle\">Divano</span><div class=\"g-recaptcha\"></div>",
         true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Craigslist().IsChallengePage(c.page), c.craigslist);
        EXPECT_EQ(Backpage().IsChallengePage(c.page), c.backpage);
        EXPECT_EQ(Kijiji().IsChallengePage(c.page), c.kijiji);
        EXPECT_EQ(Bakeca().IsChallengePage(c.page), c.bakeca);
    }
}

TEST(ChallengePageTest, OnlyRefusingStatusesBlock)
{
    // Only 403, 429 and 503 count as blocking. Other 4xx and 5xx codes, redirects, success and 0
    // do not.
    for (int status : {403, 429, 503})
        EXPECT_TRUE(SiteAdapter::IsBlockingStatus(status)) << status;
    for (int status : {0, 200, 301, 400, 401, 404, 410, 500, 502, 504})
        EXPECT_FALSE(SiteAdapter::IsBlockingStatus(status)) << status;
}

} // namespace
