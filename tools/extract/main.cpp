// tessaly-extract <site> <file|-> [--listing] [--rewrite] [--address URL] [--clean-up on|off]
// tessaly-extract --site-file DEF.json <file|-> [--listing] [--address URL] [--clean-up on|off]
// tessaly-extract --site-file DEF.json --check DIR [--today YYYY-MM-DD]
//
// Runs one site adapter's parser on a saved page, for maintainers checking
// the adapters (and users checking their site definitions) against pages of
// a site:
//   details page (default): prints the record the details parser makes, as
//     one line in the export line format (Details URL empty);
//   --clean-up on|off: the details parse with the lead clean-up (on, the
//     default, as the window's) or as the first releases read the page;
//   --listing: the page is a listing page as the harvest reads it from the
//     browser; prints the details URLs the listing parser would fetch, one
//     per line;
//   --rewrite: with --listing, the page is ordinary markup (as a server sends
//     it); it is first rewritten into the browser's old serialisation;
//   --address: where the listing page was shown (relative links of a
//     defined site's listing resolve against it); by default the page's own
//     "<!-- address: URL -->" first line, if it has one;
//   --check DIR: runs a site definition over every saved page in DIR and
//     prints per field on how many pages it found a value, and where a page
//     differs from the expected file beside it; status 1 when a field the
//     definition names is empty on a details page or a page differs.
#include "core/results/ExportLine.h"
#include "core/sites/DefinitionCheck.h"
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteRegistry.h"
#include "core/web/PageText.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// "craigslist | backpage | kijiji | bakeca"
std::string SiteKeys()
{
    std::string keys;
    for (const tessaly::SiteAdapter* site : tessaly::SiteRegistry::All())
        keys += (keys.empty() ? "" : " | ") + std::string(site->Key());
    return keys;
}

int Usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "tessaly-extract: %s\n", message);
    std::fprintf(stderr,
                 "usage: tessaly-extract <site> <file|-> [--listing] [--rewrite] [--address URL]\n"
                 "                       [--clean-up on|off]\n"
                 "       tessaly-extract --site-file DEF.json <file|-> [--listing] [--address URL]\n"
                 "                       [--clean-up on|off]\n"
                 "       tessaly-extract --site-file DEF.json --check DIR [--today YYYY-MM-DD]\n"
                 "  site         %s\n"
                 "  --site-file  a site definition file (instead of a site)\n"
                 "  file         a saved page; - reads standard input\n"
                 "  --listing    the page is a listing page: print its details URLs, one per line\n"
                 "  --rewrite    with --listing: rewrite ordinary markup into the browser's form first\n"
                 "  --address    where the listing page was shown (default: its '<!-- address: URL -->'\n"
                 "               first line)\n"
                 "  --check      run the definition over the saved pages in DIR (and its subfolders):\n"
                 "               per field, on how many pages it found a value, and the differences\n"
                 "               from each page's <page>.expected.json; status 1 on a problem\n"
                 "  --today      the day relative dates are read on (default: today)\n"
                 "  --clean-up   on (default): contacts checked (phones in E.164) and headlines as a\n"
                 "               person reads them; off: the fields as the first releases read them\n"
                 "Without --listing the page is a details page and its record is printed as one\n"
                 "export line.\n",
                 SiteKeys().c_str());
    return 2;
}

bool ReadAll(const std::string& source, std::string& text)
{
    if (source == "-") {
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        text = buffer.str();
        return !std::cin.bad();
    }
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string site;
    std::string siteFile;
    std::string source;
    std::string address;
    std::string checkFolder;
    std::string todayText;
    std::string cleanUpText;
    bool listing = false;
    bool rewrite = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value.
        std::string* value = arg == "--site-file"  ? &siteFile
                             : arg == "--address"  ? &address
                             : arg == "--check"    ? &checkFolder
                             : arg == "--today"    ? &todayText
                             : arg == "--clean-up" ? &cleanUpText
                                                   : nullptr;
        if (value) {
            if (i + 1 >= argc)
                return Usage((arg + " needs a value").c_str());
            *value = argv[++i];
        } else if (arg == "--listing") {
            listing = true;
        } else if (arg == "--rewrite") {
            rewrite = true;
        } else if (arg == "-h" || arg == "--help") {
            return Usage(nullptr);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return Usage(("unknown option " + arg).c_str());
        } else if (site.empty() && siteFile.empty()) {
            site = arg;
        } else if (source.empty()) {
            source = arg;
        } else {
            return Usage("too many arguments");
        }
    }
    if (!siteFile.empty() && !site.empty() && source.empty()) {
        // "--site-file DEF page.html": the first positional is the page.
        source = site;
        site.clear();
    }

    tessaly::LeadCleanUp cleanUp = tessaly::LeadCleanUp::On;
    if (cleanUpText == "off")
        cleanUp = tessaly::LeadCleanUp::Off;
    else if (!cleanUpText.empty() && cleanUpText != "on")
        return Usage("--clean-up is on or off");

    const tessaly::SiteAdapter* adapter = nullptr;
    if (!siteFile.empty()) {
        tessaly::DefinitionProblem problem;
        adapter = tessaly::SiteRegistry::AddDefinitionFile(siteFile, &problem);
        if (!adapter) {
            std::fprintf(stderr, "tessaly-extract: %s\n", problem.Message().c_str());
            return 2;
        }
    } else {
        if (site.empty())
            return Usage("a site (or --site-file) is needed");
        const std::vector<tessaly::DefinitionProblem> problems =
            tessaly::SiteRegistry::LoadDefinitions(tessaly::SiteRegistry::DefinitionFolders());
        adapter = tessaly::SiteRegistry::ByKey(site);
        if (!adapter) {
            for (const tessaly::DefinitionProblem& problem : problems)
                std::fprintf(stderr, "tessaly-extract: %s\n", problem.Message().c_str());
            return Usage(("unknown site " + site).c_str());
        }
    }
    const auto* defined = dynamic_cast<const tessaly::DefinedSite*>(adapter);

    if (!checkFolder.empty()) {
        if (!defined)
            return Usage("--check runs a site definition: give it with --site-file");
        if (!source.empty() || listing || rewrite || !address.empty())
            return Usage("--check takes a folder and no page");
        if (!cleanUpText.empty())
            return Usage("--clean-up goes with a details page");
        QDate today = QDate::currentDate();
        if (!todayText.empty()) {
            today = QDate::fromString(QString::fromStdString(todayText), Qt::ISODate);
            if (!today.isValid())
                return Usage("--today needs a date YYYY-MM-DD");
        }
        const tessaly::DefinitionCheckResult result = tessaly::CheckDefinition(*defined, checkFolder, today);
        for (const std::string& line : result.lines)
            std::printf("%s\n", line.c_str());
        return result.problems == 0 ? 0 : 1;
    }
    if (!todayText.empty())
        return Usage("--today goes with --check");
    if (source.empty())
        return Usage("a file is needed");
    if (rewrite && !listing)
        return Usage("--rewrite goes with --listing");
    if (rewrite && defined)
        return Usage("a defined site reads listing pages as they are: --rewrite is for the built-in sites");
    if (!cleanUpText.empty() && listing)
        return Usage("--clean-up goes with a details page");

    std::string page;
    if (!ReadAll(source, page)) {
        std::fprintf(stderr, "tessaly-extract: cannot read %s\n", source.c_str());
        return 1;
    }

    if (listing) {
        if (rewrite)
            page = tessaly::RewriteToClassicMarkup(page);
        std::string shownAt = tessaly::TakeAddressLine(page);
        if (!address.empty())
            shownAt = address;
        for (const std::string& link : adapter->ListingLinks(page, shownAt))
            std::printf("%s\n", link.c_str());
        return 0;
    }
    tessaly::LeadRecord record;
    tessaly::ParseDetailsPage(*adapter, page, record, cleanUp);
    // Written by length: "%s" would end the line at the first NUL.
    const std::string line = tessaly::ExportLine(record.Fields()) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
