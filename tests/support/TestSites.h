#pragma once
// The registry's sites by key, for tests that name the site they work on.
// A key the registry does not know is a mistake in the test: it throws
// rather than hand out a null adapter.

#include "core/sites/SiteRegistry.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessaly::testing {

inline int SiteIndexOf(std::string_view key)
{
    const int index = SiteRegistry::IndexOf(key);
    if (index < 0)
        throw std::invalid_argument("no site '" + std::string(key) + "' in the registry");
    return index;
}

inline const SiteAdapter& SiteByKey(std::string_view key)
{
    return *SiteRegistry::At(SiteIndexOf(key));
}

} // namespace tessaly::testing
