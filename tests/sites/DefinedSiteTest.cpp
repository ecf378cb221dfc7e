// A site defined as data: the listing walk, the details fields, the
// readiness tests and the date reading, on small pages written for each.
#include "core/sites/DefinedSite.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

const char kDefinition[] = R"x({
  "tessaly-site": 1, "key": "shop", "name": "Shop", "home": "https://www.shop.test/", "region": "DE",
  "listing": { "ready": "main.results", "ads": "li.ad:not(.promo)", "next": "nav .next" },
  "details": {
    "ready": "article.ad",
    "fields": {
      "Category": { "css": ".crumbs li:not(:first-child) a", "all": true },
      "Location": { "css": ".where", "regex": "^in (.*)$" },
      "Headline": "h1",
      "Description": ".text",
      "Date Posted": { "css": "time", "attr": "datetime", "regex": "^\\d{4}-\\d{2}-\\d{2}" }
    }
  },
  "date": { "formats": ["yyyy-MM-dd", "d. MMMM yyyy", "dd.MM.yy", "d. MMMM", "HH:mm 'Uhr'"], "locale": "de_DE",
            "today": ["Heute"], "yesterday": ["Gestern"] }
})x";

DefinedSite Site(const char* json = kDefinition)
{
    DefinitionLoad load = ParseSiteDefinition(json, "shop.json", SiteRegistry::BuiltInKeys());
    EXPECT_FALSE(load.problem) << load.problem->Message();
    return DefinedSite(std::move(*load.definition));
}

const char kListing[] = R"x(<!DOCTYPE html><html><head><title>Results</title></head><body>
<header><a href="/login">Log in</a></header>
<main class="results"><ul>
  <li class="ad"><a href="/ad/1">One</a></li>
  <li class="ad promo"><a href="https://partner.test/x">Sponsored</a></li>
  <li class="ad"><div><a href="../ad/2#photos">Two</a></div></li>
  <li class="ad"><a href="/ad/1">One again</a></li>
  <li class="ad"><a href="javascript:void(0)">Script</a></li>
  <li class="ad"><span>No link at all</span></li>
  <li class="ad"><a href="https://other.test/ad/3?x=1&amp;y=2">Three</a></li>
  <li class="ad" data-href="/ad/4"><h2>Four, a card scripts open</h2></li>
</ul></main>
<nav><a class="prev" href="?page=1">Back</a><a class="next" href="?page=3">Next</a></nav>
</body></html>)x";

// The listing address ends in "/list/sofas/?page=2", so relative links resolve against the
// "/list/sofas/" directory on the site's host. Each list item in kListing tests one case of the
// link walk.
TEST(DefinedSiteTest, ListingLinksInPageOrderResolvedEachOnce)
{
    const DefinedSite site = Site();
    const std::string address = "https://www.shop.test/list/sofas/?page=2";
    // The listing's ready selector is "main.results". A main element that carries only the loading
    // class does not match it, so that page counts as not yet complete.
    EXPECT_TRUE(site.IsListingPageComplete(kListing));
    EXPECT_FALSE(site.IsListingPageComplete("<html><body><main class=loading></main></body></html>"));
    // Trace of the expected links: "/ad/1" goes to the host root, and the later duplicate of it is
    // dropped. "../ad/2#photos" climbs out of "sofas" to "/list/ad/2" and loses its fragment. The
    // promo, script, linkless and header links are all left out. "&amp;" is decoded in the
    // absolute link, and the scripted card gives its data-href.
    EXPECT_EQ(site.ListingLinks(kListing, address),
              (std::vector<std::string>{"https://www.shop.test/ad/1", "https://www.shop.test/list/ad/2",
                                        "https://other.test/ad/3?x=1&y=2", "https://www.shop.test/ad/4"}));
    const NextPageChoice next = site.FindNextPage(kListing, address);
    EXPECT_FALSE(next.lastPage);
    // Only the query is replaced, so "?page=3" keeps the path "/list/sofas/" of the current
    // address.
    EXPECT_EQ(next.link, "https://www.shop.test/list/sofas/?page=3");
}

// The base href "/mirror/" is first resolved against the page address. "ad/9" is then resolved
// against that result rather than against "/list/".
TEST(DefinedSiteTest, BaseElementAndLastPage)
{
    const DefinedSite site = Site();
    const std::string page = R"x(<html><head><base href="/mirror/"></head><body><main class="results">
<li class="ad"><a href="ad/9">Nine</a></li></main><nav><span class="next">Next</span></nav></body></html>)x";
    EXPECT_EQ(site.ListingLinks(page, "https://www.shop.test/list/"),
              (std::vector<std::string>{"https://www.shop.test/mirror/ad/9"}));
    // A next element without a link, or none at all: the last page.
    EXPECT_TRUE(site.FindNextPage(page, "https://www.shop.test/list/").lastPage);
    // This minimal definition has no listing.next, no region and no date rules. The next-page,
    // readiness and date tests reuse it to check the defaults.
    const DefinedSite withoutNext = Site(R"x({"tessaly-site": 1, "key": "s", "name": "S", "home": "http://s.test/",
      "listing": {"ready": "main", "ads": "a"}, "details": {"fields": {"Headline": "h1"}}})x");
    // With no next selector at all, the test expects every page to count as the last one.
    EXPECT_TRUE(withoutNext.FindNextPage(kListing, "http://s.test/").lastPage);
}

const char kDetails[] = R"x(<!DOCTYPE html><html><body>
<nav class="crumbs"><ol><li><a href="/">Home</a></li><li><a href="/m">Möbel</a></li>
<li><a href="/m/s">Sofas &amp; Sessel</a></li></ol></nav>
<article class="ad">
  <h1>Sofa <b>drei Sitze</b> &amp; Hocker</h1>
  <p class="where">in 10115 Berlin</p>
  <time datetime="2026-06-03T09:30:00+02:00">3. Juni 2026</time>
  <div class="text"><style>.text{color:red}</style>Gut erhalten.<br>Abholung in Berlin.
   <p>Tel. <a href="tel:+49301234567">anrufen</a>, Mail: sofa@example.de</p></div>
</article>
<footer>Impressum: hilfe@shop.test, 0800 1234567</footer></body></html>)x";

// The record's DetailsUrl is filled before the read, as the tests that follow also do for every
// ReadDetails call.
TEST(DefinedSiteTest, DetailsFieldsAsAPersonReadsThem)
{
    const DefinedSite site = Site();
    LeadRecord record;
    record.DetailsUrl = "https://www.shop.test/ad/77123";
    // The read succeeds because the page has "article.ad", the details ready selector.
    ASSERT_TRUE(site.ReadDetails(kDetails, record));
    // The crumb selector skips the first list item, so "Home" is left out. The remaining matches
    // are joined with " > ", and "&amp;" is decoded.
    EXPECT_EQ(record.Category, "Möbel > Sofas & Sessel");
    // The regex's capture group keeps only the text after "in ".
    EXPECT_EQ(record.Location, "10115 Berlin");
    // Text inside nested elements is kept and joined into one line, with entities decoded.
    EXPECT_EQ(record.Headline, "Sofa drei Sitze & Hocker");
    // The style element's rules are dropped. The br and the source line break each become one
    // space.
    EXPECT_EQ(record.Description, "Gut erhalten. Abholung in Berlin. Tel. anrufen, Mail: sofa@example.de");
    // The date comes from the datetime attribute, not the visible text. The regex has no group, so
    // its whole match, the leading yyyy-MM-dd, is kept.
    EXPECT_EQ(record.DatePosted, "2026-06-03");
    // From the ad's text and its tel: link; not from the footer.
    EXPECT_EQ(record.Emails, "sofa@example.de");
    EXPECT_EQ(record.Phones, "+49301234567");
}

// Without clean-up a defined site reads its contacts from the same texts
// with the first releases' extraction: numbers as written, dates taken
// too, an area code parted by a blank lost, hidden addresses and links
// missed. The other fields are the same
// either way, and the contacts as found come with either parse.
TEST(DefinedSiteTest, ContactsWithAndWithoutCleanUp)
{
    // Each text replaces the description's body. Trace of the first case with clean-up on: region
    // DE turns "030 1234567" into +49 followed by 301234567. In the fourth case the old extraction
    // takes the date for a phone number. In the fifth, the repeated number is given once when
    // clean-up is on.
    const struct {
        const char* text;
        const char* emailsOn;
        const char* phonesOn;
        const char* emailsOff;
        const char* phonesOff;
    } cases[] = {
        {"Tel. 030 1234567, Mail: sofa@example.de", "sofa@example.de", "+49301234567", "sofa@example.de", "1234567"},
        {"Schreib an sofa (at) example (dot) de", "sofa@example.de", "", "", ""},
        {"Ruf an: <a href=\"tel:+49301234567\">anrufen</a>", "", "+49301234567", "", ""},
        {"Eingestellt 2026-06-03, Nr. 77123", "", "", "", "2026-06-03"},
        {"Handy 0151 23456789 oder 0151 23456789", "", "+4915123456789", "", "23456789"},
    };
    const DefinedSite site = Site();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The needle must match kDetails byte for byte, including its line break and three spaces.
        // The check below turns a mismatch into a failure, instead of quietly testing the
        // unchanged page.
        const std::string page = ReplaceAll(kDetails,
                                            "Gut erhalten.<br>Abholung in Berlin.\n   <p>Tel. <a "
                                            "href=\"tel:+49301234567\">anrufen</a>, Mail: sofa@example.de</p>",
                                            c.text);
        ASSERT_NE(page, kDetails);
        LeadRecord on;
        LeadRecord off;
        on.DetailsUrl = off.DetailsUrl = "https://www.shop.test/ad/77123";
        // Both are preset to "stale" to show that ReadDetails overwrites them, even with empty
        // strings.
        Contacts onAsFound{"stale", "stale"};
        Contacts offAsFound{"stale", "stale"};
        ASSERT_TRUE(site.ReadDetails(page, on, LeadCleanUp::On, &onAsFound));
        ASSERT_TRUE(site.ReadDetails(page, off, LeadCleanUp::Off, &offAsFound));
        EXPECT_EQ(on.Emails, c.emailsOn);
        EXPECT_EQ(on.Phones, c.phonesOn);
        EXPECT_EQ(off.Emails, c.emailsOff);
        EXPECT_EQ(off.Phones, c.phonesOff);
        // Whichever mode the record was parsed in, the contacts as found are always those of the
        // old extraction.
        for (const Contacts& asFound : {onAsFound, offAsFound}) {
            EXPECT_EQ(asFound.emails, c.emailsOff);
            EXPECT_EQ(asFound.phones, c.phonesOff);
        }
        // Columns 4 and 5, the contact columns, are skipped here because the cases above let them
        // differ. All other columns must match.
        for (std::size_t column : {0, 1, 2, 3, 6, 7})
            EXPECT_EQ(on.Fields()[column], off.Fields()[column]) << kLeadColumnCaptions[column];
        // The parse by way of the details steps is the same.
        LeadRecord viaSteps;
        viaSteps.DetailsUrl = off.DetailsUrl;
        // This goes through the free ParseDetailsPage with the site and an explicit mode. It must
        // give the same fields as ReadDetails with clean-up off.
        ParseDetailsPage(site, page, viaSteps, LeadCleanUp::Off);
        EXPECT_EQ(viaSteps.Fields(), off.Fields());
    }
}

TEST(DefinedSiteTest, APageWithoutTheReadyMarkIsARefusal)
{
    const DefinedSite site = Site();
    LeadRecord record;
    record.Headline = "left alone";
    // The page lacks "article.ad", so the read is refused and the record keeps what it held.
    EXPECT_FALSE(site.ReadDetails("<html><body><h1>Are you human?</h1></body></html>", record));
    EXPECT_EQ(record.Headline, "left alone");

    // Without details.ready: only a page without the headline that shows a
    // challenge sign is one; an ad with a captcha on its reply form is not.
    const DefinedSite noReady = Site(R"x({"tessaly-site": 1, "key": "s", "name": "S", "home": "http://s.test/",
      "listing": {"ready": "main", "ads": "a"}, "details": {"fields": {"Headline": "h1"}}})x");
    // With no ready selector, a page that has a challenge sign and no h1 is refused.
    EXPECT_FALSE(noReady.ReadDetails("<div class=g-recaptcha></div>", record));
    // The h1 is present, so the captcha inside the form does not make the page a refusal.
    EXPECT_TRUE(noReady.ReadDetails("<h1>Ad</h1><form><div class=g-recaptcha></div></form>", record));
    EXPECT_EQ(record.Headline, "Ad");
    // An accepted page overwrites the fields even when nothing matches, so the "Ad" left from the
    // previous read becomes empty.
    EXPECT_TRUE(noReady.ReadDetails("<p>nothing here</p>", record));
    EXPECT_EQ(record.Headline, "");
}

// The full definition names five fields, and the test expects them at columns 0, 1, 2, 3 and 6.
// The headline-only definition fills column 2 alone.
TEST(DefinedSiteTest, FieldsTheDefinitionNamesAreTheOnesWatched)
{
    const DefinedSite full = Site();
    const DefinedSite headlineOnly = Site(R"x({"tessaly-site": 1, "key": "s", "name": "S", "home": "http://s.test/",
      "listing": {"ready": "main", "ads": "a"}, "details": {"fields": {"Headline": "h1"}}})x");
    for (std::size_t column : {0u, 1u, 2u, 3u, 6u})
        EXPECT_TRUE(full.FillsField(column)) << column;
    for (std::size_t column : {4u, 5u, 7u})
        EXPECT_FALSE(full.FillsField(column)) << column;
    EXPECT_TRUE(headlineOnly.FillsField(2));
    for (std::size_t column : {0u, 1u, 3u, 6u})
        EXPECT_FALSE(headlineOnly.FillsField(column)) << column;
}

TEST(DefinedSiteTest, DatesReadWithWordsFormatsAndLocale)
{
    const DefinedSite site = Site();
    // A fixed today makes the relative words and the yearless dates give the same result on every
    // run.
    const QDate today(2026, 6, 17);
    const struct {
        const char* text;
        QDate date; // invalid: unreadable
    } cases[] = {
        {"Heute", today},
        {"heute", today},
        {"Heute, 14:32", today},
        {"Gestern", today.addDays(-1)},
        {"GESTERN 09:10", today.addDays(-1)},
        {"Heutelberg", QDate()},
        {"2026-06-03", QDate(2026, 6, 3)},
        {"3. Juni 2026", QDate(2026, 6, 3)},
        {"12.12.25", QDate(2025, 12, 12)},
        {"1. März", QDate(2026, 3, 1)},
        {"20. Dezember", QDate(2025, 12, 20)},          // no year: the last such day not after today
        {"3. Juni 2026, 10:45 Uhr", QDate(2026, 6, 3)}, // read on its leading words
        {"12.12.25 um 9:00", QDate(2025, 12, 12)},
        {"01.02.98", QDate(1998, 2, 1)},
        {"29. Februar", QDate(2024, 2, 29)}, // the last 29 February before today
        {"14:32 Uhr", today},                // a time alone: an ad of today
        {"25:99 Uhr", QDate()},
        {"3. June 2026", QDate()}, // English names: not this locale
        {"", QDate()},
        {"bald", QDate()},
    };
    // An unreadable text throws ConversionError rather than returning an invalid date, so invalid
    // entries in the table mean "expect a throw".
    for (const auto& c : cases) {
        if (c.date.isValid()) {
            // Traces with today set to 2026-06-17: "20. Dezember" in 2026 would fall after today,
            // so 2025 is expected. "29. Februar" skips 2026 and 2025, which are not leap years,
            // and lands on 2024. "Heutelberg" fails because the word must stand alone, and "25:99"
            // is no valid time. The two-digit years 25 and 98 are expected as 2025 and 1998.
            EXPECT_EQ(site.ReadPostDate(c.text, today), c.date) << c.text;
        } else {
            EXPECT_THROW(site.ReadPostDate(c.text, today), ConversionError) << c.text;
        }
    }
    // No formats: ISO 8601 at the start of the text.
    const DefinedSite iso = Site(R"x({"tessaly-site": 1, "key": "s", "name": "S", "home": "http://s.test/",
      "listing": {"ready": "main", "ads": "a"}, "details": {"fields": {"Headline": "h1"}}})x");
    // With no formats, the date part of an ISO 8601 text is read as written. Its time and zone do
    // not move the day.
    EXPECT_EQ(iso.ReadPostDate("2026-05-31T23:59:00Z", today), QDate(2026, 5, 31));
    // A dotted date is refused, because only ISO text is read when no formats are given.
    EXPECT_THROW(iso.ReadPostDate("31.05.2026", today), ConversionError);
}

} // namespace
} // namespace tessaly
