// One site's details-page parser on an arbitrary page in memory. Built once
// per site with TESSALY_FUZZ_SITE set to the site's index. The parsers never
// fail on a page; only the date parsers (not called here) throw.
#include "core/sites/SiteRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    tessaly::LeadRecord record;
    tessaly::SiteRegistry::At(TESSALY_FUZZ_SITE)->ParseDetailsPage(page, record);
    return 0;
}
