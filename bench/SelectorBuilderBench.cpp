// Teach Site's answer to a click is a SelectorBuilder search on the page
// snapshot: the look-alikes of the element clicked and the selector for
// them, run by the HTML engine up to a few hundred times. A listing of
// today's size (100 ads in cards of a dozen elements, a header menu of 600
// links, a footer of 400, about 4,500 elements) and a details page: the
// click must be answered well within the blink of an eye (under 100 ms).
#include "core/html/SelectorBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds a listing of `ads` ads between a header menu of 600 items and a footer of 400 links, so
// the ad cards are a minority of the page's elements and the builder must tell their links apart
// from the menu and footer links.
std::string Listing(int ads)
{
    std::string page = "<!DOCTYPE html><html lang=\"en\"><head><title>Results</title></head><body>"
                       "<header class=\"site-header\"><nav class=\"menu\"><ul class=\"menu__list\">";
    for (int i = 0; i < 600; ++i)
        page += "<li class=\"menu__item\"><a class=\"menu__link\" href=\"/c/" + std::to_string(i) + "/\">Category " +
                std::to_string(i) + "</a></li>";
    page += "</ul></nav></header><main class=\"search\"><ul class=\"results\">";
    for (int i = 0; i < ads; ++i) {
        // Ad ids count up from 7420000, so each card's data-id and both of its links carry a
        // distinct number.
        const std::string id = std::to_string(7420000 + i);
        // On a 100-ad page this marks ads 7, 32, 57 and 82 as sponsored, four in all, which is the
        // count the sponsored benchmark relies on.
        const bool sponsored = i % 25 == 7;
        // Each card gets one of seven css- classes by i % 7, so that class is shared by only part
        // of the cards; the title link holds a <b> child, so its text is not one plain text node.
        page += std::string("<li class=\"result") + (sponsored ? " result--sponsored" : "") + "\" data-id=\"" + id +
                "\"><article class=\"card css-" + std::to_string(i % 7) + "x9z\"><a class=\"card__image\" href=\"/ad/" +
                id + ".html\"><img src=\"/i/" + id +
                ".jpg\" alt=\"\"></a><div class=\"card__body\"><h2 class=\"card__title\"><a class=\"card__link\" "
                "href=\"/ad/" +
                id + ".html\">Item <b>number</b> " + id +
                "</a></h2><p class=\"card__place\">Town</p><p class=\"card__price\">$" + std::to_string(i * 3) +
                "</p><time class=\"card__date\" datetime=\"2026-12-01\">Dec 1</time><span class=\"card__tag\">"
                "Used</span></div></article></li>";
    }
    page += "</ul><nav class=\"pager\"><a class=\"pager__next\" rel=\"next\" href=\"?page=2\">Next</a></nav></main>"
            "<footer class=\"site-footer\"><div class=\"footer__columns\">";
    for (int i = 0; i < 400; ++i)
        page += "<a class=\"footer__link\" href=\"/f/" + std::to_string(i) + "\">Link " + std::to_string(i) + "</a>";
    page += "</div></footer></body></html>";
    return page;
}

// Compiles the selector anew on each call; callers dereference the result only within the full
// expression that makes it, so the temporary lives as long as it is used.
std::shared_ptr<const tessaly::CssSelector> Css(const char* text)
{
    return tessaly::CssSelector::Compile(text);
}

void BM_SelectorBuilderAdsClicked(benchmark::State& state)
{
    const tessaly::HtmlDocument page(Listing(100));
    // The fourth title link, that of ad 3, which is not a sponsored one.
    const tessaly::HtmlElement clicked = page.Select(*Css(".card__link"))[3];
    for (auto _ : state) {
        // The builder is made inside the loop, so whatever it prepares from the page is timed with
        // every click.
        const tessaly::SelectorBuilder builder(page);
        const std::vector<tessaly::HtmlElement> wanted = builder.LookAlikes(clicked);
        // The clicked link is the only element to match, none is to be avoided, and the
        // look-alikes are the set the selector should reach.
        tessaly::BuiltSelector built = builder.ForMany({clicked}, {}, wanted);
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_SelectorBuilderAdsClicked)->Unit(benchmark::kMillisecond);

void BM_SelectorBuilderSponsoredLeftOut(benchmark::State& state)
{
    const tessaly::HtmlDocument page(Listing(100));
    const std::vector<tessaly::HtmlElement> links = page.Select(*Css(".card__link"));
    const tessaly::HtmlElement clicked = links[3];
    // The first sponsored card's title link, that of ad 7.
    const tessaly::HtmlElement sponsored = page.First(*Css(".result--sponsored .card__link"));
    for (auto _ : state) {
        const tessaly::SelectorBuilder builder(page);
        const std::vector<tessaly::HtmlElement> wanted =
            builder.Without(builder.LookAlikes(clicked), sponsored, {clicked});
        tessaly::BuiltSelector built = builder.ForMany({clicked}, {sponsored}, wanted);
        // 100 title links less the 4 sponsored ones gives 96, so the built selector must drop
        // every sponsored link and not only the one passed in.
        if (built.matches.size() != 96)
            state.SkipWithError(("unexpected selector " + built.css).c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_SelectorBuilderSponsoredLeftOut)->Unit(benchmark::kMillisecond);

void BM_SelectorBuilderOneElement(benchmark::State& state)
{
    const tessaly::HtmlDocument page(Listing(100));
    // A single element with a class no other element has, for which ForOne returns a list of
    // selectors.
    const tessaly::HtmlElement next = page.First(*Css(".pager__next"));
    for (auto _ : state) {
        const tessaly::SelectorBuilder builder(page);
        std::vector<tessaly::BuiltSelector> found = builder.ForOne(next);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SelectorBuilderOneElement)->Unit(benchmark::kMillisecond);

} // namespace
