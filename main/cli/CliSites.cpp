/*
 * Maps the command-line site keys to site indices, and each site to its posting-date parser, from
 * the single kSites table. Every lookup scans that table linearly, and keys match in any letter
 * case. PostedDate returns an invalid QDate for an unknown index, a blank Craigslist date text, or
 * a ConversionError from the parser, so no error escapes to the caller.
 */
#include "CliSites.h"

#include "HarvestSession.h"
#include "MarkupHelpers.h"
#include "PostDates.h"

#include <array>

namespace tessaly::cli {

namespace {

struct CliSite {
    const char* key;
    int index;
    QDate (*parseDate)(std::string_view, QDate);
};

// The table's order is the order SiteKeys returns.
constexpr std::array<CliSite, 4> kSites = {{
    {"craigslist", SiteCraigslist, &ParseIsoPostDate},
    {"backpage", SiteBackpage, &ParseEnglishPostDate},
    {"kijiji", SiteKijiji, &ParseItalianPostDate},
    {"bakeca", SiteBakeca, &ParseSlashPostDate},
}};

const CliSite* SiteAt(int siteIndex)
{
    for (const CliSite& site : kSites)
        if (site.index == siteIndex)
            return &site;
    return nullptr;
}

} // namespace

int SiteIndexForKey(const QString& key)
{
    for (const CliSite& site : kSites)
        if (key.compare(QLatin1String(site.key), Qt::CaseInsensitive) == 0)
            return site.index;
    // No match, e.g. "ebay" or an empty key, gives -1.
    return -1;
}

QString SiteKeyOf(int siteIndex)
{
    const CliSite* site = SiteAt(siteIndex);
    return site ? QString::fromLatin1(site->key) : QString();
}

QStringList SiteKeys()
{
    QStringList keys;
    for (const CliSite& site : kSites)
        keys << QString::fromLatin1(site.key);
    return keys;
}

QDate PostedDate(int siteIndex, const std::string& datePosted, QDate today)
{
    const CliSite* site = SiteAt(siteIndex);
    if (!site)
        return QDate();
    // Intake leaves a Craigslist ad without a date text undated.
    if (siteIndex == SiteCraigslist && Trim(datePosted).empty())
        return QDate();
    try {
        return site->parseDate(datePosted, today);
    } catch (const ConversionError&) {
        return QDate();
    }
}

} // namespace tessaly::cli
