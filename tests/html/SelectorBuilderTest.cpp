/*
 * Checks the selector builder on sample-site pages and inline markup. Each test parses an
 * HtmlDocument, wraps it in a SelectorBuilder, and picks the clicked elements with hand-written
 * CSS through Select and One. It then compares what the builder matches, by link target and in
 * page order, with what a reference selector reads. LookAlikes and ExactLookAlikes give the wanted
 * set that ForMany takes beside the included and excluded elements, and ForOne gives candidate
 * selectors for one element, best first. The helpers report failures as non-fatal expectations, so
 * a test goes on with an empty result.
 */
#include "core/html/SelectorBuilder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Reads a file relative to TESSALY_SOURCE_DIR, or to the current folder when that variable is
// unset. A missing or unreadable file gives an empty string, which the expectation reports with
// the path.
std::string SourceFile(const std::string& relative)
{
    const char* root = std::getenv("TESSALY_SOURCE_DIR");
    // Binary mode passes the page's line endings to the parser unchanged.
    std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << relative;
    return text.str();
}

// Compiles css and runs it on page. If compiling fails, the compiler's problem text is reported
// and the result is an empty list.
std::vector<HtmlElement> Select(const HtmlDocument& page, const std::string& css)
{
    std::string problem;
    auto selector = CssSelector::Compile(css, &problem);
    EXPECT_NE(selector, nullptr) << css << ": " << problem;
    return selector ? page.Select(*selector) : std::vector<HtmlElement>();
}

// Expects exactly one match. With several it still returns the first, and with none it returns a
// default HtmlElement.
HtmlElement One(const HtmlDocument& page, const std::string& css)
{
    const std::vector<HtmlElement> found = Select(page, css);
    EXPECT_EQ(found.size(), 1u) << css;
    return found.empty() ? HtmlElement() : found.front();
}

// Turns elements into their link targets so lists compare in order and print readably when they
// differ. Duplicates stay, one entry per element.
std::vector<std::string> Links(const std::vector<HtmlElement>& elements)
{
    std::vector<std::string> links;
    for (const HtmlElement& e : elements)
        links.push_back(e.LinkTarget());
    return links;
}

// Names a person wrote (block/element names, camelCase, grid classes, tag-like words, a vendor
// prefix) must pass. Numbered ids, hash-like suffixes, names with ':' or '/', a leading digit and
// the empty string must fail.
TEST(SelectorBuilderTest, StableNamesAreThoseAPersonWrote)
{
    const struct {
        const char* name;
        bool stable;
    } cases[] = {
        {"ad-card__title", true}, {"result-row", true},
        {"listingCard", true},    {"adTitleLink", true},
        {"col-md-6", true},       {"h2", true},
        {"post-58310001", false}, {"css-1x2y3z", false},
        {"sc-bdVaJa", false},     {"bdVaJa", false},
        {"jsx-2819", false},      {"Card_title__3xYz9", false},
        {"md:flex", false},       {"w-1/2", false},
        {"2col", false},          {"", false},
        {"-webkit-box", true},    {"ng-tns-c12-0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksStable(c.name), c.stable) << c.name;
}

// A listing as the sample site shows it: the first ad's link stands for
// all of them, sponsored entry included until it is pointed out; then the
// selector matches exactly the ads the site's shipped definition reads.
TEST(SelectorBuilderTest, AdsLikeTheOneClickedAndNarrowedByASponsoredOne)
{
    const HtmlDocument page(SourceFile("tests/sites/data/bazaar/listing/page1.html"));
    const SelectorBuilder builder(page);
    // The site's own definition: every listed ad except the sponsored one.
    const std::vector<HtmlElement> ads =
        Select(page, "ul.ad-list > li.ad-item:not(.ad-item--sponsored) .ad-card__title a");
    const std::vector<HtmlElement> all = Select(page, ".ad-card__title a");
    // The two counts differ by one, the sponsored entry, which the reference selector leaves out
    // and the broader one keeps.
    ASSERT_EQ(ads.size(), 21u);
    ASSERT_EQ(all.size(), 22u);
    // A plain ad, the fourth, stands for the click.
    const HtmlElement clicked = ads[3];

    const std::vector<HtmlElement> alike = builder.LookAlikes(clicked);
    EXPECT_EQ(Links(alike), Links(all));
    // With no exclusions, the selector built from one click reaches all 22 title links, sponsored
    // one included.
    const BuiltSelector first = builder.ForMany({clicked}, {}, alike);
    EXPECT_EQ(Links(first.matches), Links(all)) << first.css;

    // Found by its rel attribute. If several had it, the loop would keep the last.
    HtmlElement sponsored;
    for (const HtmlElement& e : all)
        if (e.Attribute("rel") == "sponsored")
            sponsored = e;
    ASSERT_FALSE(sponsored.IsNull());
    std::vector<HtmlElement> wanted;
    // Only the sponsored link itself may look exactly like it, so excluding it removes a single
    // element.
    const std::vector<HtmlElement> likeSponsored = builder.ExactLookAlikes(sponsored);
    ASSERT_EQ(likeSponsored.size(), 1u);
    // wanted is alike without the sponsored link, so it should hold the 21 plain ads.
    for (const HtmlElement& e : alike)
        if (!(e == sponsored))
            wanted.push_back(e);
    const BuiltSelector narrowed = builder.ForMany({clicked}, {sponsored}, wanted);
    EXPECT_EQ(Links(narrowed.matches), Links(ads)) << narrowed.css;
    // What it matches on the page it was written for, it matches on the
    // site's other listing pages too.
    for (const char* other : {"page2.html", "page3.html"}) {
        // The selector is built on page1 only and then checked against the reference on the other
        // two pages.
        const HtmlDocument next(SourceFile(std::string("tests/sites/data/bazaar/listing/") + other));
        EXPECT_EQ(Links(Select(next, narrowed.css)),
                  Links(Select(next, "ul.ad-list > li.ad-item:not(.ad-item--sponsored) .ad-card__title a")))
            << other << ": " << narrowed.css;
    }
}

// Rows of a table, some of them ads of another kind (a featured class) and
// one not an ad at all; links in the table's other cells and elsewhere.
constexpr const char* kTableListing = R"(<!DOCTYPE html><html><body>
<nav><a href="/">Home</a> <a href="/help/">Help</a></nav>
<table class="listings"><thead><tr><th>Ad</th><th>Where</th></tr></thead><tbody>
<tr class="listing-row"><td><a href="/ad/1.html"><img src="1.jpg"></a></td><td><a class="listing-link" href="/ad/1.html">One</a></td><td><a href="/town/a/">Town A</a></td></tr>
<tr class="listing-row listing-row--featured"><td><a href="/ad/2.html"><img src="2.jpg"></a></td><td><a class="listing-link" href="/ad/2.html">Two</a></td><td><a href="/town/b/">Town B</a></td></tr>
<tr class="promo-row"><td></td><td><a class="listing-link" href="http://ads.example.invalid/x">Buy now</a></td><td></td></tr>
<tr class="listing-row"><td><a href="/ad/3.html"><img src="3.jpg"></a></td><td><a class="listing-link" href="/ad/3.html">Three</a></td><td><a href="/town/a/">Town A</a></td></tr>
</tbody></table>
<div class="pager"><a href="?page=1">1</a> <a href="?page=2">2</a> <a class="page-next" rel="next" href="?page=2">Next</a></div>
<footer><a href="/about/">About</a></footer></body></html>)";

TEST(SelectorBuilderTest, TableRowsAndTheirCells)
{
    const HtmlDocument page(kTableListing);
    const SelectorBuilder builder(page);
    // Row 1's title link. The promo row's link has the same listing-link class but is not
    // expected, so a match on that class alone would give four links, not three.
    const HtmlElement clicked = Select(page, "a.listing-link")[0];
    const BuiltSelector ads = builder.ForMany({clicked}, {}, builder.LookAlikes(clicked));
    EXPECT_EQ(Links(ads.matches), (std::vector<std::string>{"/ad/1.html", "/ad/2.html", "/ad/3.html"})) << ads.css;

    // The place cells' links carry no class: told apart by their cell.
    const HtmlElement town = Select(page, "a[href='/town/a/']")[0];
    const BuiltSelector towns = builder.ForMany({town}, {}, builder.LookAlikes(town));
    // Town A appears twice because each row's link is its own element.
    EXPECT_EQ(Links(towns.matches), (std::vector<std::string>{"/town/a/", "/town/b/", "/town/a/"})) << towns.css;

    // A widened set: the featured row's link clicked after the image link
    // of a plain row gives both rows' image links.
    const HtmlElement image1 = Select(page, "tr.listing-row td:first-child a")[0];
    const HtmlElement image2 = Select(page, "tr.listing-row td:first-child a")[1];
    std::vector<HtmlElement> wanted = builder.ExactLookAlikes(image1);
    for (const HtmlElement& e : builder.ExactLookAlikes(image2))
        wanted.push_back(e);
    // Expected are all three listing rows' image links, row 3's included, though only rows 1 and 2
    // were clicked.
    const BuiltSelector images = builder.ForMany({image1, image2}, {}, wanted);
    EXPECT_EQ(Links(images.matches), (std::vector<std::string>{"/ad/1.html", "/ad/2.html", "/ad/3.html"}))
        << images.css;
}

// A page of today's script-built sites: every class generated, the cards
// and links named by test ids and item properties instead.
TEST(SelectorBuilderTest, GeneratedClassesGiveWayToNamingAttributes)
{
    // A navigation link with a generated class comes before the list.
    std::string markup = "<html><body><div class=\"css-9fk2q1\"><a class=\"css-1x2y3z\" href=\"/\">Home</a></div>"
                         "<ul class=\"sc-bdVaJa\">";
    // Six cards with ids 58310100 to 58310105. Each li has its own css-<i>ab7c2 class, and each
    // card has a testid link and a seller link that share the class css-k008qs.
    for (int i = 0; i < 6; ++i) {
        const std::string id = std::to_string(58310100 + i);
        markup += "<li class=\"sc-htpNat css-" + std::to_string(i) +
                  "ab7c2\" data-testid=\"listing-card\">"
                  "<a class=\"css-k008qs\" data-testid=\"listing-link\" href=\"/v-item/" +
                  id + "\">Item " + id + "</a><a class=\"css-k008qs\" href=\"/seller/" + id + "\">Seller</a></li>";
    }
    // The next link also has css-k008qs and a data-testid, but a different value.
    markup += "</ul><a class=\"css-k008qs\" data-testid=\"pagination-next\" href=\"?page=2\">Next</a></body></html>";
    const HtmlDocument page(markup);
    const SelectorBuilder builder(page);
    // Links with data-testid in page order are the six listing links and then pagination-next, so
    // index 2 is card 58310102's listing link.
    const HtmlElement clicked = Select(page, "a[data-testid]")[2];
    const BuiltSelector ads = builder.ForMany({clicked}, {}, builder.LookAlikes(clicked));
    // Six matches, all listing-link. The seller and pagination links share the class, so the class
    // alone cannot give this result.
    EXPECT_EQ(ads.matches.size(), 6u) << ads.css;
    for (const HtmlElement& e : ads.matches)
        EXPECT_EQ(e.Attribute("data-testid"), "listing-link") << ads.css;
    EXPECT_EQ(ads.css.find("css-"), std::string::npos) << ads.css;
    EXPECT_EQ(ads.css.find("sc-"), std::string::npos) << ads.css;
    // For a single element, the best candidate must be the plain attribute selector.
    const std::vector<BuiltSelector> next = builder.ForOne(One(page, "a[data-testid='pagination-next']"));
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().css, "a[data-testid='pagination-next']");
}

TEST(SelectorBuilderTest, OneElementNamedByWhatIsItsOwn)
{
    const HtmlDocument listing(kTableListing);
    const SelectorBuilder builder(listing);
    // The pager's Next link. It must be unique and named without a position.
    const std::vector<BuiltSelector> next = builder.ForOne(One(listing, "a.page-next"));
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().matches.size(), 1u);
    EXPECT_EQ(next.front().css.find("nth-of-type"), std::string::npos) << next.front().css;
    // The pager's "2" link has the same target ?page=2, so this check holds for either link.
    for (const BuiltSelector& s : next)
        EXPECT_EQ(s.matches.front().LinkTarget(), "?page=2") << s.css;

    // A real detail page, where each field must be named by a selector of its own.
    const HtmlDocument details(SourceFile("tests/sites/data/bazaar/details/sofa-drei-sitze-hocker-58310001.html"));
    const SelectorBuilder onDetails(details);
    const struct {
        const char* clicked;
    } fields[] = {{"h1.ad-title"}, {".ad-details__location"}, {".ad-description__text"}, {"time.ad-details__date"}};
    for (const auto& f : fields) {
        const HtmlElement element = One(details, f.clicked);
        const std::vector<BuiltSelector> found = onDetails.ForOne(element);
        ASSERT_FALSE(found.empty()) << f.clicked;
        for (const BuiltSelector& s : found) {
            // Every candidate lists the clicked element first, even one that matches more.
            EXPECT_TRUE(s.matches.front() == element) << f.clicked << ": " << s.css;
            // Matches from the page, checked by the engine itself.
            EXPECT_EQ(Select(details, s.css).size(), s.matches.size()) << s.css;
        }
        // The best candidate matches only the clicked field.
        EXPECT_EQ(found.front().matches.size(), 1u) << f.clicked << ": " << found.front().css;
    }
}

TEST(SelectorBuilderTest, MarksOfTheCallerAndUnstableNamesAreNeverUsed)
{
    // The data-tessaly-n attributes, the numbered id, the generated class and the data-id holding
    // the same number must all stay out of every candidate.
    const HtmlDocument page(R"(<html><body><div id="post-58310001" class="css-1x2y3z" data-tessaly-n="7">
<p data-tessaly-n="8" data-id="58310001">text</p><p data-tessaly-n="9">other</p></div></body></html>)");
    const SelectorBuilder builder(page);
    const std::vector<BuiltSelector> found = builder.ForOne(Select(page, "p")[0]);
    ASSERT_FALSE(found.empty());
    for (const BuiltSelector& s : found) {
        EXPECT_EQ(s.css.find("tessaly"), std::string::npos) << s.css;
        EXPECT_EQ(s.css.find("58310001"), std::string::npos) << s.css;
        EXPECT_EQ(s.css.find("css-1x"), std::string::npos) << s.css;
    }
    // An element no selector can tell apart from the one that must not match.
    const HtmlDocument twins("<ul><li>a</li><li>b</li></ul>");
    const SelectorBuilder twinBuilder(twins);
    const std::vector<HtmlElement> items = Select(twins, "li");
    // Include the first item, exclude the second, want only the first: the result must match
    // exactly one element.
    EXPECT_TRUE(twinBuilder.ForMany({items[0]}, {items[1]}, {items[0]}).matches.size() == 1);
    // The same element both included and excluded, with nothing wanted, must give an empty css.
    EXPECT_TRUE(twinBuilder.ForMany({items[0]}, {items[0]}, {}).css.empty());
}

} // namespace
} // namespace tessaly
