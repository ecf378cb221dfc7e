// The sample sites: placeholder rendering, request mapping, every sample
// page through the adapters, and whole harvests over the loopback server.
#include "core/contacts/Contacts.h"
#include "core/harvest/HarvestController.h"
#include "core/html/HtmlDocument.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/web/HttpFetcher.h"
#include "core/web/PageText.h"
#include "SampleSites.h"
#include "SiteFakes.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

using namespace tessaly;
using namespace tessaly::samplesites;
using namespace tessaly::testing;

namespace {

// Checks the sample sites that come with the program: RenderSamplePage's placeholders,
// ResolveSampleFile's mapping from request path and query to a file, each registered site's
// listing and details parsers over the rendered samples, the bazaar sample against the selectors
// of its shipped definition, the tablero sample against its ads.json truth file, and whole
// harvests through SampleSiteServer on loopback. Pages are rendered with this fixed today, so
// their dates come out the same on every run, while harvests use TestClock and the live server's
// address. Listing pages go through BrowserText before a listing parser sees them; details pages
// are parsed as rendered. Tables indexed by site follow registry order.
const QDate kFixedToday(2011, 3, 16); // a Wednesday
// Substituted for BASE in rendered pages and prefixed to expected links; the parsing tests never
// request it.
const QByteArray kBase = "http://127.0.0.1:1";

// The tables below are in site-list order: index i is the registry's site i.
const SiteAdapter& Site(int index)
{
    return *SiteRegistry::At(index);
}

QByteArray ReadSample(const QString& rel)
{
    QFile f(DefaultSamplesRoot() + QLatin1Char('/') + rel);
    // A missing file fails the test but still returns, giving empty bytes to the caller.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
    return f.readAll();
}

std::string Rendered(const QString& rel, QDate today = kFixedToday)
{
    // Fills BASE with kBase and every date relative to today, which defaults to the fixed
    // Wednesday.
    return RenderSamplePage(ReadSample(rel), kBase, today).toStdString();
}

// What the harvest reads from the browser: the body element in the old
// serialisation. The sample listing pages are plain enough (explicit tbody,
// no boolean attributes, no self-closing tags) that their body source is
// what the engine serialises.
std::string BrowserText(const std::string& page)
{
    // The slice runs from the opening body tag through the closing one, 7 being the length of
    // "</body>"; if either tag is missing the text is empty.
    const std::size_t begin = page.find("<body");
    const std::size_t end = page.find("</body>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return RewriteToClassicMarkup(page.substr(begin, end + 7 - begin));
}

TEST(SampleRenderTest, PlaceholdersFollowEachSitesDateFormat)
{
    // Each DATE-n gives today minus n days, in a Qt date format or a named site form; on 16 March
    // 2011 DATE-16 is February 28 and DATE-75 in the de form is 31.12.2010, while malformed or
    // unknown placeholders pass through as written and UTF-8 text survives.
    const std::pair<const char*, const char*> cases[] = {
        {"{{BASE}}/a {{BASE}}", "http://127.0.0.1:1/a http://127.0.0.1:1"},
        {"{{DATE-0:yyyy-MM-dd}}, 3:45PM EST", "2011-03-16, 3:45PM EST"},
        {"{{DATE-16:MMMM d, yyyy}} 9:13 AM", "February 28, 2011 9:13 AM"},
        {"{{DATE-1:ddd MMM dd}}|{{DATE-2:ddd. MMM. d}}", "Tue Mar 15|Mon. Mar. 14"},
        {"{{DATE-0:kijiji}} {{DATE-1:kijiji}} {{DATE-4:kijiji}} {{DATE-20:kijiji}}", "oggi ieri 12 Marzo 24 Febbraio"},
        {"{{DATE-9:dd/MM/yyyy}}", "07/03/2011"},
        {"{{DATE-0:de}} {{DATE-1:de}} {{DATE-2:de}} {{DATE-40:de}} {{DATE-75:de}}",
         "Heute Gestern 14.03.2011 04.02.2011 31.12.2010"},
        {"<time datetime=\"{{DATE-1:yyyy-MM-dd}}\">{{DATE-1:de}}</time>",
         "<time datetime=\"2011-03-15\">Gestern</time>"},
        {"{{DATE-x:yyyy}} {{OTHER}}", "{{DATE-x:yyyy}} {{OTHER}}"},
        {"caff\xC3\xA8 {{DATE-0:d}}", "caff\xC3\xA8 16"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RenderSamplePage(in, kBase, kFixedToday).toStdString(), out) << in;
}

// The definitions that come with Tessaly: share/tessaly/sites beside the
// samples folder, as installed (the build tree mirrors that layout).
QString ShippedDefinitionsFolder()
{
    // cleanPath resolves the "..", giving a plain path to the sites folder beside samples.
    return QDir::cleanPath(DefaultSamplesRoot() + QStringLiteral("/../sites"));
}

QJsonObject ShippedDefinition(const std::string& key)
{
    QFile f(ShippedDefinitionsFolder() + QLatin1Char('/') + QString::fromStdString(key) + QStringLiteral(".json"));
    // A missing or unparsable definition gives an empty object, so every lookup on it gives an
    // empty string.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The sample data lists its sites under the registry's keys, in site-list
// order, then the sites defined by the shipped definitions: every site can
// be tried out and harvested end to end.
TEST(SampleSiteListTest, EveryRegisteredSiteHasASampleSite)
{
    const std::vector<SampleSite> samples = ReadSampleSites(DefaultSamplesRoot());
    // Strictly more samples than registered sites: the extra ones are the defined sites.
    ASSERT_GT(samples.size(), std::size_t(SiteRegistry::Count()));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].key);
        // Registered sites come first and must match key and label at the same index.
        if (i < std::size_t(SiteRegistry::Count())) {
            EXPECT_EQ(samples[i].key, SiteRegistry::At(int(i))->Key());
            EXPECT_EQ(samples[i].label, SiteRegistry::At(int(i))->Name());
        } else {
            // A defined site: its definition ships with Tessaly, under the
            // same key and name, and its home page is a sample page.
            const QJsonObject definition = ShippedDefinition(samples[i].key);
            EXPECT_EQ(definition.value(QStringLiteral("key")).toString().toStdString(), samples[i].key);
            EXPECT_EQ(definition.value(QStringLiteral("name")).toString().toStdString(), samples[i].label);
            const QUrl home(definition.value(QStringLiteral("home")).toString());
            EXPECT_EQ(home.host(), QStringLiteral("127.0.0.1"));
            EXPECT_FALSE(ResolveSampleFile(DefaultSamplesRoot(), home.path().toUtf8(), {}).isEmpty())
                << home.path().toStdString();
        }
        // Every sample, registered or defined, must name a first listing page that resolves to a
        // file.
        EXPECT_FALSE(
            ResolveSampleFile(DefaultSamplesRoot(), QByteArray::fromStdString(samples[i].firstListing), {}).isEmpty())
            << samples[i].firstListing;
    }
    // A missing samples root gives an empty list rather than an error.
    EXPECT_TRUE(ReadSampleSites(QStringLiteral("/nonexistent/samples")).empty());
}

TEST(SampleRenderTest, RequestsMapToSampleFiles)
{
    const QString root = DefaultSamplesRoot();
    // page=1 maps to the plain index, page=N to index-pageN.html, other query parameters are
    // ignored, and an empty file means nothing may resolve: pages past the last, unknown ads and
    // paths climbing out of the root, plain or percent-encoded.
    const struct {
        const char* path;
        const char* query;
        const char* file; // relative to root, "" for none
    } cases[] = {
        {"/", "", "index.html"},
        {"/craigslist/fuo/index100.html", "", "craigslist/fuo/index100.html"},
        {"/backpage/FurnitureForSale/", "", "backpage/FurnitureForSale/index.html"},
        // "./?page=2" put behind the address bar's text doubles the slash.
        {"/backpage/FurnitureForSale//", "page=2", "backpage/FurnitureForSale/index-page2.html"},
        {"/kijiji/milano/arredamento", "page=3", "kijiji/milano/arredamento/index-page3.html"},
        {"/kijiji/milano/arredamento/", "page=1", "kijiji/milano/arredamento/index.html"},
        {"/backpage/FurnitureForSale/sofa-bed-3100005", "", "backpage/FurnitureForSale/sofa-bed-3100005.html"},
        {"/bazaar/", "", "bazaar/index.html"},
        {"/bazaar/moebel/", "", "bazaar/moebel/index.html"},
        {"/bazaar/moebel/", "page=2", "bazaar/moebel/index-page2.html"},
        {"/bazaar/moebel", "page=3", "bazaar/moebel/index-page3.html"},
        {"/bazaar/moebel/", "page=3&sort=price", "bazaar/moebel/index-page3.html"},
        {"/bazaar/anzeige/sofa-drei-sitze-hocker-58310001", "", "bazaar/anzeige/sofa-drei-sitze-hocker-58310001.html"},
        {"/bazaar/static/bazaar.css", "", "bazaar/static/bazaar.css"},
        {"/bazaar/moebel/", "page=4", ""},
        {"/bazaar/partner/lindner", "", ""},
        {"/craigslist/fuo/2095419999.html", "", ""},
        {"/backpage/FurnitureForSale/", "page=9", ""},
        {"/../samples/index.html", "", ""},
        {"/craigslist/%2e%2e/index.html", "", ""},
    };
    for (const auto& c : cases) {
        const QString found = ResolveSampleFile(root, c.path, c.query);
        // An empty expected name becomes an empty QString, the value compared for a request that
        // must resolve to nothing.
        const QString expected = *c.file ? QDir(root).filePath(QString::fromLatin1(c.file)) : QString();
        EXPECT_EQ(found, expected) << c.path << "?" << c.query;
    }
}

// ---- listing pages -----------------------------------------------------

struct SampleListing {
    int site;
    const char* folder;           // below samples/
    const char* pages[3];         // file names, in next-page order
    const char* linkPattern;      // details URL with %1 for the ad's number
    std::vector<const char*> ads; // per page, ad numbers joined by ','
};

std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> out;
    SplitByChar(',', list, out);
    return out;
}

// Ads a01..a26 carry per site a number or a slug; "404" is the dead link.
const char* const kPageAds[3] = {"01,02,02,03,404,04,05,06,07,08,09,10", "11,12,13,14,15,16,17,18,19",
                                 "20,21,22,23,24,25,26"};

// Ad 01 becomes .../2095410001.html by appending its two digits; the dead ad "404" takes a number
// with no sample file, which the program test also sees answered with 404.
std::string CraigslistLink(const std::string& ad)
{
    return std::string(kBase) + "/craigslist/fuo/" + (ad == "404" ? "2095419999" : "20954100" + ad) + ".html";
}

std::vector<std::string> SlugLinks(const std::string& folder, const std::vector<std::string>& ads,
                                   const std::vector<std::string>& slugs, const std::string& deadSlug)
{
    std::vector<std::string> out;
    // Ad numbers start at 1, so ad 05 takes slugs[4], "sofa-bed-3100005"; the dead link takes the
    // slug passed for it.
    for (const std::string& ad : ads)
        out.push_back(std::string(kBase) + folder + (ad == "404" ? deadSlug : slugs[std::stoi(ad) - 1]));
    return out;
}

// Index i holds the slug of ad i+1, covering ads 01 to 26 of kPageAds.
const std::vector<std::string> kBackpageSlugs = {"oak-dining-table-120-3100001",
                                                 "leather-recliner-3100002",
                                                 "queen-mattress-set-3100003",
                                                 "dresser-6-drawer-3100004",
                                                 "sofa-bed-3100005",
                                                 "bunk-beds-3100006",
                                                 "computer-desk-3100007",
                                                 "china-cabinet-3100008",
                                                 "patio-umbrella-3100009",
                                                 "futon-3100010",
                                                 "end-tables-3100011",
                                                 "headboard-3100012",
                                                 "tv-armoire-3100013",
                                                 "crib-3100014",
                                                 "bar-table-3100015",
                                                 "rug-8x10-3100016",
                                                 "lamp-set-3100017",
                                                 "vanity-3100018",
                                                 "loveseat-3100019",
                                                 "bookcase-3100020",
                                                 "desk-chair-3100021",
                                                 "old-trunk-3100022",
                                                 "shelving-3100023",
                                                 "stools-3100024",
                                                 "cabinet-3100025",
                                                 "bench-3100026"};

std::vector<std::string> ExpectedLinks(int site, int page)
{
    const std::vector<std::string> ads = Split(kPageAds[page]);
    // Only sites 0 and 1 have links that follow from the ad number alone; the others give an empty
    // list and are checked by the Kijiji and Bakeca test below.
    switch (site) {
    case 0: {
        std::vector<std::string> out;
        for (const std::string& ad : ads)
            out.push_back(CraigslistLink(ad));
        return out;
    }
    // Page 0 of site 1 thus expects twelve links, the fifth being the dead cherry-hutch-3109999.
    case 1: return SlugLinks("/backpage/FurnitureForSale/", ads, kBackpageSlugs, "cherry-hutch-3109999");
    default: return {};
    }
}

struct ListingPageCase {
    int site;
    QString file;
};

// Rows are sites in registry order, columns the three listing pages in next-page order.
const char* const kListingFiles[4][3] = {
    {"craigslist/fuo/index.html", "craigslist/fuo/index100.html", "craigslist/fuo/index200.html"},
    {"backpage/FurnitureForSale/index.html", "backpage/FurnitureForSale/index-page2.html",
     "backpage/FurnitureForSale/index-page3.html"},
    {"kijiji/milano/arredamento/index.html", "kijiji/milano/arredamento/index-page2.html",
     "kijiji/milano/arredamento/index-page3.html"},
    {"bakeca/milano/arredamento/index.html", "bakeca/milano/arredamento/index-page2.html",
     "bakeca/milano/arredamento/index-page3.html"},
};

TEST(SampleListingTest, PagesAreCompleteAndChainedAsTheHarvestSeesThem)
{
    // Always the first page's address, also for pages two and three; the expected next links are
    // the ones each page holds.
    const char* const addresses[4] = {"/craigslist/fuo/index.html", "/backpage/FurnitureForSale/",
                                      "/kijiji/milano/arredamento/", "/bakeca/milano/arredamento/"};
    // Next links as the pages write them: a relative file name, a query after a slash, or an
    // absolute address; the third page has none.
    const char* const nextLinks[4][2] = {
        {"index100.html", "index200.html"},
        {"/?page=2", "/?page=3"},
        {"http://127.0.0.1:1/kijiji/milano/arredamento/?page=2",
         "http://127.0.0.1:1/kijiji/milano/arredamento/?page=3"},
        {"http://127.0.0.1:1/bakeca/milano/arredamento/?page=2",
         "http://127.0.0.1:1/bakeca/milano/arredamento/?page=3"},
    };
    for (int site = 0; site < 4; ++site) {
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(kListingFiles[site][page]);
            const std::string text = BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page])));
            // Each page is also checked against the next site's markers, (site + 1) % 4 wrapping
            // site 3 round to site 0.
            EXPECT_TRUE(IsListingPageComplete(SiteRegistry::At(site), text));
            // The other sites' markers do not match.
            EXPECT_FALSE(IsListingPageComplete(SiteRegistry::At((site + 1) % 4), text));
            const NextPageChoice next =
                FindNextPageLink(SiteRegistry::At(site), text, std::string(kBase) + addresses[site]);
            if (page < 2) {
                EXPECT_FALSE(next.lastPage);
                EXPECT_EQ(next.link, nextLinks[site][page]);
            } else {
                EXPECT_TRUE(next.lastPage);
            }
            const std::vector<std::string> links = Site(site).ListingLinks(text);
            // Counts keep the repeated ad and the dead link: 12, 9 and 7 on the three pages.
            EXPECT_EQ(links.size(), Split(kPageAds[page]).size());
            if (site <= 1) {
                EXPECT_EQ(links, ExpectedLinks(site, page));
            }
            // No details link is taken from the raw server text: the
            // markers are written for the browser's serialisation.
            EXPECT_TRUE(Site(site).ListingLinks(Rendered(QString::fromLatin1(kListingFiles[site][page]))).empty());
        }
    }
}

// Listing pages are read through the browser; it serialises their body as
// the file has it only while the markup stays plain: tables with an explicit
// tbody, every attribute written name="value", no self-closing tags.
TEST(SampleListingTest, ListingMarkupNeedsNoFixingByTheBrowser)
{
    // Matches a table start tag followed, after any whitespace, by anything but a tbody; the
    // possessive \s*+ keeps the lookahead from matching by giving back whitespace.
    static const QRegularExpression tableWithoutBody(QStringLiteral("<table[^>]*>\\s*+(?!<tbody)"));
    // Matches a start tag where, after zero or more name="value" pairs, an attribute name follows
    // with no value.
    static const QRegularExpression bareAttribute(
        QStringLiteral("<[a-z][a-z0-9]*(\\s+[a-z-]+=\"[^\"]*\")*\\s+[a-z-]+(\\s|>)"));
    for (const auto& files : kListingFiles) {
        for (const char* file : files) {
            const QString page = QString::fromStdString(Rendered(QString::fromLatin1(file)));
            // Only the body is checked, since BrowserText too keeps only the body.
            const QString body = page.mid(page.indexOf(QLatin1String("<body")));
            EXPECT_FALSE(tableWithoutBody.match(body).hasMatch()) << file;
            EXPECT_FALSE(bareAttribute.match(body).hasMatch())
                << file << ": " << bareAttribute.match(body).captured().toStdString();
            EXPECT_FALSE(body.contains(QLatin1String("/>"))) << file;
        }
    }
}

TEST(SampleListingTest, KijijiAndBakecaLinksPointAtTheirDetailsPages)
{
    // Sites 2 and 3 are not covered by ExpectedLinks, so each of their links is checked by
    // resolving it to a sample file.
    for (int site : {2, 3}) {
        for (int page = 0; page < 3; ++page) {
            const std::vector<std::string> ads = Split(kPageAds[page]);
            const std::vector<std::string> links =
                Site(site).ListingLinks(BrowserText(Rendered(QString::fromLatin1(kListingFiles[site][page]))));
            ASSERT_EQ(links.size(), ads.size());
            for (std::size_t i = 0; i < ads.size(); ++i) {
                // rfind at position 0 tests a prefix: every link must be absolute on kBase.
                ASSERT_EQ(links[i].rfind(std::string(kBase), 0), 0u) << links[i];
                const QByteArray path = QByteArray::fromStdString(links[i].substr(kBase.size()));
                const bool exists = !ResolveSampleFile(DefaultSamplesRoot(), path, {}).isEmpty();
                // Only the dead "404" ad may lack a file.
                EXPECT_EQ(exists, ads[i] != "404") << links[i];
                // The repeated ad 02 of the first page must give the same link twice.
                if (i > 0 && ads[i] == ads[i - 1]) {
                    EXPECT_EQ(links[i], links[i - 1]);
                }
            }
        }
    }
}

// ---- details pages -----------------------------------------------------

TEST(SampleDetailsTest, EveryDetailsPageGivesAHeadlineAndAReadableRecentDate)
{
    const char* const folders[4] = {"craigslist/fuo", "backpage/FurnitureForSale", "kijiji/milano/arredamento",
                                    "bakeca/milano/arredamento"};
    for (int site = 0; site < 4; ++site) {
        int pages = 0;
        QDirIterator it(DefaultSamplesRoot() + QLatin1Char('/') + QLatin1String(folders[site]),
                        {QStringLiteral("*.html")});
        while (it.hasNext()) {
            const QString file = it.next();
            // Files starting with "index" are listing pages; the rest are details pages, 26 per
            // site, one per ad.
            if (QFileInfo(file).fileName().startsWith(QLatin1String("index")))
                continue;
            ++pages;
            SCOPED_TRACE(file.toStdString());
            const std::string page =
                Rendered(QString::fromLatin1(folders[site]) + QLatin1Char('/') + QFileInfo(file).fileName());
            LeadRecord r;
            Site(site).ParseDetailsPage(page, r);
            EXPECT_FALSE(r.Headline.empty());
            // The parser itself sets no details URL.
            EXPECT_EQ(r.DetailsUrl, "");
            QDate posted;
            // HasPostDate has to accept the text before ReadPostDate is called on it.
            ASSERT_TRUE(Site(site).HasPostDate(r.DatePosted)) << r.DatePosted;
            ASSERT_NO_THROW(posted = Site(site).ReadPostDate(r.DatePosted, kFixedToday)) << r.DatePosted;
            // Every sample ad is between 0 and 9 days old on the fixed day.
            EXPECT_GE(posted, kFixedToday.addDays(-9)) << r.DatePosted;
            EXPECT_LE(posted, kFixedToday) << r.DatePosted;
            // No address starting with abuse@ may be taken as a contact.
            EXPECT_EQ(r.Emails.find("abuse@"), std::string::npos);
        }
        EXPECT_EQ(pages, 26) << folders[site];
    }
}

// The records of chosen sample ads, field by field, are golden files:
// tests/sites/data/<site>/details holds rendered copies of those pages.

// ---- the site of today, read with its definition's selectors --------------

const char* const kBazaarListings[3] = {"bazaar/moebel/index.html", "bazaar/moebel/index-page2.html",
                                        "bazaar/moebel/index-page3.html"};
const char* const kBazaarAddresses[3] = {"/bazaar/moebel/", "/bazaar/moebel/?page=2", "/bazaar/moebel/?page=3"};

// A missing key or a value that is not an object gives an empty string.
QString Str(const QJsonValue& value, const char* key)
{
    return value.toObject().value(QLatin1String(key)).toString();
}

std::shared_ptr<const CssSelector> Css(const QString& css)
{
    std::string problem;
    // A selector that does not compile fails the test with its problem text, and null is returned,
    // which Complete then reports.
    std::shared_ptr<const CssSelector> compiled = CssSelector::Compile(css.toStdString(), &problem);
    EXPECT_NE(compiled, nullptr) << css.toStdString() << ": " << problem;
    return compiled;
}

// The selectors of the shipped definition of the sample site.
struct BazaarSelectors {
    // Each is compiled from one string of the definition's listing or details part.
    std::shared_ptr<const CssSelector> listingReady, ads, next, detailsReady, date;
    struct Field {
        std::string caption;
        std::shared_ptr<const CssSelector> css;
        bool all = false; // every match, joined
        std::string join; // between matches
    };
    std::vector<Field> fields;
    std::vector<std::shared_ptr<const CssSelector>> contacts;

    BazaarSelectors()
    {
        // All selectors come from the shipped definition, so these tests follow any change to it.
        const QJsonObject d = ShippedDefinition("bazaar");
        const QJsonValue listing = d.value(QStringLiteral("listing"));
        const QJsonValue details = d.value(QStringLiteral("details"));
        listingReady = Css(Str(listing, "ready"));
        ads = Css(Str(listing, "ads"));
        next = Css(Str(listing, "next"));
        detailsReady = Css(Str(details, "ready"));
        const QJsonObject f = details.toObject().value(QStringLiteral("fields")).toObject();
        // A field is either a bare selector string or an object with css, all and join; a bare
        // string yields an empty o, so all is false and join keeps " > ".
        for (auto it = f.begin(); it != f.end(); ++it) {
            const QJsonObject o = it->toObject();
            fields.push_back({it.key().toStdString(), Css(it->isString() ? it->toString() : Str(*it, "css")),
                              o.value(QStringLiteral("all")).toBool(),
                              o.value(QStringLiteral("join")).toString(QStringLiteral(" > ")).toStdString()});
        }
        // Date Posted is read here as a bare string only, unlike the loop above, which also
        // accepts objects.
        date = Css(f.value(QStringLiteral("Date Posted")).toString());
        for (const QJsonValue& c : details.toObject().value(QStringLiteral("contacts")).toArray())
            contacts.push_back(Css(c.toString()));
    }
    // The field's text on a page: its first match, or every match joined.
    std::string Text(const HtmlDocument& doc, const std::string& caption) const
    {
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.caption == caption; });
        // An unknown caption gives a text naming it, which then shows in a failed comparison.
        if (field == fields.end())
            return "(no field " + caption + ")";
        if (!field->all)
            return doc.First(*field->css).Text();
        std::string text;
        // With the default join, two matches read "first > second".
        for (const HtmlElement& e : doc.Select(*field->css))
            text += (text.empty() ? "" : field->join) + e.Text();
        return text;
    }
    bool Complete() const
    {
        // Exactly five fields and at least one contacts selector are required, besides every
        // selector having compiled.
        return listingReady && ads && next && detailsReady && date && fields.size() == 5 && !contacts.empty() &&
               std::all_of(fields.begin(), fields.end(), [](const Field& f) { return f.css != nullptr; }) &&
               std::all_of(contacts.begin(), contacts.end(), [](const auto& c) { return c != nullptr; });
    }
};

std::string Resolved(const std::string& address, const std::string& link)
{
    // Resolves as a browser does: a root-relative link keeps scheme and host, a relative one is
    // taken against the address's folder, an absolute one is kept.
    return QUrl(QString::fromStdString(address)).resolved(QUrl(QString::fromStdString(link))).toString().toStdString();
}

// A date the way the site writes it, read back on the given day.
QDate ReadGermanDate(const std::string& text, QDate today)
{
    if (text == "Heute")
        return today;
    if (text == "Gestern")
        return today.addDays(-1);
    // Any other text is read as dd.MM.yyyy; text in none of these forms gives an invalid date,
    // whose ISO string is empty.
    return QDate::fromString(QString::fromStdString(text), QStringLiteral("dd.MM.yyyy"));
}

struct BazaarAd {
    std::string link;   // absolute
    std::string posted; // the card's datetime
};

// The ads of one listing page as the definition picks them, with the date
// of each ad's card.
std::vector<BazaarAd> BazaarListingAds(const BazaarSelectors& css, const HtmlDocument& doc, const std::string& address)
{
    // Card, title and time selectors are not part of the definition; they are compiled once and
    // kept for the rest of the process.
    static const std::shared_ptr<const CssSelector> card = Css(QStringLiteral("li.ad-item"));
    static const std::shared_ptr<const CssSelector> title = Css(QStringLiteral("h2 a"));
    static const std::shared_ptr<const CssSelector> time = Css(QStringLiteral("time"));
    // Card dates are keyed by the resolved title link, so an ad picked by the definition's ads
    // selector can find its card's date.
    std::map<std::string, std::string> postedByLink;
    for (const HtmlElement& item : doc.Select(*card)) {
        const std::vector<HtmlElement> links = doc.SelectIn(item, *title);
        const std::vector<HtmlElement> times = doc.SelectIn(item, *time);
        // A card with no title link or no time is skipped; its ad then gets an empty date.
        if (!links.empty() && !times.empty())
            postedByLink[Resolved(address, links.front().LinkTarget())] =
                times.front().Attribute("datetime").value_or("");
    }
    std::vector<BazaarAd> ads;
    for (const HtmlElement& a : doc.Select(*css.ads)) {
        const std::string link = Resolved(address, a.LinkTarget());
        // operator[] inserts an empty date for a link with no card, which then fails the date
        // checks.
        ads.push_back({link, postedByLink[link]});
    }
    return ads;
}

TEST(SampleBazaarTest, ListingPagesHoldEveryAdOnceNewestFirstAndChainToTheLast)
{
    const BazaarSelectors css;
    ASSERT_TRUE(css.Complete());
    std::set<std::string> seen;
    // Starts at the fixed day and may never rise, so ads must run newest first across all three
    // pages.
    QDate previous = kFixedToday;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(kBazaarListings[page]);
        const std::string address = std::string(kBase) + kBazaarAddresses[page];
        const HtmlDocument doc(Rendered(QString::fromLatin1(kBazaarListings[page])));
        EXPECT_TRUE(doc.Matches(*css.listingReady));
        EXPECT_FALSE(doc.Matches(*css.detailsReady));

        const std::vector<BazaarAd> ads = BazaarListingAds(css, doc, address);
        // 21 ads per page, 63 in all.
        EXPECT_EQ(ads.size(), 21u);
        for (const BazaarAd& ad : ads) {
            // insert fails for a link already seen, on this page or an earlier one.
            EXPECT_TRUE(seen.insert(ad.link).second) << ad.link;
            ASSERT_EQ(ad.link.rfind(std::string(kBase) + "/bazaar/anzeige/", 0), 0u) << ad.link;
            EXPECT_FALSE(
                ResolveSampleFile(DefaultSamplesRoot(), QByteArray::fromStdString(ad.link.substr(kBase.size())), {})
                    .isEmpty())
                << ad.link;
            const QDate posted = QDate::fromString(QString::fromStdString(ad.posted), Qt::ISODate);
            EXPECT_TRUE(posted.isValid()) << ad.link;
            EXPECT_LE(posted, previous) << ad.link;
            previous = posted;
        }

        // The sponsored entry looks like an ad and links elsewhere.
        const std::vector<HtmlElement> sponsored =
            doc.Select(*Css(QStringLiteral("li.ad-item--sponsored a.ad-card__link")));
        // One sponsored card per page; its link is none of the ads and has no sample file.
        ASSERT_EQ(sponsored.size(), 1u);
        EXPECT_EQ(seen.count(Resolved(address, sponsored[0].LinkTarget())), 0u);
        EXPECT_TRUE(ResolveSampleFile(DefaultSamplesRoot(),
                                      QUrl(QString::fromStdString(sponsored[0].LinkTarget())).path().toUtf8(), {})
                        .isEmpty());

        const std::vector<HtmlElement> next = doc.Select(*css.next);
        if (page < 2) {
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(Resolved(address, next[0].LinkTarget()), std::string(kBase) + kBazaarAddresses[page + 1]);
        } else {
            EXPECT_TRUE(next.empty());
            // The last page shows a disabled next button without a link.
            EXPECT_EQ(doc.Select(*Css(QStringLiteral(".pagination__next:not([href])"))).size(), 1u);
        }
    }
    // Every details page is on one listing page, and the ads of the three
    // pages span some forty days.
    QDirIterator it(DefaultSamplesRoot() + QStringLiteral("/bazaar/anzeige"), {QStringLiteral("*.html")});
    int pages = 0;
    while (it.hasNext()) {
        ++pages;
        // completeBaseName drops ".html", giving the extension-less address the listing links use.
        const QString path = QStringLiteral("/bazaar/anzeige/") + QFileInfo(it.next()).completeBaseName();
        EXPECT_EQ(seen.count(std::string(kBase) + path.toStdString()), 1u) << path.toStdString();
    }
    EXPECT_EQ(pages, 63);
    EXPECT_EQ(seen.size(), 63u);
    // The last ad of the third page is 40 days old.
    EXPECT_EQ(previous, kFixedToday.addDays(-40));
}

TEST(SampleBazaarTest, DetailsPagesAgreeWithTheirListingEntryAndDateTheAdInGerman)
{
    const BazaarSelectors css;
    ASSERT_TRUE(css.Complete());
    std::map<std::string, std::string> postedByLink;
    for (int page = 0; page < 3; ++page) {
        const std::string address = std::string(kBase) + kBazaarAddresses[page];
        const HtmlDocument doc(Rendered(QString::fromLatin1(kBazaarListings[page])));
        for (const BazaarAd& ad : BazaarListingAds(css, doc, address))
            postedByLink[ad.link] = ad.posted;
    }
    // 63 distinct links: no page repeats another page's ad.
    ASSERT_EQ(postedByLink.size(), 63u);

    static const std::shared_ptr<const CssSelector> jsonLd =
        Css(QStringLiteral("script[type=\"application/ld+json\"]"));
    static const std::shared_ptr<const CssSelector> footer = Css(QStringLiteral("footer.site-footer"));
    std::map<std::string, int> wordings; // "Heute", "Gestern", "dd.MM.yyyy"
    for (const auto& [link, posted] : postedByLink) {
        SCOPED_TRACE(link);
        const QString file =
            ResolveSampleFile(DefaultSamplesRoot(), QByteArray::fromStdString(link.substr(kBase.size())), {});
        // The file is rendered by its path relative to the samples root, the form Rendered takes.
        const HtmlDocument doc(Rendered(QDir(DefaultSamplesRoot()).relativeFilePath(file)));
        EXPECT_TRUE(doc.Matches(*css.detailsReady));
        EXPECT_FALSE(doc.Matches(*css.listingReady));
        for (const BazaarSelectors::Field& field : css.fields)
            EXPECT_FALSE(css.Text(doc, field.caption).empty()) << field.caption;

        // The date as a person reads it, its machine form and the JSON-LD
        // block tell the same day as the listing.
        const HtmlElement date = doc.First(*css.date);
        // The datetime attribute must equal the card's date, and the shown wording, read back on
        // the fixed day, must give that same day.
        EXPECT_EQ(date.Attribute("datetime").value_or(""), posted);
        const QDate read = ReadGermanDate(date.Text(), kFixedToday);
        EXPECT_EQ(read.toString(Qt::ISODate).toStdString(), posted) << date.Text();
        // Heute and Gestern count as themselves, any other wording as the numeric form.
        ++wordings[date.Text() == "Heute" || date.Text() == "Gestern" ? date.Text() : "dd.MM.yyyy"];
        // An unparsable JSON-LD block gives an empty object and fails both checks below.
        const QJsonObject data = QJsonDocument::fromJson(QByteArray::fromStdString(doc.First(*jsonLd).Text())).object();
        EXPECT_EQ(data.value(QStringLiteral("datePosted")).toString().toStdString(), posted);
        EXPECT_EQ(data.value(QStringLiteral("url")).toString().toStdString(), link);

        // The site's own service address is on every page, but outside the
        // parts the contacts are taken from.
        EXPECT_NE(doc.First(*footer).Text().find("service@bazaar.example"), std::string::npos);
        // No contacts selector may reach text holding the site's own domain.
        for (const auto& contacts : css.contacts)
            for (const HtmlElement& e : doc.Select(*contacts))
                EXPECT_EQ(e.Text().find("bazaar.example"), std::string::npos);
    }
    // 4 + 4 + 55 = 63, each ad counted once.
    EXPECT_EQ(wordings["Heute"], 4);
    EXPECT_EQ(wordings["Gestern"], 4);
    EXPECT_EQ(wordings["dd.MM.yyyy"], 55);
}

// What a person reads in chosen ads: inline markup, character references,
// a <style> block and line breaks inside the description.
TEST(SampleBazaarTest, ChosenAdsReadAsAPersonReadsThem)
{
    const BazaarSelectors css;
    ASSERT_TRUE(css.Complete());
    // Expected texts are UTF-8 bytes; a literal is split after a hex escape because the next
    // letter, e or b, would otherwise be read as part of the escape.
    const struct {
        const char* file;
        const char* caption;
        const char* text;
    } cases[] = {
        {"sofa-drei-sitze-hocker-58310001", "Headline", "Sofa drei Sitze & Hocker"},
        {"sofa-drei-sitze-hocker-58310001", "Description",
         "Gut erhaltenes Sofa mit drei Sitzen und passendem Hocker. Bezug: grauer Stoff, waschbar. "
         "Ma\xC3\x9F"
         "e: 210 \xC3\x97 90 cm Nur Abholung. Anrufe bitte unter +49 30 1234567 ab 18 Uhr."},
        {"sofa-drei-sitze-hocker-58310001", "Location", "10115 Berlin - Mitte"},
        {"sofa-drei-sitze-hocker-58310001", "Category",
         "M\xC3\xB6"
         "bel > Sofas"},
        {"salzlampe-58310063", "Category",
         "M\xC3\xB6"
         "bel > Lampen"},
        {"esstisch-eiche-massiv-58310002", "Description",
         "Esstisch aus massiver Eiche, 180 \xC3\x97 90 cm, ge\xC3\xB6lt. Fragen gern per E-Mail an anna.k@example.de."},
        {"boxspringbett-180-x-200-58310005", "Date Posted", "Gestern"},
        {"salzlampe-58310063", "Date Posted", "04.02.2011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.caption);
        const HtmlDocument doc(
            Rendered(QStringLiteral("bazaar/anzeige/") + QLatin1String(c.file) + QStringLiteral(".html")));
        EXPECT_EQ(css.Text(doc, c.caption), c.text);
    }
}

// ---- the site laid out in tables, against its truth file -------------------

// samples/tablero/ads.json: what a person reads on every ad of the site, in
// listing order. The site has no definition; these selectors are the ones a
// person would write for it.
QJsonObject TableroTruth()
{
    // Parsed again on every call; a missing or malformed file gives an empty object, and the size
    // assertions then stop the tests.
    return QJsonDocument::fromJson(ReadSample(QStringLiteral("tablero/ads.json"))).object();
}

const char* const kTableroListings[3] = {"tablero/furniture/index.html", "tablero/furniture/index-page2.html",
                                         "tablero/furniture/index-page3.html"};

// Joins with commas, the form compared against FindContacts' phones and emails; input that is not
// an array gives empty text.
std::string Joined(const QJsonValue& list)
{
    std::string out;
    for (const QJsonValue& v : list.toArray())
        out += (out.empty() ? "" : ",") + v.toString().toStdString();
    return out;
}

// Counts back from the fixed day: 9 gives 2011-03-07.
std::string IsoDaysAgo(int days)
{
    return kFixedToday.addDays(-days).toString(Qt::ISODate).toStdString();
}

TEST(SampleTableroTest, ListingRowsAreTheTruthsAdsAndTheNextLinkEndsOnTheLastPage)
{
    const QJsonObject truth = TableroTruth();
    const QJsonArray ads = truth.value(QStringLiteral("ads")).toArray();
    const QJsonArray listing = truth.value(QStringLiteral("listing")).toArray();
    ASSERT_EQ(ads.size(), 45);
    ASSERT_EQ(listing.size(), 3);

    // Only rows of the listings table body count as ads; a featured row is an ad row too, while
    // the promo row shares only the link class.
    const auto adLinks = Css(QStringLiteral("table.listings > tbody > tr.listing-row a.listing-link"));
    const auto adDates = Css(QStringLiteral("table.listings > tbody > tr.listing-row time"));
    const auto featured = Css(QStringLiteral("tr.listing-row--featured a.listing-link"));
    const auto promo = Css(QStringLiteral("tr.promo-row a.listing-link"));
    const auto anyListingLink = Css(QStringLiteral("a.listing-link"));
    const auto next = Css(QStringLiteral("a.page-next[href]"));
    const auto disabledNext = Css(QStringLiteral("span.page-next"));
    const auto headerRow = Css(QStringLiteral("table.listings > thead > tr"));

    std::set<std::string> paths;
    // Ads may only get older or stay equal, in days before the fixed day, across all pages.
    int previousDays = 0;
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(kTableroListings[page]);
        // Each page's address comes from the truth's listing array, so links resolve as on the
        // live server.
        const std::string address = std::string(kBase) + listing[page].toString().toStdString();
        const HtmlDocument doc(Rendered(QString::fromLatin1(kTableroListings[page])));

        std::vector<QJsonObject> expected;
        // Truth pages count from 1, the loop from 0.
        for (const QJsonValue& ad : ads)
            if (ad[QStringLiteral("page")].toInt() == page + 1)
                expected.push_back(ad.toObject());
        ASSERT_EQ(expected.size(), 15u);

        // Relative, root-relative and absolute links all lead to the
        // truth's ads, in its order; the row's date is the truth's day.
        const std::vector<HtmlElement> links = doc.Select(*adLinks);
        const std::vector<HtmlElement> dates = doc.Select(*adDates);
        ASSERT_EQ(links.size(), expected.size());
        ASSERT_EQ(dates.size(), expected.size());
        std::set<std::string> hrefForms;
        for (std::size_t i = 0; i < links.size(); ++i) {
            const std::string url = Str(expected[i], "url").toStdString();
            EXPECT_EQ(Resolved(address, links[i].LinkTarget()), std::string(kBase) + url);
            EXPECT_EQ(links[i].Text(), Str(expected[i], "headline").toStdString());
            const int days = expected[i].value(QStringLiteral("days")).toInt();
            EXPECT_EQ(dates[i].Attribute("datetime").value_or(""), IsoDaysAgo(days)) << url;
            EXPECT_GE(days, previousDays) << url;
            previousDays = days;
            EXPECT_FALSE(ResolveSampleFile(DefaultSamplesRoot(), QByteArray::fromStdString(url), {}).isEmpty()) << url;
            EXPECT_TRUE(paths.insert(url).second) << url;
            const std::string href = links[i].LinkTarget();
            // Every page must use all three href forms, so each kind of resolution is exercised.
            hrefForms.insert(href.rfind("http:", 0) == 0 ? "absolute" : href[0] == '/' ? "root" : "relative");
        }
        EXPECT_EQ(hrefForms.size(), 3u);

        // One ad row per page is featured: an ad all the same.
        const std::vector<HtmlElement> featuredLinks = doc.Select(*featured);
        ASSERT_EQ(featuredLinks.size(), 1u);
        const auto featuredAd = std::find_if(expected.begin(), expected.end(), [](const QJsonObject& ad) {
            return ad.value(QStringLiteral("featured")).toBool();
        });
        ASSERT_NE(featuredAd, expected.end());
        EXPECT_EQ(Resolved(address, featuredLinks[0].LinkTarget()),
                  std::string(kBase) + Str(*featuredAd, "url").toStdString());

        // The advertiser's row has the ad rows' cells and link class, and
        // leads to another host: the link class alone takes it too.
        const std::vector<HtmlElement> promoLinks = doc.Select(*promo);
        ASSERT_EQ(promoLinks.size(), 1u);
        EXPECT_EQ(QUrl(QString::fromStdString(promoLinks[0].LinkTarget())).host(),
                  QStringLiteral("ads.example.invalid"));
        // The link class alone takes the 15 ads plus the promo link.
        EXPECT_EQ(doc.Select(*anyListingLink).size(), expected.size() + 1);
        EXPECT_EQ(doc.Select(*headerRow).size(), 1u);

        // "Next ›" leads to the following page; on the last page it is text.
        const std::vector<HtmlElement> nextLinks = doc.Select(*next);
        if (page < 2) {
            ASSERT_EQ(nextLinks.size(), 1u);
            EXPECT_EQ(Resolved(address, nextLinks[0].LinkTarget()),
                      std::string(kBase) + listing[page + 1].toString().toStdString());
            EXPECT_EQ(nextLinks[0].Attribute("rel").value_or(""), "next");
            EXPECT_FALSE(doc.Matches(*disabledNext));
        } else {
            EXPECT_TRUE(nextLinks.empty());
            EXPECT_EQ(doc.Select(*disabledNext).size(), 1u);
        }
    }
    // The oldest ad of the site is 20 days old.
    EXPECT_EQ(previousDays, 20);

    // Every details page is an ad of the truth.
    QDirIterator it(DefaultSamplesRoot() + QStringLiteral("/tablero/ad"), {QStringLiteral("*.html")});
    int pages = 0;
    while (it.hasNext()) {
        ++pages;
        const std::string path = "/tablero/ad/" + QFileInfo(it.next()).fileName().toStdString();
        EXPECT_EQ(paths.count(path), 1u) << path;
    }
    EXPECT_EQ(pages, 45);
}

TEST(SampleTableroTest, DetailsPagesShowTheTruthsFieldsDatesAndContacts)
{
    const QJsonArray ads = TableroTruth().value(QStringLiteral("ads")).toArray();
    ASSERT_EQ(ads.size(), 45);
    const auto headline = Css(QStringLiteral("h1.ad-headline"));
    const auto body = Css(QStringLiteral("div.ad-body"));
    const auto bodyLinks = Css(QStringLiteral("div.ad-body a[href]"));
    const auto location = Css(QStringLiteral("table.ad-facts td.fact-location"));
    const auto crumbs = Css(QStringLiteral("nav.crumbs a.crumb"));
    const auto posted = Css(QStringLiteral("table.ad-facts td.fact-posted time"));
    const auto similar = Css(QStringLiteral("table.similar tr.listing-row a.listing-link"));
    const auto footer = Css(QStringLiteral("footer.site-footer"));

    // Every ad's address, phones and emails, for checking similar-ad links and that the footer's
    // contacts belong to no ad.
    std::set<std::string> urls, truthPhones, truthEmails;
    for (const QJsonValue& ad : ads) {
        urls.insert(std::string(kBase) + Str(ad, "url").toStdString());
        for (const QJsonValue& p : ad[QStringLiteral("phones")].toArray())
            truthPhones.insert(p.toString().toStdString());
        for (const QJsonValue& e : ad[QStringLiteral("emails")].toArray())
            truthEmails.insert(e.toString().toStdString());
    }
    std::map<int, int> daysSeen;
    for (const QJsonValue& ad : ads) {
        const std::string url = std::string(kBase) + Str(ad, "url").toStdString();
        SCOPED_TRACE(url);
        // mid(8) drops the leading "/tablero" of the truth's url, giving a path relative to the
        // samples root.
        const HtmlDocument doc(Rendered(QStringLiteral("tablero") + Str(ad, "url").mid(8)));
        EXPECT_EQ(doc.First(*headline).Text(), Str(ad, "headline").toStdString());
        EXPECT_EQ(doc.First(*body).Text(), Str(ad, "description").toStdString());
        EXPECT_EQ(doc.First(*location).Text(), Str(ad, "location").toStdString());
        std::string category;
        // Breadcrumbs joined with " > " make the category text.
        for (const HtmlElement& crumb : doc.Select(*crumbs))
            category += (category.empty() ? "" : " > ") + crumb.Text();
        EXPECT_EQ(category, Str(ad, "category").toStdString());

        // The date in English words and as an ISO date.
        const int days = ad[QStringLiteral("days")].toInt();
        ++daysSeen[days];
        const HtmlElement date = doc.First(*posted);
        EXPECT_EQ(date.Attribute("datetime").value_or(""), IsoDaysAgo(days));
        // The C locale with short month names gives e.g. "Mar 7, 2011".
        EXPECT_EQ(date.Text(),
                  QLocale::c().toString(kFixedToday.addDays(-days), QStringLiteral("MMM d, yyyy")).toStdString());

        // The contacts found in the headline and description are the
        // truth's: valid numbers of the region, in E.164.
        ContactSources sources{{doc.First(*headline).Text(), doc.First(*body).Text()}, {}};
        for (const HtmlElement& a : doc.Select(*bodyLinks))
            sources.links.push_back(a.LinkTarget());
        const Contacts found = FindContacts(sources, "US", url);
        // Phones in E.164 and emails must match the truth's lists in the same comma-joined form.
        EXPECT_EQ(found.phones, Joined(ad[QStringLiteral("phones")]));
        EXPECT_EQ(found.emails, Joined(ad[QStringLiteral("emails")]));

        // The similar ads look like listing rows and lead to other ads.
        const std::vector<HtmlElement> others = doc.Select(*similar);
        // Four similar-ad rows per page, each leading to a different ad of the truth.
        EXPECT_EQ(others.size(), 4u);
        for (const HtmlElement& other : others) {
            const std::string link = Resolved(url, other.LinkTarget());
            EXPECT_EQ(urls.count(link), 1u) << link;
            EXPECT_NE(link, url);
        }

        // The site's own help desk is in the footer and is nobody's ad.
        const Contacts site = FindContacts({{doc.First(*footer).Text()}, {}}, "US", url);
        EXPECT_EQ(site.phones, "+12126498300");
        EXPECT_EQ(site.emails, "support@tablero.example");
        EXPECT_EQ(truthPhones.count(site.phones), 0u);
        EXPECT_EQ(truthEmails.count(site.emails), 0u);
    }
    EXPECT_EQ(daysSeen[0], 4);
    EXPECT_EQ(daysSeen[1], 4);
    // The oldest day seen is 20.
    EXPECT_EQ(daysSeen.rbegin()->first, 20);
    EXPECT_GE(truthPhones.size(), 8u);
    EXPECT_GE(truthEmails.size(), 6u);
}

// ---- whole harvests over the loopback server ------------------------------

struct HarvestOutcome {
    std::vector<std::string> rowUrls;
    std::vector<std::string> exportLines;
    int pagesParsed = 0;
    // Copied from the session at the end; false once an older ad ended the run.
    bool running = true;
};

// Walks a sample site page by page as a run does: listing text from the
// browser, the site's listing parser with real HTTP fetches of the details
// pages, then the next-page link, until the last page or the end of the run.
HarvestOutcome Harvest(int site, QDate start, bool exportMode = false)
{
    // Serves the samples on a loopback port with the test clock as today, so page dates match the
    // day intake compares against.
    SampleSiteServer server(DefaultSamplesRoot(), TestClock());
    EXPECT_TRUE(server.Listen());
    const std::string base = server.BaseUrl().toStdString();

    HarvestSession session;
    session.Running = true;
    AppSettings settings;
    settings.ExportAutomatic = exportMode;
    FakeStatusBar status;
    FakePump pump;
    // The fetcher watches the session's stop flag and reports through the fake status bar and
    // pump.
    HttpFetcher fetcher(settings, session.StopRequested, status, pump);
    FakeIntakeHost host;
    // Intake keeps ads from start through today.
    host.start = start;
    host.end = TestClock().Today();
    LeadIntake intake(session, settings, host, TestClock());
    SiteContext ctx{session, fetcher, intake, pump};

    HarvestOutcome outcome;
    const SampleSite* sample = FindSampleSite(Site(site).Key());
    EXPECT_NE(sample, nullptr) << Site(site).Key();
    if (!sample)
        return {};
    std::string address = base + sample->firstListing;
    // At most ten pages, so a looping next link cannot hang the test; the samples have three.
    for (int guard = 0; guard < 10; ++guard) {
        std::string page;
        // The page comes over real HTTP, then BrowserText gives its body as the listing parser
        // expects it.
        EXPECT_TRUE(fetcher.GetWebResource(address, page)) << address;
        const std::string text = BrowserText(page);
        EXPECT_TRUE(IsListingPageComplete(SiteRegistry::At(site), text)) << address;
        Site(site).RunListing(ctx, text);
        ++outcome.pagesParsed;
        // An older ad sets Running false, and no further page is loaded.
        if (!session.Running)
            break;
        const NextPageChoice next = FindNextPageLink(SiteRegistry::At(site), text, address);
        if (next.lastPage)
            break;
        // A next link without "http:" is appended to the base FindNextPageLink returns; an
        // absolute one is used as is, matched in lower case.
        address = AsciiLower(next.link).find("http:") == std::string::npos ? next.base + next.link : next.link;
    }
    for (const LeadRecord& r : host.rows)
        outcome.rowUrls.push_back(r.DetailsUrl.substr(base.size()));
    outcome.exportLines = host.ExportLines();
    outcome.running = session.Running;
    return outcome;
}

class SampleHarvestTest : public ::testing::TestWithParam<int> {};

TEST_P(SampleHarvestTest, LastSevenDaysEndsAtTheFirstOlderAd)
{
    // Seven days back: ads up to seven days old are kept until the first older one.
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today().addDays(-7));
    // 22 rows across all three pages, the dead link among them.
    EXPECT_EQ(o.rowUrls.size(), 22u);
    EXPECT_EQ(o.pagesParsed, 3);
    EXPECT_FALSE(o.running);
    // The dead link still becomes a row (with its address only).
    EXPECT_EQ(std::count_if(o.rowUrls.begin(), o.rowUrls.end(),
                            [](const std::string& u) { return u.find("9999") != std::string::npos; }),
              1);
}

TEST_P(SampleHarvestTest, TodayStopsOnTheFirstPage)
{
    // Only today's ads: five rows, and the first older ad is on page one.
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today());
    EXPECT_EQ(o.rowUrls.size(), 5u);
    EXPECT_EQ(o.pagesParsed, 1);
    EXPECT_FALSE(o.running);
}

TEST_P(SampleHarvestTest, AutomaticExportTakesEveryLinkOfEveryPage)
{
    // Export takes every link of all three pages, 12 + 9 + 7 = 28, duplicates and the dead link
    // included, and the run keeps going.
    const HarvestOutcome o = Harvest(GetParam(), TestClock().Today(), true);
    EXPECT_EQ(o.exportLines.size(), 28u);
    EXPECT_EQ(o.pagesParsed, 3);
    EXPECT_TRUE(o.running);
}

// Registry indexes 0 to 3, the sites that have files in kListingFiles.
INSTANTIATE_TEST_SUITE_P(AllSites, SampleHarvestTest, ::testing::Values(0, 1, 2, 3));

} // namespace
