// A site defined as data (the Bazaar definition that comes with Tessaly):
// a details page of about 100 KB through DefinedSite::ParseDetailsPage (the
// whole step: the HTML5 parse, every field, the contacts), the parse alone,
// the fields and contacts on a parsed page, each field's selector alone,
// and a listing page's ad links. A details page must cost at most 2 ms.
//
// The page is a real Bazaar details page (tests/sites/data/bazaar) with
// what pages of today's classified sites carry around an ad: a large
// inline stylesheet, a JSON-LD block, a menu of categories in the header,
// more paragraphs in the description, similar ads beside it, a footer of
// link columns and an inline script.
#include "core/contacts/Contacts.h"
#include "core/html/HtmlDocument.h"
#include "core/intake/LeadRecord.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/ListingLoop.h"
#include "core/sites/SiteRegistry.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const std::string kSourceDir = TESSALY_SOURCE_DIR;
constexpr std::size_t kDetailsPageSize = 100 * 1024;

std::string ReadSourceFile(const std::string& path)
{
    QFile file(QString::fromStdString(kSourceDir + "/" + path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return file.readAll().toStdString();
}

// The shipped Bazaar definition, as the programs load it.
const tessaly::DefinedSite& Bazaar()
{
    static const std::unique_ptr<tessaly::DefinedSite> site = [] {
        const std::string path = kSourceDir + "/share/tessaly/sites/bazaar.json";
        tessaly::DefinitionLoad load = tessaly::LoadSiteDefinition(path, tessaly::SiteRegistry::BuiltInKeys());
        if (!load.definition) {
            std::fprintf(stderr, "%s\n", load.problem ? load.problem->Message().c_str() : path.c_str());
            std::abort();
        }
        return std::make_unique<tessaly::DefinedSite>(std::move(*load.definition));
    }();
    return *site;
}

void InsertBefore(std::string& page, const std::string& marker, const std::string& text)
{
    const std::size_t at = page.find(marker);
    if (at == std::string::npos)
        throw std::runtime_error("the sample page has no " + marker);
    page.insert(at, text);
}

void InsertAfter(std::string& page, const std::string& marker, const std::string& text)
{
    const std::size_t at = page.find(marker);
    if (at == std::string::npos)
        throw std::runtime_error("the sample page has no " + marker);
    page.insert(at + marker.size(), text);
}

// One rule set of a site's stylesheet (BEM names, media queries).
std::string CssRule(int i)
{
    static const char* const blocks[] = {"site-header", "site-nav",   "ad-card",    "ad-details",  "seller-box",
                                         "reply-form",  "breadcrumb", "pagination", "site-footer", "similar-ads"};
    static const char* const elements[] = {"title", "link", "item", "image", "meta", "price", "label", "icon"};
    const std::string block = blocks[i % 10];
    const std::string element = elements[(i / 10) % 8];
    const std::string n = std::to_string(i);
    std::string rule = "." + block + "__" + element + "--v" + n + " { display: flex; margin: 0 " +
                       std::to_string(i % 7) + "px; padding: 4px 8px; color: #" + std::to_string(100 + i % 800) +
                       "; font: 400 14px/1.4 system-ui, sans-serif; }\n";
    if (i % 6 == 0)
        rule += "@media (max-width: 640px) { ." + block + "__" + element + "--v" + n +
                " { flex-direction: column; gap: 4px; } }\n";
    return rule;
}

std::string JsonLd()
{
    std::string json = "<script type=\"application/ld+json\">{\"@context\": \"https://schema.org\", \"@graph\": ["
                       "{\"@type\": \"BreadcrumbList\", \"itemListElement\": [";
    for (int i = 1; i <= 3; ++i)
        json += std::string(i > 1 ? ", " : "") + "{\"@type\": \"ListItem\", \"position\": " + std::to_string(i) +
                ", \"name\": \"Ebene " + std::to_string(i) + "\", \"item\": \"http://127.0.0.1:8780/bazaar/moebel/\"}";
    json += "]}, {\"@type\": \"Product\", \"name\": \"Sofa drei Sitze & Hocker\", \"image\": [";
    for (int i = 1; i <= 12; ++i)
        json += std::string(i > 1 ? ", " : "") + "\"http://127.0.0.1:8780/bazaar/img/58310001-" + std::to_string(i) +
                ".jpg\"";
    json += "], \"additionalProperty\": [";
    for (int i = 1; i <= 40; ++i)
        json += std::string(i > 1 ? ", " : "") + "{\"@type\": \"PropertyValue\", \"name\": \"Merkmal " +
                std::to_string(i) + "\", \"value\": \"Wert " + std::to_string(i * 7) + "\"}";
    json += "], \"offers\": {\"@type\": \"Offer\", \"priceCurrency\": \"EUR\", \"price\": \"120\", \"seller\": "
            "{\"@type\": \"Person\", \"name\": \"Privater Anbieter\"}}}]}</script>\n";
    return json;
}

std::string CategoryMenu()
{
    static const char* const groups[] = {"Möbel", "Garten", "Elektronik", "Haushalt", "Familie", "Freizeit"};
    std::string menu = "<div class=\"site-nav__menu\" aria-label=\"Alle Kategorien\">\n";
    for (int g = 0; g < 6; ++g) {
        menu += "<section class=\"site-nav__group\"><h3 class=\"site-nav__group-title\">" + std::string(groups[g]) +
                "</h3>\n<ul class=\"site-nav__sublist\">\n";
        for (int i = 0; i < 22; ++i)
            menu += "<li class=\"site-nav__subitem\"><a class=\"site-nav__sublink\" href=\"/bazaar/kategorie/" +
                    std::to_string(g * 100 + i) + "/\">" + groups[g] + " – Unterkategorie " + std::to_string(i + 1) +
                    "</a></li>\n";
        menu += "</ul></section>\n";
    }
    return menu + "</div>\n";
}

// Paragraphs a seller writes: sizes, years and a price, an ad number once.
std::string MoreDescription()
{
    static const char* const paragraphs[] = {
        "<p>Das Sofa stammt aus einem Nichtraucherhaushalt ohne Haustiere und wurde 2019 gekauft. Die Polster "
        "sind fest, die Nähte intakt, der Stoff hat keine Flecken.</p>\n",
        "<p>Maße: Breite 210 cm, Tiefe 90 cm, Sitzhöhe 45 cm. Der Hocker misst 60 × 60 × 42 cm und passt unter "
        "den Couchtisch.</p>\n",
        "<p>Abholung in Berlin-Mitte, 3. Etage ohne Aufzug; beim Tragen helfe ich gern. <b>Kein Versand.</b> "
        "Bei Interesse einfach eine Nachricht schreiben.</p>\n"};
    std::string text;
    for (int i = 0; i < 15; ++i)
        text += paragraphs[i % 3];
    return text + "<p>Preis 120 € VB, Anzeige Nr. 58310001. Besichtigung am Wochenende zwischen 10 und 18 Uhr "
                  "möglich.</p>\n";
}

std::string SimilarAds()
{
    std::string aside = "<aside class=\"similar-ads\"><h2 class=\"similar-ads__title\">Ähnliche Anzeigen</h2>\n"
                        "<ul class=\"similar-ads__list\">\n";
    for (int i = 0; i < 24; ++i) {
        const std::string id = std::to_string(58310100 + i);
        aside +=
            "<li class=\"ad-item\" data-ad-id=\"" + id +
            "\"><article class=\"ad-card\">"
            "<a class=\"ad-card__image-link\" href=\"/bazaar/anzeige/sofa-" +
            id +
            "\" tabindex=\"-1\">"
            "<img class=\"ad-card__image\" src=\"data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==\" "
            "data-src=\"/bazaar/img/" +
            id + ".jpg\" loading=\"lazy\" alt=\"Sofa " + id +
            "\" width=\"160\" height=\"120\"></a>\n"
            "<div class=\"ad-card__body\"><h3 class=\"ad-card__title\"><a class=\"ad-card__link\" "
            "href=\"/bazaar/anzeige/sofa-" +
            id + "\">Ecksofa grau, Nr. " + std::to_string(i + 1) +
            "</a></h3>\n"
            "<p class=\"ad-card__location\">10115 Berlin - Mitte</p><p class=\"ad-card__price\">" +
            std::to_string(50 + i * 15) +
            " €</p>"
            "<time class=\"ad-card__date\" datetime=\"2026-06-1" +
            std::to_string(i % 7) + "\">1" + std::to_string(i % 7) + ".06.2026</time></div></article></li>\n";
    }
    return aside + "</ul></aside>\n";
}

std::string FooterColumns()
{
    static const char* const columns[] = {"Bazaar", "Hilfe", "Sicherheit", "Für Händler", "Rechtliches"};
    std::string footer = "<div class=\"site-footer__columns\">\n";
    for (int c = 0; c < 5; ++c) {
        footer += "<nav class=\"site-footer__column\"><h4>" + std::string(columns[c]) + "</h4><ul>\n";
        for (int i = 0; i < 12; ++i)
            footer += "<li><a href=\"/bazaar/info/" + std::to_string(c * 20 + i) + "\">" + columns[c] + ": Seite " +
                      std::to_string(i + 1) + "</a></li>\n";
        footer += "</ul></nav>\n";
    }
    return footer + "</div>\n";
}

std::string InlineScript()
{
    std::string script = "<script>\nwindow.dataLayer = window.dataLayer || [];\n";
    for (int i = 0; i < 60; ++i)
        script += "dataLayer.push({event: 'impression', slot: 'similar-" + std::to_string(i) +
                  "', adId: " + std::to_string(58310100 + i) + ", position: " + std::to_string(i) + "});\n";
    return script + "</script>\n";
}

// The padded details page: about 100 KB, the stylesheet filling it up.
const std::string& BigDetailsPage()
{
    static const std::string page = [] {
        std::string text = ReadSourceFile("tests/sites/data/bazaar/details/sofa-drei-sitze-hocker-58310001.html");
        InsertBefore(text, "</head>", JsonLd());
        InsertAfter(text, "</ul>\n</nav>\n", CategoryMenu());
        InsertBefore(text, "<p>Anrufe bitte unter", MoreDescription());
        InsertBefore(text, "</main>", SimilarAds());
        InsertBefore(text, "<p class=\"site-footer__contact\">", FooterColumns());
        InsertBefore(text, "</body>", InlineScript());
        std::string css = "<style>\n";
        for (int i = 0; text.size() + css.size() + 9 < kDetailsPageSize; ++i)
            css += CssRule(i);
        css += "</style>\n";
        InsertBefore(text, "</head>", css);
        return text;
    }();
    return page;
}

// The whole details step, as the harvest runs it on a fetched page.
void BM_DefinedDetailsPage(benchmark::State& state)
{
    const std::string& page = BigDetailsPage();
    const tessaly::DefinedSite& site = Bazaar();
    for (auto _ : state) {
        tessaly::LeadRecord record;
        site.ParseDetailsPage(page, record);
        benchmark::DoNotOptimize(record);
    }
    tessaly::LeadRecord record;
    site.ParseDetailsPage(page, record);
    state.SetLabel(std::to_string(page.size()) + " bytes; headline \"" + record.Headline + "\", phones " +
                   record.Phones);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_DefinedDetailsPage)->Unit(benchmark::kMicrosecond);

// The HTML5 parse alone: of the details page, and of a listing page.
void BM_HtmlParse(benchmark::State& state, const std::string& (*makePage)())
{
    const std::string& page = makePage();
    for (auto _ : state) {
        tessaly::HtmlDocument document(page);
        benchmark::DoNotOptimize(&document);
    }
    state.SetLabel(std::to_string(page.size()) + " bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}

// Every field and the contacts on the parsed page: the step without the
// parse.
void BM_DefinedDetailsFields(benchmark::State& state)
{
    const tessaly::HtmlDocument document(BigDetailsPage());
    const tessaly::DefinedSite& site = Bazaar();
    for (auto _ : state) {
        tessaly::LeadRecord record;
        site.ReadFields(document, record);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_DefinedDetailsFields)->Unit(benchmark::kMicrosecond);

// The contacts step alone (phone numbers and e-mail addresses looked for
// with libphonenumber in the site's region) over the texts and links of the
// definition's contact elements on the page.
void BM_DefinedContacts(benchmark::State& state)
{
    const tessaly::HtmlDocument document(BigDetailsPage());
    const tessaly::SiteDefinition& def = Bazaar().Definition();
    const tessaly::Selector links = tessaly::CssSelector::Compile("a[href]");
    tessaly::ContactSources sources;
    for (const tessaly::Selector& css : def.details.contacts)
        for (const tessaly::HtmlElement& element : document.Select(*css)) {
            sources.texts.push_back(element.Text());
            for (const tessaly::HtmlElement& link : document.SelectIn(element, *links))
                sources.links.push_back(link.LinkTarget());
        }
    std::size_t bytes = 0;
    for (const std::string& text : sources.texts)
        bytes += text.size();
    // The site's own domain, as DefinedSite makes its rules from "home".
    const tessaly::ContactRules rules{{}, {"127.0.0.1"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::FindContacts(sources, def.region, "", rules));
    state.SetLabel(std::to_string(sources.texts.size()) + " texts, " + std::to_string(bytes) + " bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_DefinedContacts)->Unit(benchmark::kMicrosecond);

// Each field of the definition on the parsed page: its selector's matches,
// then its value (text, attribute, joined matches).
void BM_DefinedField(benchmark::State& state)
{
    const tessaly::HtmlDocument document(BigDetailsPage());
    const auto field = tessaly::DefinedField(state.range(0));
    const std::optional<tessaly::FieldRule>& rule = Bazaar().Definition().Field(field);
    if (!rule) {
        state.SkipWithError("the definition does not name this field");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::FieldValue(document, *rule));
    state.SetLabel(std::string(tessaly::kDefinedFieldNames[std::size_t(state.range(0))]) + " `" + rule->css->Text() +
                   "`");
}
BENCHMARK(BM_DefinedField)->DenseRange(0, int(tessaly::kDefinedFieldNames.size()) - 1)->Unit(benchmark::kMicrosecond);

// The saved first listing page of Bazaar (the browser's live document, as
// the harvest reads it), without its address line.
std::string ListingPage(std::string* address)
{
    std::string text = ReadSourceFile("tests/sites/data/bazaar/listing/page1.html");
    const std::string start = "<!-- address: ";
    const std::size_t end = text.find(" -->\n");
    if (text.rfind(start, 0) != 0 || end == std::string::npos)
        throw std::runtime_error("the listing page has no address line");
    *address = text.substr(start.size(), end - start.size());
    return text.substr(end + 5);
}

const std::string& SavedListingPage()
{
    static std::string address;
    static const std::string page = ListingPage(&address);
    return page;
}

BENCHMARK_CAPTURE(BM_HtmlParse, Details100KB, &BigDetailsPage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HtmlParse, Listing, &SavedListingPage)->Unit(benchmark::kMicrosecond);

// The ads' links of the parsed listing page, resolved against its address.
void BM_DefinedAdLinks(benchmark::State& state)
{
    std::string address;
    const std::string page = ListingPage(&address);
    const tessaly::HtmlDocument document(page);
    const tessaly::DefinedSite& site = Bazaar();
    std::size_t links = 0;
    for (auto _ : state) {
        const std::vector<std::string> found = site.AdLinks(document, address);
        links = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(links) + " links from " + std::to_string(page.size()) + " bytes");
}
BENCHMARK(BM_DefinedAdLinks)->Unit(benchmark::kMicrosecond);

// The page's <base> lookup, which resolving each link makes.
void BM_ListingBaseHref(benchmark::State& state)
{
    const tessaly::HtmlDocument document(SavedListingPage());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.BaseHref());
}
BENCHMARK(BM_ListingBaseHref)->Unit(benchmark::kMicrosecond);

// What a listing page costs the harvest: the completeness test, the walk
// over its links and the next-page link, each of which parses the page.
void BM_DefinedListingPage(benchmark::State& state)
{
    std::string address;
    const std::string page = ListingPage(&address);
    const tessaly::DefinedSite& site = Bazaar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(site.IsListingPageComplete(page));
        std::unique_ptr<tessaly::ListingWalker> walker = site.WalkListingAt(page, address);
        while (walker->HasMore())
            benchmark::DoNotOptimize(walker->Take());
        benchmark::DoNotOptimize(site.FindNextPage(page, address));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_DefinedListingPage)->Unit(benchmark::kMicrosecond);

} // namespace
