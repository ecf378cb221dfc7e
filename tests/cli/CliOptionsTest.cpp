// The command line of tessaly-harvest, and its interval against the window's.
#include "cli/CliOptions.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tessaly;
using namespace tessaly::cli;
using tessaly::testing::TestClock;

namespace {

// Puts the program's name in front, as a process's argument list carries it, so each case lists
// only the options and ParseCommandLine still sees a full command line.
CommandLine Parse(QStringList args)
{
    args.prepend(QStringLiteral("tessaly-harvest"));
    return ParseCommandLine(args);
}

// The least a run accepts: a site key and an http listing URL. Each case below adds to a copy of
// it.
const QStringList kMinimal = {QStringLiteral("--site"), QStringLiteral("craigslist"), QStringLiteral("--url"),
                              QStringLiteral("http://127.0.0.1:1/craigslist/fuo/index.html")};

// With only --site and --url, every other field takes its default. The output "-" is what the
// bad-usage cases treat as no output file (--resume with --output "-" is refused). The interval
// falls back to today's ads, and the cleanUp flag stays unset, so the run leaves the choice to
// settings.dat.
TEST(CliOptionsTest, MinimalCommandLineTakesTheDefaults)
{
    const CommandLine c = Parse(kMinimal);
    ASSERT_EQ(c.action, CommandLine::Run) << c.text.toStdString();
    const HarvestOptions& o = c.options;
    EXPECT_EQ(o.siteKey, "craigslist");
    EXPECT_EQ(o.url, "http://127.0.0.1:1/craigslist/fuo/index.html");
    EXPECT_EQ(o.interval.choice, IntervalChoice::Today);
    EXPECT_FALSE(o.everyAd);
    EXPECT_EQ(o.output, "-");
    EXPECT_EQ(o.format, OutputFormat::Csv);
    EXPECT_FALSE(o.resume);
    EXPECT_EQ(o.maxPages, 0);
    EXPECT_EQ(o.pageTimeoutSeconds, 60);
    EXPECT_FALSE(o.hasProxy);
    EXPECT_FALSE(o.hasProxyUser);
    EXPECT_FALSE(o.quiet);
    EXPECT_FALSE(o.cleanUp.has_value()); // as the settings say
}

// Each case adds its own options to the minimal line and checks only the fields it is about. Some
// rules the cases pin down: site keys come back lower-case. The format follows the output's last
// extension, in any case, so ".xlsx.csv" is CSV and ".txt" is CSV. An explicit --format beats the
// extension. --clean-up takes on or off in any case, also in the "=value" form.
TEST(CliOptionsTest, OptionsAreReadAsGiven)
{
    struct Case {
        QStringList extra;
        std::function<void(const HarvestOptions&)> check;
    };
    const Case cases[] = {
        {{"--site", "BakeCa"}, [](const HarvestOptions& o) { EXPECT_EQ(o.siteKey, "bakeca"); }},
        {{"--site", "kijiji"}, [](const HarvestOptions& o) { EXPECT_EQ(o.siteKey, "kijiji"); }},
        {{"--interval", "7"}, [](const HarvestOptions& o) { EXPECT_EQ(o.interval.choice, IntervalChoice::Last7Days); }},
        {{"--interval", "30"},
         [](const HarvestOptions& o) { EXPECT_EQ(o.interval.choice, IntervalChoice::Last30Days); }},
        {{"--interval", "2026-06-01:2026-06-01"},
         [](const HarvestOptions& o) {
             EXPECT_EQ(o.interval.choice, IntervalChoice::Between);
             EXPECT_EQ(o.interval.start, QDate(2026, 6, 1));
             EXPECT_EQ(o.interval.end, QDate(2026, 6, 1));
         }},
        {{"--every-ad"}, [](const HarvestOptions& o) { EXPECT_TRUE(o.everyAd); }},
        {{"--output", "out/Leads.JSONL"},
         [](const HarvestOptions& o) {
             EXPECT_EQ(o.output, "out/Leads.JSONL");
             EXPECT_EQ(o.format, OutputFormat::JsonLines);
         }},
        {{"--output", "leads.jsonl", "--format", "csv"},
         [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Csv); }},
        {{"--output", "leads.txt"}, [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Csv); }},
        {{"--format", "JSONL"}, [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::JsonLines); }},
        {{"--output", "out/Leads.XLSX"}, [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Xlsx); }},
        {{"--format", "xlsx"}, [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Xlsx); }},
        {{"--output", "leads.xlsx", "--format", "csv"},
         [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Csv); }},
        {{"--output", "leads.xlsx.csv"}, [](const HarvestOptions& o) { EXPECT_EQ(o.format, OutputFormat::Csv); }},
        {{"--output", "a.csv", "--resume"}, [](const HarvestOptions& o) { EXPECT_TRUE(o.resume); }},
        {{"--max-pages", "3", "--page-timeout", "5"},
         [](const HarvestOptions& o) {
             EXPECT_EQ(o.maxPages, 3);
             EXPECT_EQ(o.pageTimeoutSeconds, 5);
         }},
        {{"--proxy", "proxy.example.org:3128", "--proxy-user", "ann"},
         [](const HarvestOptions& o) {
             EXPECT_TRUE(o.hasProxy);
             EXPECT_EQ(o.proxyHost, "proxy.example.org");
             EXPECT_EQ(o.proxyPort, "3128");
             EXPECT_TRUE(o.hasProxyUser);
             EXPECT_EQ(o.proxyUser, "ann");
         }},
        {{"--proxy", "[::1]:08080"},
         [](const HarvestOptions& o) {
             EXPECT_EQ(o.proxyHost, "::1");
             EXPECT_EQ(o.proxyPort, "8080");
         }},
        {{"--quiet"}, [](const HarvestOptions& o) { EXPECT_TRUE(o.quiet); }},
        {{"--clean-up", "on"}, [](const HarvestOptions& o) { EXPECT_EQ(o.cleanUp, std::optional<bool>(true)); }},
        {{"--clean-up", "off"}, [](const HarvestOptions& o) { EXPECT_EQ(o.cleanUp, std::optional<bool>(false)); }},
        {{"--clean-up", "OFF"}, [](const HarvestOptions& o) { EXPECT_EQ(o.cleanUp, std::optional<bool>(false)); }},
        {{"--clean-up=On"}, [](const HarvestOptions& o) { EXPECT_EQ(o.cleanUp, std::optional<bool>(true)); }},
        {{"--store", "my leads.sqlite", "--new-only"},
         [](const HarvestOptions& o) {
             EXPECT_EQ(o.store, "my leads.sqlite");
             EXPECT_TRUE(o.newOnly);
         }},
        {{},
         [](const HarvestOptions& o) {
             EXPECT_TRUE(o.store.isEmpty());
             EXPECT_FALSE(o.newOnly);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.join(' ').toStdString());
        // A later --site replaces nothing: the minimal line has one, so
        // cases that set the site start from the URL alone.
        QStringList args = c.extra.contains(QStringLiteral("--site")) ? kMinimal.mid(2) : kMinimal;
        args += c.extra;
        // Every case is parsed from scratch, so no option carries over from an earlier case.
        const CommandLine parsed = Parse(args);
        ASSERT_EQ(parsed.action, CommandLine::Run) << parsed.text.toStdString();
        c.check(parsed.options);
    }
}

// Every line here must give BadUsage, and the message must contain the phrase shown. Matching by
// substring lets the message carry more text after it. The first case shows the checks' order:
// with nothing given, the missing --site is reported, not the missing --url.
TEST(CliOptionsTest, BadUsageSaysWhatIsWrong)
{
    const QString url = QStringLiteral("http://127.0.0.1:1/x");
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{}, "--site is missing"},
        {{"--site", "craigslist"}, "--url is missing"},
        {{"--url", url}, "--site is missing"},
        {{"--site", "ebay", "--url", url}, "Unknown site 'ebay'"},
        {{"--site", "craigslist", "--url", "www.craigslist.org/sfc/"}, "Bad --url"},
        {{"--site", "craigslist", "--url", "ftp://127.0.0.1/x"}, "Bad --url"},
        {{"--site", "craigslist", "--site", "bakeca", "--url", url}, "--site is given more than once"},
        {{"--site", "craigslist", "--url", url, "--interval", "14"}, "Bad --interval '14'"},
        {{"--site", "craigslist", "--url", url, "--interval", "2026-06-20:2026-06-01"}, "Bad --interval"},
        {{"--site", "craigslist", "--url", url, "--interval", "2026-02-30:2026-03-01"}, "Bad --interval"},
        {{"--site", "craigslist", "--url", url, "--interval", "2026-6-1:2026-06-02"}, "Bad --interval"},
        {{"--site", "craigslist", "--url", url, "--interval", "7", "--every-ad"}, "--interval has no meaning"},
        {{"--site", "craigslist", "--url", url, "--format", "xml"}, "Unknown --format 'xml'"},
        {{"--site", "craigslist", "--url", url, "--output", "a.xlsx", "--resume"},
         "--resume cannot continue a workbook"},
        {{"--site", "craigslist", "--url", url, "--output", "a.out", "--format", "xlsx", "--resume"},
         "--resume cannot continue a workbook"},
        {{"--site", "craigslist", "--url", url, "--resume"}, "--resume needs an output file"},
        {{"--site", "craigslist", "--url", url, "--resume", "--output", "-"}, "--resume needs an output file"},
        {{"--site", "craigslist", "--url", url, "--output", ""}, "--output needs a file name"},
        {{"--site", "craigslist", "--url", url, "--max-pages", "0"}, "--max-pages"},
        {{"--site", "craigslist", "--url", url, "--max-pages", "two"}, "--max-pages"},
        {{"--site", "craigslist", "--url", url, "--page-timeout", "-5"}, "--page-timeout"},
        {{"--site", "craigslist", "--url", url, "--proxy", "proxyhost"}, "Bad --proxy"},
        {{"--site", "craigslist", "--url", url, "--proxy", ":3128"}, "Bad --proxy"},
        {{"--site", "craigslist", "--url", url, "--proxy", "host:0"}, "Bad --proxy"},
        {{"--site", "craigslist", "--url", url, "--proxy", "host:65536"}, "Bad --proxy"},
        // The password never travels on the command line.
        {{"--site", "craigslist", "--url", url, "--proxy-password", "secret"}, "proxy-password"},
        {{"--site", "craigslist", "--url", url, "extra"}, "Unexpected argument 'extra'"},
        {{"--site", "craigslist", "--url", url, "--clean-up", "yes"}, "Bad --clean-up 'yes': on or off"},
        {{"--site", "craigslist", "--url", url, "--clean-up", ""}, "Bad --clean-up ''"},
        {{"--site", "craigslist", "--url", url, "--clean-up"}, "clean-up"},
        {{"--site", "craigslist", "--url", url, "--clean-up", "on", "--clean-up", "off"},
         "--clean-up is given more than once"},
        {{"--site", "craigslist", "--url", url, "--store", ""}, "--store needs a file name"},
        {{"--site", "craigslist", "--url", url, "--store", "a", "--store", "b"}, "--store is given more than once"},
        {{"--site", "craigslist", "--url", url, "--since", "2026-06-01"}, "--since goes with --list-leads"},
        {{"--list-leads", "--since", "1 June"}, "Bad --since '1 June'"},
        {{"--list-leads", "--since", "2026-02-30"}, "Bad --since"},
        {{"--list-leads", "--format", "pdf"}, "Unknown --format 'pdf'"},
        {{"--list-leads", "--new-only"}, "--new-only has no meaning with --list-leads"},
        {{"--list-leads", "--url", url}, "--url has no meaning with --list-leads"},
        {{"--list-leads", "--every-ad"}, "--every-ad has no meaning with --list-leads"},
        {{"--list-leads", "--output", ""}, "--output needs a file name"},
        {{"--list-leads", "--site", "a", "--site", "b"}, "--site is given more than once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine parsed = Parse(c.args);
        // A bad line must never reach Run, even when an earlier check in the list would already
        // have let it fail.
        EXPECT_EQ(parsed.action, CommandLine::BadUsage);
        EXPECT_TRUE(parsed.text.contains(QString::fromUtf8(c.says))) << parsed.text.toStdString();
    }
}

// --list-leads turns the parse to ListLeadsOptions. There the store, site and since fields default
// to empty, the output to "-" and the format to CSV. The format follows the same extension and
// --format rules as a harvest run. --quiet is accepted and leaves these fields unchanged.
TEST(CliOptionsTest, ListLeadsTakesItsSiteDayFormatAndOutput)
{
    struct Case {
        QStringList args;
        ListLeadsOptions expected;
    };
    // Builds the expected options field by field, so each table row reads as store, site, since,
    // output and format in that order.
    const auto options = [](QString store, QString site, QDate since, QString output, OutputFormat format) {
        ListLeadsOptions o;
        o.store = store;
        o.siteKey = site;
        o.since = since;
        o.output = output;
        o.format = format;
        return o;
    };
    const Case cases[] = {
        {{"--list-leads"}, options("", "", {}, "-", OutputFormat::Csv)},
        {{"--list-leads", "--site", "KiJiJi", "--store", "s.sqlite"},
         options("s.sqlite", "kijiji", {}, "-", OutputFormat::Csv)},
        // Any key: the store may hold a site whose definition is gone.
        {{"--list-leads", "--site", "gone-site"}, options("", "gone-site", {}, "-", OutputFormat::Csv)},
        {{"--list-leads", "--since", "2026-06-01"}, options("", "", QDate(2026, 6, 1), "-", OutputFormat::Csv)},
        {{"--list-leads", "--format", "jsonl"}, options("", "", {}, "-", OutputFormat::JsonLines)},
        {{"--list-leads", "--output", "a.JSONL"}, options("", "", {}, "a.JSONL", OutputFormat::JsonLines)},
        {{"--list-leads", "--output", "a.xlsx"}, options("", "", {}, "a.xlsx", OutputFormat::Xlsx)},
        {{"--list-leads", "--output", "a.xlsx", "--format", "csv"}, options("", "", {}, "a.xlsx", OutputFormat::Csv)},
        {{"--list-leads", "--quiet", "--format", "XLSX"}, options("", "", {}, "-", OutputFormat::Xlsx)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.action, CommandLine::ListLeads) << parsed.text.toStdString();
        EXPECT_EQ(parsed.listLeads.store, c.expected.store);
        EXPECT_EQ(parsed.listLeads.siteKey, c.expected.siteKey);
        EXPECT_EQ(parsed.listLeads.since, c.expected.since);
        EXPECT_EQ(parsed.listLeads.output, c.expected.output);
        EXPECT_EQ(parsed.listLeads.format, c.expected.format);
    }
}

// --help is answered although "--site nowhere" follows it, so the site is never checked. The help
// text must name the run options, the four built-in site keys and 130. 130 is the exit code the
// harvest test expects from a run stopped by SIGTERM.
TEST(CliOptionsTest, HelpAndVersionWinOverEverythingElse)
{
    const CommandLine help = Parse({QStringLiteral("--help"), QStringLiteral("--site"), QStringLiteral("nowhere")});
    ASSERT_EQ(help.action, CommandLine::ShowHelp);
    EXPECT_TRUE(help.text.startsWith(QStringLiteral("Usage: tessaly-harvest --site SITE --url LISTING_URL")));
    for (const char* option : {"--every-ad", "--resume", "--max-pages", "--page-timeout", "--proxy-user", "--quiet",
                               "--clean-up", "craigslist|backpage|kijiji|bakeca", "130"})
        EXPECT_TRUE(help.text.contains(QLatin1String(option))) << option;

    const CommandLine version = Parse({QStringLiteral("--version")});
    ASSERT_EQ(version.action, CommandLine::ShowVersion);
    // The exact text, trailing newline included, since the program prints it as it stands.
    EXPECT_EQ(version.text, QStringLiteral("tessaly-harvest 2.02\n"));
}

// ParseInterval only records the choice; option.On(today) turns it into a HarvestInterval, whose
// Start and End again take today. Worked numbers from 2 March 2026: "7" starts on 23 February,
// seven days back, so eight calendar days count, today included. "30" starts on 31 January. An
// explicit range stays as given even across the year's end. "today" is matched in any case.
TEST(CliIntervalTest, DatesFromToday)
{
    const QDate today(2026, 3, 2);
    const struct {
        const char* text;
        QDate start, end;
    } cases[] = {
        {"today", today, today},
        {"TODAY", today, today},
        {"7", QDate(2026, 2, 23), today},
        {"30", QDate(2026, 1, 31), today},
        {"2025-12-30:2026-01-02", QDate(2025, 12, 30), QDate(2026, 1, 2)},
    };
    // Each text is checked in its own right; a failed parse stops the test, since the interval
    // built from it would mean nothing.
    for (const auto& c : cases) {
        IntervalOption option;
        ASSERT_TRUE(ParseInterval(QString::fromLatin1(c.text), option)) << c.text;
        const HarvestInterval interval = option.On(today);
        EXPECT_EQ(interval.Start(today), c.start) << c.text;
        EXPECT_EQ(interval.End(today), c.end) << c.text;
    }
}

} // namespace
