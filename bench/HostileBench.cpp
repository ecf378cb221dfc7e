// Hostile pages: a start marker repeated over the whole page while the
// marker that should close it never comes. Every walk, the page-text
// rewriter followed by a walk, and the details parsers must stay linear in
// the page: the target is well under 50 ms per MB. Each case runs at 256 KB,
// 1 MB and 5 MB so that the growth shows in the table (4x the bytes should
// cost about 4x the time, not 16x).
#include "core/intake/LeadIntake.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/web/PageText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

constexpr int64_t kKilo = 1024;
constexpr int64_t kMega = 1024 * 1024;

std::string Repeat(std::string_view unit, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text.append(unit);
    return text;
}

void SetBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(256 * kKilo)->Arg(kMega)->Arg(5 * kMega)->Unit(benchmark::kMillisecond);
}

// ---- listing walks on a page of one repeated marker ------------------------

void BM_HostileListing(benchmark::State& state, int site, const char* unit)
{
    const std::string page = Repeat(unit, std::size_t(state.range(0)));
    std::size_t links = 0;
    for (auto _ : state)
        links = tessaly::SiteRegistry::At(site)->ListingLinks(page).size();
    state.counters["links"] = double(links);
    SetBytes(state, page.size());
}

BENCHMARK_CAPTURE(BM_HostileListing, Craigslist_LinkStart, 0, "<A href=\"")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListing, Backpage_AdBlock, 1, "<DIV class=cat>")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListing, Backpage_AdBlockLinkStart, 1, "<DIV class=cat><A href=\"")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListing, Kijiji_TitleBlock, 2, "<DIV class=\"searchResultTitleList")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListing, Bakeca_Heading, 3, "<H3>")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListing, Bakeca_HeadingHref, 3, "<H3>href=")->Apply(Sizes);

// The same pages through the harvest's own listing loop, which hands each
// link on instead of collecting them: details fetches fail at once and
// intake skips the blank links, so what is measured is the walk. On these
// pages ListingLinks also pays for building a result of up to a million
// strings.
struct NoFetcher : tessaly::IWebFetcher {
    bool GetWebResource(const std::string&, std::string&) override { return false; }
};
struct NoPump : tessaly::IPump {
    void Pump() override {}
};
struct NoIntakeHost : tessaly::IIntakeHost {
    QDate StartDate() override { return QDate(2011, 1, 1); }
    QDate EndDate() override { return QDate(2011, 12, 31); }
    void AddResultRow(const tessaly::LeadRecord&) override {}
    void AppendExportLine(const std::string&, const std::string&, const std::string&) override {}
};

void BM_HostileListingLoop(benchmark::State& state, int site, const char* unit)
{
    const std::string page = Repeat(unit, std::size_t(state.range(0)));
    tessaly::HarvestSession session;
    session.Running = true;
    const tessaly::AppSettings settings;
    NoIntakeHost host;
    tessaly::LeadIntake intake(session, settings, host);
    NoFetcher fetcher;
    NoPump pump;
    tessaly::SiteContext ctx{session, fetcher, intake, pump};
    for (auto _ : state)
        tessaly::SiteRegistry::At(site)->RunListing(ctx, page);
    SetBytes(state, page.size());
}

BENCHMARK_CAPTURE(BM_HostileListingLoop, Craigslist_LinkStart, 0, "<A href=\"")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListingLoop, Backpage_AdBlock, 1, "<DIV class=cat>")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListingLoop, Kijiji_TitleBlock, 2, "<DIV class=\"searchResultTitleList")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileListingLoop, Bakeca_Heading, 3, "<H3>")->Apply(Sizes);

// ---- the page-text rewriter, then the walk ---------------------------------

void BM_HostileRewriteThenWalk(benchmark::State& state, int site, const char* modernUnit)
{
    const std::string modern = Repeat(modernUnit, std::size_t(state.range(0)));
    std::size_t links = 0;
    for (auto _ : state) {
        const std::string classic = tessaly::RewriteToClassicMarkup(modern);
        links = tessaly::SiteRegistry::At(site)->ListingLinks(classic).size();
    }
    state.counters["links"] = double(links);
    SetBytes(state, modern.size());
}

// A quoted value with a blank stays quoted, so '">' never follows the link.
BENCHMARK_CAPTURE(BM_HostileRewriteThenWalk, Craigslist_Link, 0, "<a href=\"a b\" x>")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileRewriteThenWalk, Backpage_AdBlock, 1, "<div class=\"cat\">")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileRewriteThenWalk, Kijiji_TitleBlock, 2, "<div class=\"searchResultTitleList x\">")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileRewriteThenWalk, Bakeca_Heading, 3, "<h3>")->Apply(Sizes);

// ---- details parsers --------------------------------------------------------

void BM_HostileDetails(benchmark::State& state, int site, const char* head, const char* unit, const char* tail)
{
    const std::string page = head + Repeat(unit, std::size_t(state.range(0))) + tail;
    for (auto _ : state) {
        tessaly::LeadRecord record;
        tessaly::SiteRegistry::At(site)->ParseDetailsPage(page, record);
        benchmark::DoNotOptimize(record);
    }
    SetBytes(state, page.size());
}

// The breadcrumb walk: links without the domain, and links with the domain
// but without the section's closing '/"'.
BENCHMARK_CAPTURE(BM_HostileDetails, Backpage_CrumbLinkStart, 1, "<div id=\"cookieCrumb\">", "http://", "</div>")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileDetails, Backpage_CrumbCityOnly, 1, "<div id=\"cookieCrumb\">", "http://a.backpage.com",
                  "</div>")
    ->Apply(Sizes);
// A breadcrumb of very many parts, each joined to the category.
BENCHMARK_CAPTURE(BM_HostileDetails, Craigslist_CrumbParts, 0, "<div class=\"bchead\"><a>cl</a>", "a>", "</div>")
    ->Apply(Sizes);
// Every start marker of the parser, over and over, none closed.
BENCHMARK_CAPTURE(BM_HostileDetails, Craigslist_OpenMarkers, 0, "",
                  "<div class=\"bchead\"></a><h2><hr: <div id=\"userbody\">&#", "")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileDetails, Backpage_OpenMarkers, 1, "",
                  "<div id=\"cookieCrumb\"><h1>posted: <div class=\"postingBody\">Contact:&#", "")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileDetails, Kijiji_OpenMarkers, 2, "",
                  "<div class=\"breadcrumb_h1\"><h1><!--REPLY FORM--><div>Pubblicato:>var phone_number = &#", "")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_HostileDetails, Bakeca_OpenMarkers, 3, "",
                  "<div class=\"breadcrumbs\"<strong><span class=\"postpreviewtitle\"><div class=\"text\">"
                  "<span>Tel.</span><td>&#",
                  "")
    ->Apply(Sizes);
// Markup that never closes its tags, and digit runs for the phone matcher.
BENCHMARK_CAPTURE(BM_HostileDetails, Craigslist_UnclosedTags, 0, "<div class=\"bchead\"></a>x</div><h2>", "<b <i 555-",
                  "</h2>")
    ->Apply(Sizes);

// ---- toolkit helpers on hostile text ---------------------------------------

// References to every code the decoder handles, some built from decoded
// bytes ('&#38;#65;'), some with leading zeros or out of range.
std::string EntitySoup(std::size_t bytes)
{
    std::string unit;
    for (int code = 30; code <= 130; ++code)
        unit += "&#" + std::to_string(code) + ";";
    unit += "&#38;#65;&#38;&#35;66;&#065;&#x41;&#&#";
    return Repeat(unit, bytes);
}

void BM_HostileDecodeEntities(benchmark::State& state)
{
    const std::string text = EntitySoup(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::DecodeNumericEntities(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_HostileDecodeEntities)->Apply(Sizes);

void BM_HostileHtmlToText(benchmark::State& state)
{
    const std::string text = Repeat("<<< >>>  \t&amp;quot;&lt;&gt", std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::HtmlToText(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_HostileHtmlToText)->Apply(Sizes);

void BM_HostileStripTags(benchmark::State& state)
{
    const std::string text = Repeat("<", std::size_t(state.range(0))) + ">" + Repeat("a<", std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::StripTags(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_HostileStripTags)->Apply(Sizes);

} // namespace
