// One site's listing walk on arbitrary page text, as it comes and after the
// page-text rewriter (the form the walk really gets). Built once per site
// with TESSALY_FUZZ_SITE set to the site's index.
#include "core/sites/SiteRegistry.h"
#include "core/web/PageText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const auto links = tessaly::SiteRegistry::At(TESSALY_FUZZ_SITE)->ListingLinks(page);
    const auto rewrittenLinks =
        tessaly::SiteRegistry::At(TESSALY_FUZZ_SITE)->ListingLinks(tessaly::RewriteToClassicMarkup(page));
    // Every link is a piece of the page it was cut from.
    for (const std::string& link : links)
        if (link.size() > page.size())
            __builtin_trap();
    (void)rewrittenLinks;
    return 0;
}
