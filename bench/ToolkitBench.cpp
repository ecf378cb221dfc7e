// Text toolkit: page walks with ExtractBetween, markup to text, entity
// decoding and contact extraction on generated details pages (100 KB, 1 MB),
// a 10 MB listing page walked marker by marker, and hostile inputs for the
// contact matchers.
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/toolkit/MarkupHelpers.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QString>

#include <random>
#include <string>

using namespace tessaly;

namespace {

// The e-mail search as the site adapters run it, with an address to ignore.
std::string AdEmails(std::string_view text)
{
    // The same ignored address is passed every time, so each e-mail benchmark measures the search
    // the adapters make, that skip included.
    return ExtractEmails(text, "abuse@backpage.com");
}

// A details page as the sites served them: header and navigation, then ad
// blocks in paragraphs with links, entities, e-mails (some written with
// '&#64;') and phone numbers, then a footer; blocks repeat up to `bytes`.
// A page's contacts come from a small pool (an ad repeats its phone and
// address) unless `allDistinct`, where nearly every contact is new and the
// de-duplication works against a long result.
std::string MakeDetailsPage(std::size_t bytes, bool allDistinct)
{
    // A fixed seed makes every generated page the same from run to run, so timings of one size and
    // kind compare across runs.
    std::mt19937 rng(42);
    static const char* const words[] = {"car",   "excellent", "condition", "price",   "negotiable", "call",
                                        "after", "5pm",       "only",      "serious", "buyers",     "the",
                                        "and",   "with",      "new",       "tires",   "miles",      "owner"};
    auto sentence = [&] {
        std::string s;
        // Each sentence has 6 to 17 words drawn from the list, the last followed by a full stop.
        const int n = 6 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            s += words[rng() % std::size(words)];
            s += (i + 1 < n) ? " " : ". ";
        }
        return s;
    };
    std::string page = "<html>\n<head><title>Details &amp; more</title>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>\n"
                       "<body class=\"posting\">\n<div id=\"header\"><a href=\"/\">home</a> &gt; "
                       "<a href=\"/cars/\">cars &amp; trucks</a></div>\n";
    int block = 0;
    // Whole blocks are added until the page reaches `bytes`, so it ends up longer by as much as
    // one block plus the footer.
    while (page.size() < bytes) {
        ++block;
        page += "<h2 class=\"postingtitle\">Nice car &quot;" + std::to_string(block) + "&quot; - $" +
                std::to_string(500 + rng() % 9000) + " (Boston)</h2>\n";
        page += "<div class=\"postingdate\">Date: 2011-03-05,  8:32PM EST</div>\n<div id=\"userbody\">\n";
        for (int p = 0; p < 6; ++p) {
            page += "  <p>" + sentence() + sentence();
            // Without allDistinct, pick is 0 to 7, so each contact form below takes at most eight
            // values on the page; with it, pick spans the generator's full range and contacts
            // almost never repeat.
            const unsigned pick = allDistinct ? static_cast<unsigned>(rng()) : static_cast<unsigned>(rng() % 8);
            // One of six kinds per paragraph: a plain e-mail, an e-mail with '@' written as
            // '&#64;', two phone layouts, a link to an image, or text full of entities.
            switch (rng() % 6) {
            case 0: page += "Mail me at seller" + std::to_string(pick % 100000) + "@example.com "; break;
            // This address has no literal '@' until numeric entities are decoded.
            case 1: page += "write to owner" + std::to_string(pick % 100000) + "&#64;mail.example.org "; break;
            case 2:
                // The phone groups stay within 100 to 999 and 1000 to 9999 whatever pick is; pick
                // 5, for one, gives "(555) 105-1005".
                page +=
                    "Tel (555) " + std::to_string(100 + pick % 900) + "-" + std::to_string(1000 + pick % 9000) + " ";
                break;
            case 3:
                page +=
                    "cell +1 555-" + std::to_string(100 + pick % 900) + "-" + std::to_string(1000 + pick % 9000) + " ";
                break;
            case 4:
                // The image number comes from the generator, not from pick, so these URLs vary
                // even on a pooled page.
                page += "<a href=\"http://www.example.com/img/" + std::to_string(rng()) + ".jpg\">photo</a> ";
                break;
            default: page += "it&#39;s &quot;like new&quot; &amp; clean&#33; "; break;
            }
            page += "</p>\n";
        }
        page += "</div>\n<ul class=\"blurbs\">\n<li> Location: Boston</li>\n"
                "<li>it's NOT ok to contact this poster with services or other commercial interests</li></ul>\n";
    }
    // The footer is added once, after the last block.
    page += "<div id=\"footer\">&copy; 2011 example &#169;</div>\n</body>\n</html>\n";
    return page;
}

// A listing page of `rows` ads in the old serialisation the parsers read.
std::string MakeListingPage(std::size_t bytes)
{
    // Tags and attribute names are upper case and values unquoted, as in that serialisation.
    std::string page = "<BODY><DIV class=mainBody><TABLE summary=\"\" width=\"100%\">\n";
    for (int row = 0; page.size() < bytes; ++row) {
        // Row ids start at 2,200,000,000, above the 32-bit int maximum of 2,147,483,647, hence the
        // long long literal.
        page += "<P class=row><SPAN class=date>Mar 5</SPAN> <A href=\"http://boston.example.org/cto/" +
                std::to_string(2200000000LL + row) + ".html\">Nice car " + std::to_string(row) +
                " - $4500</A> <FONT size=-1> (Boston)</FONT> <SPAN class=p> pic</SPAN><BR class=c></P>\n";
    }
    page += "</TABLE></DIV></BODY>";
    return page;
}

// Serves four pages that are built once and kept for the program's life; any size up to 100 KB
// gets the small page and anything larger the 1 MB one, so only the two registered sizes are
// meant.
const std::string& DetailsPage(std::size_t bytes, bool allDistinct = false)
{
    // All four statics are initialised on the first call whatever its arguments, so that call,
    // made before any timed loop, pays for generating every page.
    static const std::string small = MakeDetailsPage(100 * 1024, false);
    static const std::string large = MakeDetailsPage(1024 * 1024, false);
    static const std::string smallDense = MakeDetailsPage(100 * 1024, true);
    static const std::string largeDense = MakeDetailsPage(1024 * 1024, true);
    if (allDistinct)
        return bytes <= 100 * 1024 ? smallDense : largeDense;
    return bytes <= 100 * 1024 ? small : large;
}

// Reports one input's bytes per iteration, so the output gives a throughput.
void SetBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// ---- details page ------------------------------------------------------------------

void BM_ExtractBetween_DetailsWalk(benchmark::State& state)
{
    const std::string& page = DetailsPage(static_cast<std::size_t>(state.range(0)));
    std::size_t fields = 0;
    for (auto _ : state) {
        // A new cursor each iteration, so every walk starts at the top of the page.
        TextCursor cursor(page);
        // Each pass takes one block's title, date, body and location in page order, the cursor
        // moving forward with each extraction.
        while (true) {
            const std::string title = ExtractBetween(cursor, "<h2 class=\"postingtitle\">", "</h2>");
            // The generated titles are never empty, so an empty result here marks the end of the
            // blocks the walk finds.
            if (title.empty())
                break;
            benchmark::DoNotOptimize(ExtractBetween(cursor, "Date: ", "</DIV>"));
            benchmark::DoNotOptimize(ExtractBetween(cursor, "<div id=\"userbody\">", "<UL class=\"blurbs\">"));
            benchmark::DoNotOptimize(ExtractBetween(cursor, "location: ", "</li>"));
            ++fields;
        }
    }
    benchmark::DoNotOptimize(fields);
    SetBytes(state, page.size());
}
BENCHMARK(BM_ExtractBetween_DetailsWalk)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

// Defines a benchmark that runs Call on the cached details page at both sizes; the page is fetched
// before the loop, so only Call is timed.
#define TOOLKIT_PAGE_BENCH(Name, Call)                                                                                 \
    void BM_##Name(benchmark::State& state)                                                                            \
    {                                                                                                                  \
        const std::string& page = DetailsPage(static_cast<std::size_t>(state.range(0)));                               \
        for (auto _ : state)                                                                                           \
            benchmark::DoNotOptimize(Call(page));                                                                      \
        SetBytes(state, page.size());                                                                                  \
    }                                                                                                                  \
    BENCHMARK(BM_##Name)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond)

TOOLKIT_PAGE_BENCH(HtmlToText, HtmlToText);
TOOLKIT_PAGE_BENCH(StripTags, StripTags);
TOOLKIT_PAGE_BENCH(DecodeNumericEntities, DecodeNumericEntities);
// Runs through AdEmails, so this one includes the ignored address.
TOOLKIT_PAGE_BENCH(ExtractEmails, AdEmails);
TOOLKIT_PAGE_BENCH(ExtractPhones, ExtractPhones);

// What a details parser does with the ad body: decode, then find contacts.
void BM_ContactsOfDecodedPage(benchmark::State& state)
{
    const std::string& page = DetailsPage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Decoding first turns the '&#64;' addresses into plain ones; the decoded copy is made
        // inside the loop, so its cost is timed along with the searches.
        const std::string text = DecodeNumericEntities(page);
        benchmark::DoNotOptimize(AdEmails(text));
        benchmark::DoNotOptimize(ExtractPhones(text));
    }
    SetBytes(state, page.size());
}
BENCHMARK(BM_ContactsOfDecodedPage)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

// The same with (nearly) every contact distinct: thousands of results.
void BM_ContactsOfDecodedPage_AllDistinct(benchmark::State& state)
{
    // The dense page, where nearly every contact is new and the results the matchers build grow
    // with the page.
    const std::string& page = DetailsPage(static_cast<std::size_t>(state.range(0)), true);
    std::size_t found = 0;
    for (auto _ : state) {
        const std::string text = DecodeNumericEntities(page);
        const std::string emails = AdEmails(text);
        const std::string phones = ExtractPhones(text);
        // Total length of the two result strings from the last iteration, reported as
        // result_bytes.
        found = emails.size() + phones.size();
    }
    state.counters["result_bytes"] = static_cast<double>(found);
    SetBytes(state, page.size());
}
BENCHMARK(BM_ContactsOfDecodedPage_AllDistinct)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

// ---- 10 MB listing page ------------------------------------------------------------

void BM_ExtractBetween_Listing10MB(benchmark::State& state)
{
    // Built once on first entry, outside the timed loop, and kept for later runs.
    static const std::string page = MakeListingPage(10 * 1024 * 1024);
    std::size_t ads = 0;
    for (auto _ : state) {
        // Reset on each pass so the counter shows the ads of a single walk, not a sum over
        // iterations.
        ads = 0;
        TextCursor cursor(page);
        // Moves the cursor past the page head before the first row is looked for.
        ExtractBetween(cursor, "<div class=mainbody>", "<TABLE");
        while (true) {
            // Each row is read as date, link, title and place in the order they appear; an empty
            // date ends the walk.
            const std::string date = ExtractBetween(cursor, "<p class=row>", "<a href=\"");
            if (date.empty())
                break;
            benchmark::DoNotOptimize(ExtractBetween(cursor, "<a href=\"", "\">"));
            benchmark::DoNotOptimize(ExtractBetween(cursor, "\">", "</a>"));
            benchmark::DoNotOptimize(ExtractBetween(cursor, "<font size=-1>", "</FONT>"));
            ++ads;
        }
    }
    state.counters["ads"] = static_cast<double>(ads);
    SetBytes(state, page.size());
}
BENCHMARK(BM_ExtractBetween_Listing10MB)->Unit(benchmark::kMillisecond);

// ---- hostile input for the contact matchers ---------------------------------------

const std::size_t kMegabyte = 1024 * 1024;

void BM_Hostile_EmailsLocalRunThenAt(benchmark::State& state)
{
    // One mebibyte of local-part letters, then a lone '@' with nothing after it.
    const std::string text = std::string(kMegabyte, 'a') + "@";
    for (auto _ : state)
        benchmark::DoNotOptimize(AdEmails(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_EmailsLocalRunThenAt)->Unit(benchmark::kMillisecond);

void BM_Hostile_EmailsLetterDotPairs(benchmark::State& state)
{
    std::string text;
    while (text.size() < kMegabyte)
        text += "a.";
    // Letter-dot pairs up to a mebibyte, then an '@' and a domain with no dot.
    text += "@x";
    for (auto _ : state)
        benchmark::DoNotOptimize(AdEmails(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_EmailsLetterDotPairs)->Unit(benchmark::kMillisecond);

void BM_Hostile_PhonesDigitRun(benchmark::State& state)
{
    // One mebibyte of digits with no separator at all.
    const std::string text(kMegabyte, '5');
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractPhones(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_PhonesDigitRun)->Unit(benchmark::kMillisecond);

void BM_Hostile_PhonesHyphenRun(benchmark::State& state)
{
    // An opening parenthesis, then "1-" repeated up to a mebibyte.
    std::string text = "(";
    while (text.size() < kMegabyte)
        text += "1-";
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractPhones(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_PhonesHyphenRun)->Unit(benchmark::kMillisecond);

// 1 MB of distinct numbers: every match is checked against a growing result.
void BM_Hostile_PhonesManyDistinct(benchmark::State& state)
{
    std::string text;
    // Each number from 3000000 up has seven digits, so an entry takes eight bytes with its space
    // and a mebibyte holds about 131,072 distinct numbers.
    for (int i = 0; text.size() < kMegabyte; ++i)
        text += std::to_string(3000000 + i) + " ";
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractPhones(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_PhonesManyDistinct)->Unit(benchmark::kMillisecond);

void BM_Hostile_EmailsManyDistinct(benchmark::State& state)
{
    std::string text;
    // Each entry is a new address, so none drops out as a duplicate and the result keeps growing.
    for (int i = 0; text.size() < kMegabyte; ++i)
        text += "user" + std::to_string(i) + "@mail.example.com ";
    for (auto _ : state)
        benchmark::DoNotOptimize(AdEmails(text));
    SetBytes(state, text.size());
}
BENCHMARK(BM_Hostile_EmailsManyDistinct)->Unit(benchmark::kMillisecond);

// For comparison: the regex engine itself on a run of local-part bytes
// (with the '.' it requires) and one '@' at the end: it scans the run again
// from every start position, which is quadratic.
std::string LocalRunThenAt(std::size_t bytes)
{
    // The run is made of "a." pairs, so its length is `bytes` rounded up to even, followed by one
    // '@'.
    std::string text;
    while (text.size() < bytes)
        text += "a.";
    return text + "@";
}

void BM_Reference_RegexEmailsLocalRunThenAt(benchmark::State& state)
{
    // A local part, '@', and a domain with at least one dot-separated part; with nothing after the
    // final '@' there is no match, and the engine tries again from each later start.
    const QRegularExpression re(QStringLiteral(R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+)"));
    const QString text = QString::fromStdString(LocalRunThenAt(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(re.match(text).hasMatch());
    SetBytes(state, static_cast<std::size_t>(text.size()));
}
// Going from 16 KB to 64 KB quadruples the input, so a quadratic cost shows as roughly sixteen
// times the time.
BENCHMARK(BM_Reference_RegexEmailsLocalRunThenAt)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

void BM_Toolkit_EmailsLocalRunThenAt(benchmark::State& state)
{
    const std::string text = LocalRunThenAt(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(AdEmails(text));
    SetBytes(state, text.size());
}
// The toolkit's search on the same inputs, reported in microseconds where the regex reference is
// in milliseconds.
BENCHMARK(BM_Toolkit_EmailsLocalRunThenAt)->Arg(16 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// WaitMs must sleep in the event dispatcher, not spin: the CPU column should
// stay near zero while the real time is the wait itself.
void BM_WaitMsCpu(benchmark::State& state)
{
    // One wait of state.range(0) milliseconds per iteration.
    for (auto _ : state)
        tessaly::WaitMs(int(state.range(0)));
}
// UseRealTime sizes the run by wall time, which the 100 ms wait fills, while the CPU time reported
// beside it shows whether the wait keeps a core busy.
BENCHMARK(BM_WaitMsCpu)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
