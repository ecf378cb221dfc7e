#include "core/sites/SiteRegistry.h"

#include "core/sites/BackpageSite.h"
#include "core/sites/BakecaSite.h"
#include "core/sites/CraigslistSite.h"
#include "core/sites/KijijiSite.h"

namespace tessaly {

namespace {

// One instance per adapter class, built on first use, so the list is ready
// for callers in other translation units' static initialisers (tests' case
// tables).
template <class Site>
const SiteAdapter* Instance()
{
    static const Site site;
    return &site;
}

} // namespace

std::span<const SiteAdapter* const> SiteRegistry::All()
{
    // The window's site list order: a new site goes at the end, so the
    // indexes of the others stay what they are.
    static const SiteAdapter* const sites[] = {
        Instance<CraigslistSite>(),
        Instance<BackpageSite>(),
        Instance<KijijiSite>(),
        Instance<BakecaSite>(),
    };
    return sites;
}

const SiteAdapter* SiteRegistry::At(int index)
{
    const auto sites = All();
    return index >= 0 && std::size_t(index) < sites.size() ? sites[std::size_t(index)] : nullptr;
}

const SiteAdapter* SiteRegistry::ByKey(std::string_view key)
{
    return At(IndexOf(key));
}

int SiteRegistry::IndexOf(std::string_view key)
{
    const auto sites = All();
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (key == sites[i]->Key())
            return int(i);
    return -1;
}

} // namespace tessaly
