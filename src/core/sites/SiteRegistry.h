#pragma once
// The sites Tessaly harvests, in the order of the window's site list: the
// index of an adapter here is the item index of that list (0 Craigslist,
// 1 Backpage, 2 Kijiji, 3 Bakeca). Everything that needs to know a site
// (the window, the harvest controller, the tools, the tests) asks here.

#include "core/sites/SiteAdapter.h"

#include <span>
#include <string_view>

namespace tessaly {

class SiteRegistry {
public:
    // Every adapter, in site-list order.
    static std::span<const SiteAdapter* const> All();
    static int Count() { return int(All().size()); }
    // nullptr for an index outside the list.
    static const SiteAdapter* At(int index);
    // nullptr for an unknown key.
    static const SiteAdapter* ByKey(std::string_view key);
    // -1 for an unknown key.
    static int IndexOf(std::string_view key);
};

} // namespace tessaly
