// A selector means the same in the embedded browser as in the HTML engine.
// A user writes a site definition's selectors by trying them in a browser
// (document.querySelectorAll in its developer tools); the harvest runs them
// with HtmlDocument::Select. Every selector of every shipped definition is
// run both ways over the saved pages of its site (listing selectors over
// the listing pages, details selectors over the details pages), and both
// must find the same elements in the same order. A table of selectors
// beyond the definitions covers what a definition may use one day.
//
// Both worlds get the same markup: a listing page as the harvest reads it
// (the browser's live document, saved), a details page as the server sends
// it. The browser loads it with setHtml at the page's address; the engine
// parses the same bytes. An element is named alike in both worlds by its
// child indexes from <html> (element children only), its tag name and its
// classes: "1/5/3/0 li.ad-item".
#include "core/html/CssSelector.h"
#include "core/html/HtmlDocument.h"
#include "core/sites/SiteDefinition.h"
#include "core/sites/SiteRegistry.h"
#include "gui/browser/BrowserView.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <gtest/gtest.h>
#include <myhtml/api.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tessaly;
using tessaly::testing::WaitFor;

namespace {

const QString kShippedDir = QStringLiteral(TESSALY_SHIPPED_SITES_DIR);
const QString kDataDir = QStringLiteral(TESSALY_SITES_DATA_DIR);
const std::string kAddressLineStart = "<!-- address: ";
const std::string kAddressLineEnd = " -->\n";

// ---- pages ------------------------------------------------------------------

struct SamplePage {
    QString file;
    bool listing = false;
    std::string markup; // what both worlds parse
    QUrl address;       // where the browser shows it
};

std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The saved pages of a site: its listing pages without their address line,
// then its details pages as they are, all shown at the first listing page's
// address.
std::vector<SamplePage> SitePages(const std::string& key)
{
    std::vector<SamplePage> pages;
    QUrl address;
    for (const bool listing : {true, false}) {
        const QDir folder(kDataDir + QLatin1Char('/') + QString::fromStdString(key) +
                          (listing ? QLatin1String("/listing") : QLatin1String("/details")));
        for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            SamplePage page;
            page.file = folder.filePath(name);
            page.listing = listing;
            page.markup = ReadFile(page.file);
            if (listing && page.markup.rfind(kAddressLineStart, 0) == 0) {
                const std::size_t end = page.markup.find(kAddressLineEnd);
                if (end != std::string::npos) {
                    const std::string url =
                        page.markup.substr(kAddressLineStart.size(), end - kAddressLineStart.size());
                    page.address = QUrl(QString::fromStdString(url));
                    page.markup.erase(0, end + kAddressLineEnd.size());
                }
            }
            if (address.isEmpty())
                address = page.address;
            page.address = address;
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

// ---- naming elements alike in both worlds ----------------------------------

bool IsElement(myhtml_tree_node_t* node)
{
    return node && node != myhtml_tree_get_document(myhtml_node_tree(node)) &&
           myhtml_node_tag_id(node) > MyHTML_TAG__DOCTYPE;
}

// The class attribute's names joined by '.', split at HTML's blanks.
std::string ClassSuffix(const std::string& classes)
{
    std::string out;
    std::string name;
    for (const char c : classes + ' ') {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            if (!name.empty())
                out += '.' + name;
            name.clear();
        } else {
            name += c;
        }
    }
    return out;
}

std::string EngineName(const HtmlElement& element)
{
    std::vector<int> indexes;
    for (myhtml_tree_node_t* node = element.Node(); IsElement(myhtml_node_parent(node));
         node = myhtml_node_parent(node)) {
        int index = 0;
        for (myhtml_tree_node_t* before = myhtml_node_prev(node); before; before = myhtml_node_prev(before))
            index += IsElement(before) ? 1 : 0;
        indexes.push_back(index);
    }
    std::string path;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        path += (path.empty() ? "" : "/") + std::to_string(*it);
    return (path.empty() ? "" : path + " ") + element.TagName() + ClassSuffix(element.Attribute("class").value_or(""));
}

// What one world made of a selector on a page.
struct Matches {
    std::vector<std::string> elements;
    std::string refused; // why the selector was not run; empty when it was

    bool operator==(const Matches& other) const = default;
};

// Every element of the parsed page in page order, walked in the tree
// itself (not selected: the selectors are what is compared).
Matches EngineTree(const HtmlDocument& document)
{
    Matches tree;
    static const Selector root = CssSelector::Compile("html");
    const HtmlElement html = document.First(*root);
    if (html.IsNull())
        return tree;
    myhtml_tree_node_t* node = html.Node();
    while (node) {
        if (IsElement(node))
            tree.elements.push_back(EngineName(HtmlElement(node)));
        if (myhtml_tree_node_t* child = myhtml_node_child(node)) {
            node = child;
            continue;
        }
        while (node && node != html.Node() && !myhtml_node_next(node))
            node = myhtml_node_parent(node);
        node = node == html.Node() ? nullptr : myhtml_node_next(node);
    }
    return tree;
}

// The same name, given by the page's script engine.
const char* const kBrowserQuery = R"JS(
(function (selectors) {
    function name(e) {
        var path = [];
        for (var n = e; n.parentElement; n = n.parentElement)
            path.unshift(Array.prototype.indexOf.call(n.parentElement.children, n));
        var classes = (e.getAttribute('class') || '').split(/[ \t\n\r\f]+/).filter(function (c) { return c; });
        return (path.length ? path.join('/') + ' ' : '') + e.localName.toLowerCase() +
            classes.map(function (c) { return '.' + c; }).join('');
    }
    return JSON.stringify(selectors.map(function (s) {
        try {
            return Array.prototype.map.call(document.querySelectorAll(s), name);
        } catch (e) {
            return 'refused: ' + e.message;
        }
    }));
})(%1)
)JS";

Matches EngineMatches(const HtmlDocument& document, const CssSelector* selector, const std::string& problem)
{
    Matches matches;
    if (!selector) {
        matches.refused = "refused: " + problem;
        return matches;
    }
    for (const HtmlElement& element : document.Select(*selector))
        matches.elements.push_back(EngineName(element));
    return matches;
}

// ---- the browser ------------------------------------------------------------

class Browser {
public:
    Browser()
    {
        view_.resize(1024, 768);
        view_.show();
    }

    bool Load(const SamplePage& page)
    {
        QSignalSpy finished(&view_, &QWebEngineView::loadFinished);
        view_.setHtml(QString::fromStdString(page.markup), page.address);
        return WaitFor([&] { return !finished.isEmpty(); }) && finished.front().front().toBool();
    }

    // Every selector through querySelectorAll in the page shown; empty when
    // the page's script engine gave no answer.
    std::vector<Matches> Query(const std::vector<std::string>& selectors)
    {
        QJsonArray texts;
        for (const std::string& selector : selectors)
            texts.append(QString::fromStdString(selector));
        const QString script = QString::fromLatin1(kBrowserQuery)
                                   .arg(QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact)));
        bool done = false;
        QString answer;
        // A world of its own: the page's scripts cannot change what the
        // query's own functions do.
        view_.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& result) {
            answer = result.toString();
            done = true;
        });
        if (!WaitFor([&] { return done; }))
            return {};
        std::vector<Matches> all;
        for (const QJsonValue& value : QJsonDocument::fromJson(answer.toUtf8()).array()) {
            Matches matches;
            if (value.isString())
                matches.refused = value.toString().toStdString();
            for (const QJsonValue& element : value.toArray())
                matches.elements.push_back(element.toString().toStdString());
            all.push_back(std::move(matches));
        }
        return all;
    }

private:
    BrowserView view_;
};

// ---- comparing --------------------------------------------------------------

std::string Listed(const std::vector<std::string>& elements)
{
    constexpr std::size_t kShown = 40;
    std::ostringstream out;
    out << elements.size() << " element(s)";
    for (std::size_t i = 0; i < elements.size() && i < kShown; ++i)
        out << "\n      " << elements[i];
    if (elements.size() > kShown)
        out << "\n      ...";
    return out.str();
}

std::string Describe(const Matches& matches)
{
    return matches.refused.empty() ? Listed(matches.elements) : matches.refused;
}

std::string OnlyIn(const std::vector<std::string>& these, const std::vector<std::string>& others)
{
    const std::set<std::string> other(others.begin(), others.end());
    std::vector<std::string> only;
    for (const std::string& element : these)
        if (!other.count(element))
            only.push_back(element);
    return Listed(only);
}

std::string Mismatch(const std::string& what, const std::string& css, const SamplePage& page, const Matches& browser,
                     const Matches& engine)
{
    std::ostringstream out;
    out << what << " `" << css << "` on " << page.file.toStdString() << " does not match the same elements:\n"
        << "  browser: " << Describe(browser) << "\n  engine:  " << Describe(engine);
    if (browser.refused.empty() && engine.refused.empty()) {
        out << "\n  only in the browser: " << OnlyIn(browser.elements, engine.elements)
            << "\n  only in the engine:  " << OnlyIn(engine.elements, browser.elements);
    }
    return out.str();
}

// One selector to run on a page, as a definition holds it (compiled) or as
// text for the engine to compile.
struct Probe {
    std::string what; // "listing.ads", or what the case shows
    std::string css;
    Selector compiled; // null: compiled from css here
};

// Runs every probe on the page in both worlds; returns how many elements
// each matched in the engine (-1 where the two disagree).
std::vector<int> CompareOnPage(Browser& browser, const SamplePage& page, const std::vector<Probe>& probes)
{
    std::vector<int> counts(probes.size(), -1);
    if (!browser.Load(page)) {
        ADD_FAILURE() << "the browser did not load " << page.file.toStdString();
        return counts;
    }
    // The whole tree first (every element: the browser's "*", the engine's
    // tree walked): when the two parsers build different trees, every
    // mismatch below has that cause.
    std::vector<std::string> texts{"*"};
    for (const Probe& probe : probes)
        texts.push_back(probe.css);
    const std::vector<Matches> inBrowser = browser.Query(texts);
    if (inBrowser.size() != texts.size()) {
        ADD_FAILURE() << "the browser gave no answer for " << page.file.toStdString();
        return counts;
    }
    const HtmlDocument document(page.markup);
    const Matches tree = EngineTree(document);
    EXPECT_EQ(inBrowser[0], tree) << Mismatch("the page's tree (every element)", "*", page, inBrowser[0], tree);

    std::string problem;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        Selector compiled = probes[i].compiled;
        problem.clear();
        if (!compiled)
            compiled = CssSelector::Compile(probes[i].css, &problem);
        const Matches inEngine = EngineMatches(document, compiled.get(), problem);
        const Matches& seen = inBrowser[i + 1];
        if (seen == inEngine)
            counts[i] = int(inEngine.elements.size());
        else
            ADD_FAILURE() << Mismatch(probes[i].what, probes[i].css, page, seen, inEngine);
    }
    return counts;
}

class SelectorAgreement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt 6.4's Chromium (102) has :has() only behind this switch
        // (browsers have it on since Chromium 105). Read when the web
        // engine starts, with the first page.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.contains("CSSPseudoHas"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --enable-blink-features=CSSPseudoHas");
        browser_ = std::make_unique<Browser>();
    }
    static void TearDownTestSuite() { browser_.reset(); }

    static std::unique_ptr<Browser> browser_;
};

std::unique_ptr<Browser> SelectorAgreement::browser_;

// ---- the shipped definitions -----------------------------------------------

std::vector<Probe> ListingProbes(const SiteDefinition& def)
{
    std::vector<Probe> probes{{"listing.ready", def.listing.ready->Text(), def.listing.ready},
                              {"listing.ads", def.listing.ads->Text(), def.listing.ads}};
    if (def.listing.next)
        probes.push_back({"listing.next", def.listing.next->Text(), def.listing.next});
    return probes;
}

std::vector<Probe> DetailsProbes(const SiteDefinition& def)
{
    std::vector<Probe> probes;
    if (def.details.ready)
        probes.push_back({"details.ready", def.details.ready->Text(), def.details.ready});
    for (std::size_t i = 0; i < def.details.fields.size(); ++i)
        if (const std::optional<FieldRule>& rule = def.details.fields[i])
            probes.push_back({std::string("details.fields.") + kDefinedFieldNames[i], rule->css->Text(), rule->css});
    for (std::size_t i = 0; i < def.details.contacts.size(); ++i)
        probes.push_back(
            {"details.contacts[" + std::to_string(i) + "]", def.details.contacts[i]->Text(), def.details.contacts[i]});
    return probes;
}

TEST_F(SelectorAgreement, EverySelectorOfTheShippedDefinitionsMatchesTheSameInBrowserAndEngine)
{
    const QStringList files = QDir(kShippedDir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no definitions in " << kShippedDir.toStdString();
    for (const QString& name : files) {
        const std::string path = QDir(kShippedDir).filePath(name).toStdString();
        const DefinitionLoad load = LoadSiteDefinition(path, SiteRegistry::BuiltInKeys());
        if (!load.definition) {
            ADD_FAILURE() << (load.problem ? load.problem->Message() : path + ": refused");
            continue;
        }
        const SiteDefinition& def = *load.definition;
        SCOPED_TRACE(def.key);
        const std::vector<SamplePage> pages = SitePages(def.key);
        const auto listingPages =
            std::count_if(pages.begin(), pages.end(), [](const SamplePage& p) { return p.listing; });
        EXPECT_GT(listingPages, 0) << "no saved listing page of " << def.key << " under " << kDataDir.toStdString();
        EXPECT_LT(listingPages, qsizetype(pages.size()))
            << "no saved details page of " << def.key << " under " << kDataDir.toStdString();

        const std::vector<Probe> listing = ListingProbes(def);
        const std::vector<Probe> details = DetailsProbes(def);
        // How many elements each selector matched over its pages: a
        // selector no saved page exercises is compared on nothing.
        std::vector<int> listingFound(listing.size(), 0);
        std::vector<int> detailsFound(details.size(), 0);
        for (const SamplePage& page : pages) {
            ASSERT_FALSE(page.address.isEmpty()) << page.file.toStdString() << ": no address line";
            const std::vector<Probe>& probes = page.listing ? listing : details;
            std::vector<int>& found = page.listing ? listingFound : detailsFound;
            const std::vector<int> counts = CompareOnPage(*browser_, page, probes);
            for (std::size_t i = 0; i < counts.size(); ++i)
                found[i] += std::max(0, counts[i]);
        }
        for (std::size_t i = 0; i < listing.size(); ++i)
            EXPECT_GT(listingFound[i], 0) << listing[i].what << " `" << listing[i].css
                                          << "` matches nothing on any saved listing page of " << def.key;
        for (std::size_t i = 0; i < details.size(); ++i)
            EXPECT_GT(detailsFound[i], 0) << details[i].what << " `" << details[i].css
                                          << "` matches nothing on any saved details page of " << def.key;
    }
}

// ---- selectors beyond the definitions --------------------------------------

// Each row tries one thing a selector can say, over one details page (a
// page with a doctype: what a user's browser shows). Where the engine
// differs from the browser, the row is left out; the differences follow
// the table.
struct TrickyCase {
    const char* what;
    const char* css;
};

const TrickyCase kTrickySelectors[] = {
    {"child combinator without blanks", "ul>li"},
    {"descendant and child combinators mixed", "main ol>li a"},
    {"adjacent sibling", "dt + dd"},
    {"general sibling", "h1 ~ div"},
    {"general sibling from several starts", "dt ~ dd"},
    {"siblings chained", "h2 ~ p + p"},
    {"type selector written in upper case", "LI A"},
    {"attribute name written in upper case", "[ARIA-LABEL]"},
    {"an id", "#main"},
    {"two classes on one element", ".page.page--details"},
    {"universal selector in a compound", "*.ad-title"},
    {"universal selector over the whole page", "*"},
    {":not() over the whole page", ":not(p)"},
    {":empty over the whole page", ":empty"},
    {":not() of a class", "li:not(.site-nav__item)"},
    {":not() twice in a compound", "main *:not(div):not(p)"},
    {":not() of a list", "li:not(.site-nav__item, .breadcrumb__item)"},
    {":nth-child(an+b)", "li:nth-child(2n+1)"},
    {":nth-child(an+b) with blanks", "li:nth-child( 2n + 1 )"},
    {":nth-child(odd) spelled as a word", "dt:nth-child(odd)"},
    {":nth-child() with a negative step", "li:nth-child(-2n+3)"},
    {":nth-child() range", "li:nth-child(n+2):nth-child(-n+3)"},
    {":nth-last-child with a negative step", "li:nth-last-child(-n+2)"},
    {":nth-of-type", "p:nth-of-type(2)"},
    {":nth-last-of-type", "li:nth-last-of-type(1)"},
    {":last-of-type", "p:last-of-type"},
    {":only-of-type", "main > :only-of-type"},
    {":first-child and :last-child", "li:first-child a, li:last-child a"},
    {":only-child", "div > :only-child"},
    {":empty, below the root", "body :empty"},
    {":root", ":root > body"},
    {":link", "a:link"},
    {":enabled", "input:enabled"},
    {"attribute present", "[data-ad-id]"},
    {"attribute value exactly, with a blank in it", "[aria-label=\"Sie sind hier\"]"},
    {"attribute value begins with", "a[href^=\"/\"]"},
    {"attribute value ends with", "a[href$=\"/\"]"},
    {"attribute value contains", "a[href*=\"moebel\"]"},
    {"attribute word", "[class~=\"seller-box__name\"]"},
    {"attribute language prefix", "[lang|=\"de\"]"},
    {"attribute value unquoted", "input[type=hidden]"},
    {"type attribute's value, which HTML compares ignoring case", "input[type=HIDDEN]"},
    {"selector list, matched in page order", "time, h1, .breadcrumb__link"},
    {"selector list whose parts match the same element", "h1.ad-title, main h1, article > h1"},
    {"elements inside svg", "svg use"},
    {":has() of a descendant", "li:has(a[href$=\"/\"])"},
    {":has() of a child", "div:has(> p)"},
    {":has() of a following sibling", "dt:has(+ dd)"},
    // Forms Teach Site writes.
    {"first place left out, under a child combinator", "li.breadcrumb__item:not(:first-of-type) > a"},
    {"last place left out", "li:not(:last-of-type) > a"},
    {"attribute present as a scope", "[data-ad-id] h1"},
    {"attribute value quoted in single quotes", "div[itemprop='description']"},
    {"a link's folder", "a[href*='/bazaar/']"},
    {"place of a type under a class", "dl.ad-details__attributes dd:first-of-type"},
};
// Left out, because the engine differs from the browser:
// - "[itemprop=\"DESCRIPTION\"]", "[class=\"AD-ITEM\"]": the engine compares
//   every attribute value ignoring case; the browser only a few (type, ...).
//   Documented for definition writers.
// Refused by CssSelector (a definition using them does not load), because
// the engine takes them but matches otherwise: empty values with ^=, $= or
// *=; the i and s flags; :not() with a combinator; :lang(), :scope, :is(),
// :where(); CSS escapes; :contains(), which no browser knows.
// Not compared: "li:nth-child(2 of .breadcrumb__item)", which the engine
// matches and Qt 6.4's Chromium does not know yet.

TEST_F(SelectorAgreement, SelectorsBeyondTheDefinitionsMatchTheSameInBrowserAndEngine)
{
    std::vector<SamplePage> pages = SitePages("bazaar");
    const auto details = std::find_if(pages.begin(), pages.end(), [](const SamplePage& page) {
        return page.file.endsWith(QLatin1String("sofa-drei-sitze-hocker-58310001.html"));
    });
    ASSERT_NE(details, pages.end());
    std::vector<Probe> probes;
    for (const TrickyCase& c : kTrickySelectors)
        probes.push_back({c.what, c.css, nullptr});
    const std::vector<int> counts = CompareOnPage(*browser_, *details, probes);
    // A row that matches nothing on the page shows nothing.
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_NE(counts[i], 0) << probes[i].what << " `" << probes[i].css << "` matches nothing on "
                                << details->file.toStdString();
}

} // namespace
