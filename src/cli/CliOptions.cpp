/*
 * Turns the harvest tool's argument list into one CommandLine result: ParseCommandLine registers
 * every option on a QCommandLineParser, parses, then checks the options in a fixed order and
 * returns as soon as the action is settled. Help and version come first, then --list-sites, the
 * --list-leads branch, the --unschedule branch, and finally the harvest options, which may end in
 * a schedule. Any refusal goes through Bad, which sets the BadUsage action and keeps the message
 * in text. ReadOutput is shared by the harvest and the lead listing. ParseInterval and
 * IntervalOption::On turn interval text into a HarvestInterval against a day the caller chooses.
 */
#include "cli/CliOptions.h"

#include "core/sites/SiteRegistry.h"
#include "core/update/ProductInfo.h"

#include "cli/Notifier.h"
#include "cli/Schedule.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace tessaly::cli {

namespace {

// Set as the parser's application description, so it appears near the top of the --help text.
const char kDescription[] = "Harvests the listing pages of one classified-ad site from the command line, with the\n"
                            "engine and the embedded browser of Tessaly. Every ad is written to the output as it\n"
                            "is harvested. Settings (proxy) come from settings.dat; options override them; the\n"
                            "proxy password comes from TESSALY_PROXY_PASSWORD or settings.dat.\n"
                            "Without a display the browser runs on Qt's offscreen platform.";

// Appended after the parser's help text when help is shown, so it follows the option list.
const char kEpilogue[] = "\nExit status: 0 the run completed (also after --max-pages), 1 an error ended it,\n"
                         "2 bad usage, 130 stopped by SIGINT or SIGTERM.\n"
                         "With --resume the ads already in the output file are neither fetched nor written again,\n"
                         "and a last line cut off by an earlier run is dropped; the new ads are appended.\n"
                         "A workbook (xlsx) cannot be appended to: its ads are kept until the run ends (also\n"
                         "when it is stopped) and written then; it takes no --resume, and goes to standard\n"
                         "output only when that is not a terminal.\n";

// The pattern fixes the shape (four, two and two digits), and the QDate check then refuses a day
// that has the right shape but does not exist, such as month 13. On a shape failure date is
// untouched; on an impossible day it is left holding an invalid QDate.
bool ParseIsoDate(const QString& text, QDate& date)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!iso.match(text).hasMatch())
        return false;
    date = QDate::fromString(text, Qt::ISODate);
    return date.isValid();
}

// "12" gives 12; "0", "-3", "" and text that is not a number, or that overflows an int, return
// false and leave value as it was, so the caller's default stands.
bool ParsePositive(const QString& text, int& value)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        return false;
    value = n;
    return true;
}

// The keys in the registry's order, taken at call time; ParseCommandLine joins them with '|' for
// the --site help and its error messages.
QStringList SiteKeys()
{
    QStringList keys;
    for (const SiteAdapter* site : SiteRegistry::All())
        keys << QString::fromLatin1(site->Key());
    return keys;
}

// --output and --format as a harvest and --list-leads take them: without
// --format, the output name's extension chooses (.jsonl, .xlsx, else csv).
// The usage error, or empty.
QString ReadOutput(const QCommandLineParser& parser, const QCommandLineOption& outputOption,
                   const QCommandLineOption& formatOption, QString& output, OutputFormat& format)
{
    // Without --output, output keeps the value the caller's struct already held, and the extension
    // rule below reads that value.
    if (parser.isSet(outputOption)) {
        output = parser.value(outputOption);
        if (output.isEmpty())
            return QStringLiteral("--output needs a file name, or - for standard output.");
    }
    // An explicit --format wins over the extension: "--output a.xlsx --format csv" gives csv.
    // Without --format, "Leads.JSONL" gives jsonl because the extension test ignores case.
    const QString f = parser.isSet(formatOption) ? parser.value(formatOption).toLower()
                      : output.endsWith(QLatin1String(".jsonl"), Qt::CaseInsensitive) ? QStringLiteral("jsonl")
                      : output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)  ? QStringLiteral("xlsx")
                                                                                      : QStringLiteral("csv");
    // On an unknown format, format is left unchanged and the message quotes the value as typed,
    // not the lower-cased one.
    if (f == QLatin1String("csv"))
        format = OutputFormat::Csv;
    else if (f == QLatin1String("jsonl"))
        format = OutputFormat::JsonLines;
    else if (f == QLatin1String("xlsx"))
        format = OutputFormat::Xlsx;
    else
        return QStringLiteral("Unknown --format '%1' (csv|jsonl|xlsx).").arg(parser.value(formatOption));
    return {};
}

// Only action and text are set; every other field keeps its default.
CommandLine Bad(const QString& message)
{
    CommandLine result;
    result.action = CommandLine::BadUsage;
    result.text = message;
    return result;
}

} // namespace

// Input is trimmed and lower-cased first, so " Today " counts. "07" is neither "7" nor a from:to
// pair and is refused. A range needs exactly one colon and two real dates; equal dates are
// allowed, a start after the end is refused. On any refusal option is left unchanged.
bool ParseInterval(const QString& text, IntervalOption& option)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("today")) {
        option = {IntervalChoice::Today, {}, {}};
        return true;
    }
    if (t == QLatin1String("7")) {
        option = {IntervalChoice::Last7Days, {}, {}};
        return true;
    }
    if (t == QLatin1String("30")) {
        option = {IntervalChoice::Last30Days, {}, {}};
        return true;
    }
    const QStringList parts = t.split(QLatin1Char(':'));
    QDate start, end;
    if (parts.size() != 2 || !ParseIsoDate(parts[0], start) || !ParseIsoDate(parts[1], end) || start > end)
        return false;
    option = {IntervalChoice::Between, start, end};
    return true;
}

// A Between interval uses its stored dates as they are; every other choice is worked out against
// the day passed in, so the caller decides what today is.
HarvestInterval IntervalOption::On(const QDate& today) const
{
    if (choice == IntervalChoice::Between)
        return HarvestInterval(start, end);
    return HarvestInterval::For(choice, today);
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    // A single dash followed by a word is read as a long option, so "-site x" means the same as
    // "--site x".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Built once here and reused in the help text and in both site errors.
    const QString sites = SiteKeys().join(QLatin1Char('|'));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("The site: %1.").arg(sites),
                                  QStringLiteral("site"));
    const QCommandLineOption siteFile(QStringLiteral("site-file"),
                                      QStringLiteral("Harvest the site this site definition file describes "
                                                     "(instead of --site)."),
                                      QStringLiteral("file.json"));
    const QCommandLineOption listSites(
        QStringLiteral("list-sites"),
        QStringLiteral("List the sites (key, name, home page, where it is defined) and exit."));
    const QCommandLineOption url(QStringLiteral("url"), QStringLiteral("The first listing page to harvest."),
                                 QStringLiteral("listing-url"));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("Ads posted today (default), in the last 7 or 30 days, or between two dates "
                       "(YYYY-MM-DD:YYYY-MM-DD). The run ends at the first older ad."),
        QStringLiteral("today|7|30|from:to"));
    const QCommandLineOption everyAd(
        QStringLiteral("every-ad"),
        QStringLiteral("Automatic-export mode: every ad of every page, no date window, no duplicate check."));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("The output file; - (default) is standard output."),
                                    QStringLiteral("file.csv|file.jsonl|file.xlsx|-"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("csv (as Export Results writes), jsonl (one JSON object per ad) or xlsx (an Excel "
                       "workbook, written when the run ends); by default jsonl for a .jsonl file, xlsx for "
                       "a .xlsx file, else csv."),
        QStringLiteral("csv|jsonl|xlsx"));
    const QCommandLineOption resume(QStringLiteral("resume"),
                                    QStringLiteral("Append to the output file, leaving out the ads already in it."));
    const QCommandLineOption maxPages(QStringLiteral("max-pages"), QStringLiteral("End the run after N listing pages."),
                                      QStringLiteral("N"));
    const QCommandLineOption pageTimeout(
        QStringLiteral("page-timeout"),
        QStringLiteral("Give up when a listing page is not complete after this many seconds (default 60)."),
        QStringLiteral("seconds"));
    const QCommandLineOption proxy(QStringLiteral("proxy"), QStringLiteral("Use this HTTP proxy."),
                                   QStringLiteral("host:port"));
    const QCommandLineOption proxyUser(QStringLiteral("proxy-user"),
                                       QStringLiteral("User name for the proxy (password: TESSALY_PROXY_PASSWORD)."),
                                       QStringLiteral("user"));
    const QCommandLineOption cleanUp(
        QStringLiteral("clean-up"),
        QStringLiteral("Lead clean-up: on, checked contacts (phones in E.164) and headlines as a person reads "
                       "them; off, the fields as the first releases extracted them. By default as in the "
                       "settings (on)."),
        QStringLiteral("on|off"));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("The lead store every ad and run is recorded in (default: "
                                                  "leads.sqlite in the data folder, ~/.local/share/Tessaly)."),
                                   QStringLiteral("file.sqlite"));
    const QCommandLineOption newOnly(QStringLiteral("new-only"),
                                     QStringLiteral("Only new leads: ads the lead store holds from an earlier run "
                                                    "are neither fetched nor written."));
    const QCommandLineOption listLeads(QStringLiteral("list-leads"),
                                       QStringLiteral("Write the leads of the lead store (with --site, --since, "
                                                      "--format, --output) and exit; no browser is started."));
    const QCommandLineOption since(QStringLiteral("since"),
                                   QStringLiteral("With --list-leads: only leads seen on this day or later."),
                                   QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print only errors."));
    const QCommandLineOption notify(QStringLiteral("notify"),
                                    QStringLiteral("After a run with new leads, show a desktop notification "
                                                   "(the freedesktop notification service on the session bus)."));
    const QCommandLineOption notifyUrl(QStringLiteral("notify-url"),
                                       QStringLiteral("After a run with new leads, POST a JSON summary of them to "
                                                      "this http or https address."),
                                       QStringLiteral("url"));
    const QCommandLineOption schedule(
        QStringLiteral("schedule"),
        QStringLiteral("Do not harvest now: write a systemd user timer and service tessaly-NAME that run this "
                       "harvest with --new-only and the lead store, and enable it (NAME: letters, digits, - and _)."),
        QStringLiteral("NAME"));
    const QCommandLineOption every(
        QStringLiteral("every"),
        QStringLiteral("With --schedule: when the harvest runs, hourly, daily or a systemd OnCalendar expression "
                       "(\"Mon..Fri 07:30\")."),
        QStringLiteral("hourly|daily|calendar"));
    const QCommandLineOption printSchedule(
        QStringLiteral("print-schedule"),
        QStringLiteral("With --schedule: print the two units instead of installing them."));
    const QCommandLineOption unschedule(
        QStringLiteral("unschedule"),
        QStringLiteral("Disable and remove the timer and service of the schedule NAME, and exit."),
        QStringLiteral("NAME"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    // The options go in three batches, and all of them must be registered before parse below, or
    // the parser reports the missing ones as unknown.
    parser.addOptions({site, siteFile, listSites, url, interval, everyAd, output, format, resume, maxPages, pageTimeout,
                       proxy, proxyUser, cleanUp, quiet, help, version});

    parser.addOptions({notify, notifyUrl, schedule, every, printSchedule, unschedule});

    parser.addOptions({store, newOnly, listLeads, since});

    // An unknown option or a missing value ends here with the parser's own error text.
    if (!parser.parse(arguments))
        return Bad(parser.errorText());

    CommandLine result;
    // Help is checked before any other rule, so a command line with conflicting options still
    // shows help.
    if (parser.isSet(help)) {
        result.action = CommandLine::ShowHelp;
        // The parser names the program after the application object, which
        // does not exist yet.
        QString text = parser.helpText();
        // Replaces everything before the first newline, the parser's usage line, with the tool's
        // own usage forms.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: tessaly-harvest --site SITE --url LISTING_URL [options]\n"
                                    "       tessaly-harvest --site-file FILE.json --url LISTING_URL [options]\n"
                                    "       tessaly-harvest --list-sites\n"
                                    "       tessaly-harvest --schedule NAME --every WHEN --site SITE --url LISTING_URL "
                                    "[options]\n"
                                    "       tessaly-harvest --unschedule NAME"));
        result.text = text + QString::fromLatin1(kEpilogue);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::ShowVersion;
        result.text = QStringLiteral("tessaly-harvest %1\n").arg(QString::fromUtf8(ProductVersion));
        return result;
    }
    // Checked after help and version, so a stray argument after --help still gets the help text.
    if (!parser.positionalArguments().isEmpty())
        return Bad(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // Returns before any other check, so other options given with --list-sites are ignored rather
    // than refused.
    if (parser.isSet(listSites)) {
        result.action = CommandLine::ListSites;
        return result;
    }
    // Both the lead listing and the harvest read --store, so its repeat check comes before they
    // branch; --since is checked here too, before it is refused outside the listing.
    for (const QCommandLineOption* option : {&store, &since}) {
        if (parser.values(*option).size() > 1)
            return Bad(QStringLiteral("--%1 is given more than once.").arg(option->names().first()));
    }
    // An absent --store gives an empty value, which the listing and harvest keep as is; only an
    // explicit empty name is refused.
    if (parser.isSet(store) && parser.value(store).isEmpty())
        return Bad(QStringLiteral("--store needs a file name."));
    if (parser.isSet(listLeads)) {
        // The stored leads: no harvest, so none of its options.
        const QStringList allowed = {QStringLiteral("list-leads"), QStringLiteral("site"),   QStringLiteral("since"),
                                     QStringLiteral("format"),     QStringLiteral("output"), QStringLiteral("store"),
                                     QStringLiteral("quiet")};
        // optionNames gives the names as they were recognised, so any option outside the allowed
        // list, including a harvest option, is refused by name.
        for (const QString& name : parser.optionNames())
            if (!allowed.contains(name))
                return Bad(QStringLiteral("--%1 has no meaning with --list-leads.").arg(name));
        for (const QCommandLineOption* option : {&site, &format, &output}) {
            if (parser.values(*option).size() > 1)
                return Bad(QStringLiteral("--%1 is given more than once.").arg(option->names().first()));
        }
        ListLeadsOptions& l = result.listLeads;
        l.store = parser.value(store);
        // Any key: the store may hold leads of a site defined in a file
        // that is gone.
        l.siteKey = parser.value(site).trimmed().toLower();
        if (parser.isSet(since) && !ParseIsoDate(parser.value(since).trimmed(), l.since))
            return Bad(QStringLiteral("Bad --since '%1': a date, YYYY-MM-DD.").arg(parser.value(since)));
        if (const QString bad = ReadOutput(parser, output, format, l.output, l.format); !bad.isEmpty())
            return Bad(bad);
        result.action = CommandLine::ListLeads;
        return result;
    }
    // The listing has already returned above, so any --since still present here was given without
    // --list-leads.
    if (parser.isSet(since))
        return Bad(QStringLiteral("--since goes with --list-leads."));
    for (const QCommandLineOption* option : {&notifyUrl, &schedule, &every, &unschedule}) {
        if (parser.values(*option).size() > 1)
            return Bad(QStringLiteral("--%1 is given more than once.").arg(option->names().first()));
    }
    if (parser.isSet(unschedule)) {
        // optionNames holds one entry for each option given, so even --quiet alongside
        // --unschedule is refused.
        if (parser.optionNames().size() != 1)
            return Bad(QStringLiteral("--unschedule takes no other option."));
        result.schedule.name = parser.value(unschedule);
        if (!IsScheduleName(result.schedule.name))
            return Bad(
                QStringLiteral("Bad schedule name '%1': letters, digits, - and _ only.").arg(result.schedule.name));
        result.action = CommandLine::Unschedule;
        return result;
    }

    // An option given twice is a slip in a script; refuse rather than guess.
    for (const QCommandLineOption* option :
         {&site, &siteFile, &url, &interval, &output, &format, &maxPages, &pageTimeout, &proxy, &proxyUser, &cleanUp}) {
        if (parser.values(*option).size() > 1)
            return Bad(QStringLiteral("--%1 is given more than once.").arg(option->names().first()));
    }

    HarvestOptions& o = result.options;
    // The two are mutually exclusive; the site file's existence is not checked here.
    if (parser.isSet(site) && parser.isSet(siteFile))
        return Bad(QStringLiteral("--site and --site-file both name the site: give one."));
    if (parser.isSet(siteFile)) {
        o.siteFile = parser.value(siteFile);
        if (o.siteFile.isEmpty())
            return Bad(QStringLiteral("--site-file needs a site definition file."));
    } else {
        if (!parser.isSet(site))
            return Bad(QStringLiteral("--site is missing (%1).").arg(sites));
        // Lower-cased so the lookup ignores the case of the typed key; the error quotes the value
        // as typed.
        o.siteKey = parser.value(site).toLower();
        if (!SiteRegistry::ByKey(o.siteKey.toStdString()))
            return Bad(QStringLiteral("Unknown site '%1' (%2).").arg(parser.value(site), sites));
    }

    o.url = parser.value(url).trimmed();
    if (o.url.isEmpty())
        return Bad(QStringLiteral("--url is missing: the first listing page to harvest."));
    // The browser would show its error page for anything else, and the run
    // would only end at the page time-out.
    const QUrl address(o.url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return Bad(QStringLiteral("Bad --url '%1': an http:// or https:// address.").arg(o.url));

    // With neither --every-ad nor --interval, o.interval keeps its default from the struct.
    o.everyAd = parser.isSet(everyAd);
    if (parser.isSet(interval)) {
        if (o.everyAd)
            return Bad(QStringLiteral("--interval has no meaning with --every-ad, which takes every ad."));
        if (!ParseInterval(parser.value(interval), o.interval))
            return Bad(QStringLiteral("Bad --interval '%1': today, 7, 30 or YYYY-MM-DD:YYYY-MM-DD.")
                           .arg(parser.value(interval)));
    }

    // Fills o.output and o.format; at this point any --output and --format are known to be single.
    if (const QString bad = ReadOutput(parser, output, format, o.output, o.format); !bad.isEmpty())
        return Bad(bad);

    o.resume = parser.isSet(resume);
    // "-" is standard output, which has nothing to read back, so --resume needs a named file.
    if (o.resume && o.output == QLatin1String("-"))
        return Bad(QStringLiteral("--resume needs an output file (--output FILE)."));
    if (o.resume && o.format == OutputFormat::Xlsx)
        return Bad(QStringLiteral("--resume cannot continue a workbook (xlsx), which is written whole at the end "
                                  "of a run: resume a csv or jsonl output instead."));

    // When absent, maxPages and pageTimeoutSeconds keep their defaults; when given, only whole
    // numbers of at least 1 pass.
    if (parser.isSet(maxPages) && !ParsePositive(parser.value(maxPages), o.maxPages))
        return Bad(QStringLiteral("--max-pages needs a whole number of at least 1."));
    if (parser.isSet(pageTimeout) && !ParsePositive(parser.value(pageTimeout), o.pageTimeoutSeconds))
        return Bad(QStringLiteral("--page-timeout needs a whole number of seconds, at least 1."));

    if (parser.isSet(proxy)) {
        const QString value = parser.value(proxy).trimmed();
        // The last colon splits host from port, so "[::1]:8080" gives host "::1" once the brackets
        // are removed, and port 8080. A leading colon, as in ":8080", leaves the host empty and is
        // refused.
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        QString host = colon > 0 ? value.left(colon) : QString();
        const QString port = colon > 0 ? value.mid(colon + 1) : QString();
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        bool portOk = false;
        const int portNumber = port.toInt(&portOk);
        if (host.isEmpty() || !portOk || portNumber < 1 || portNumber > 65535)
            return Bad(QStringLiteral("Bad --proxy '%1': HOST:PORT with a port from 1 to 65535.").arg(value));
        o.hasProxy = true;
        o.proxyHost = host;
        // Stored as the parsed number rewritten, so a port typed as "08080" is kept as "8080".
        o.proxyPort = QString::number(portNumber);
    }
    // The user name is taken as given, even if empty; the password is not read here.
    if (parser.isSet(proxyUser)) {
        o.hasProxyUser = true;
        o.proxyUser = parser.value(proxyUser);
    }
    if (parser.isSet(cleanUp)) {
        // Compared after lower-casing, so "ON" counts; without the option, o.cleanUp keeps its
        // default.
        const QString value = parser.value(cleanUp).toLower();
        if (value == QLatin1String("on"))
            o.cleanUp = true;
        else if (value == QLatin1String("off"))
            o.cleanUp = false;
        else
            return Bad(QStringLiteral("Bad --clean-up '%1': on or off.").arg(parser.value(cleanUp)));
    }
    o.quiet = parser.isSet(quiet);
    o.store = parser.value(store);
    o.newOnly = parser.isSet(newOnly);

    o.notify = parser.isSet(notify);
    if (parser.isSet(notifyUrl)) {
        QString error;
        // Trimmed, then judged by IsWebhookUrl, whose error text becomes the usage message as it
        // is.
        o.notifyUrl = parser.value(notifyUrl).trimmed();
        if (!IsWebhookUrl(o.notifyUrl, &error))
            return Bad(error);
    }

    // Set before the schedule check, so the plain return below hands back a run of the harvest.
    result.action = CommandLine::Run;
    if (!parser.isSet(schedule)) {
        // --every and --print-schedule only make sense with --schedule; when both are given alone,
        // --every is the one named.
        if (parser.isSet(every) || parser.isSet(printSchedule))
            return Bad(QStringLiteral("--%1 goes with --schedule NAME.")
                           .arg(parser.isSet(every) ? QStringLiteral("every") : QStringLiteral("print-schedule")));
        return result;
    }
    result.schedule.name = parser.value(schedule);
    // Checked with the same rule as --unschedule, so a timer written here can later be removed by
    // that name.
    if (!IsScheduleName(result.schedule.name))
        return Bad(QStringLiteral("Bad schedule name '%1': letters, digits, - and _ only.").arg(result.schedule.name));
    // --print-schedule is optional, --every is not.
    if (!parser.isSet(every))
        return Bad(QStringLiteral("--schedule needs --every hourly|daily|\"OnCalendar expression\"."));
    result.schedule.every = parser.value(every);
    result.schedule.printOnly = parser.isSet(printSchedule);
    // The harvest's options, each occurrence in the order given; a file
    // named relative to here means the same file when systemd starts the run.
    const QStringList scheduleOnly = {schedule.names().first(), every.names().first(), printSchedule.names().first()};
    const QStringList fileOptions = {QStringLiteral("output"), QStringLiteral("site-file"), QStringLiteral("store")};
    // optionNames lists one entry for each occurrence, so taken counts how many of a name have
    // been passed and picks the matching value: "--output a.csv --quiet" gives "--output", the
    // absolute path of a.csv, "--quiet".
    QHash<QString, int> taken;
    for (const QString& name : parser.optionNames()) {
        if (scheduleOnly.contains(name))
            continue;
        const QStringList values = parser.values(name);
        result.harvestArguments << QStringLiteral("--") + name;
        // A flag option such as --quiet has no values, so only its name is passed on.
        if (values.isEmpty())
            continue;
        QString value = values.value(taken[name]++);
        // "-" means standard output and is passed on unchanged; any other file name is made
        // absolute against the current folder.
        if (fileOptions.contains(name) && value != QLatin1String("-"))
            value = QFileInfo(value).absoluteFilePath();
        result.harvestArguments << value;
    }
    result.action = CommandLine::Schedule;
    return result;
}

} // namespace tessaly::cli
