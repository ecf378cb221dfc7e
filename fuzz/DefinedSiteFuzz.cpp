// A site defined as data on an arbitrary page in memory, with the Bazaar
// definition that comes with Tessaly: the details fields and the refusal
// test, and the listing walk with its next-page link. Nothing may fail on
// a page; the date reading may only throw ConversionError.
#include "core/sites/DefinedSite.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const tessaly::DefinedSite& Bazaar()
{
    static const tessaly::DefinedSite site = [] {
        tessaly::DefinitionLoad load =
            tessaly::LoadSiteDefinition(TESSALY_SHIPPED_SITES_DIR "/bazaar.json", tessaly::SiteRegistry::BuiltInKeys());
        if (!load.definition)
            std::abort();
        return tessaly::DefinedSite(std::move(*load.definition));
    }();
    return site;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const tessaly::DefinedSite& site = Bazaar();
    tessaly::LeadRecord record;
    record.DetailsUrl = "http://127.0.0.1:8780/bazaar/anzeige/x-58310001";
    site.ReadDetails(page, record);
    try {
        site.ReadPostDate(record.DatePosted, QDate(2026, 6, 17));
    } catch (const tessaly::ConversionError&) {
    }
    site.IsListingPageComplete(page);
    site.ListingLinks(page, "http://127.0.0.1:8780/bazaar/moebel/?page=2");
    site.FindNextPage(page, "http://127.0.0.1:8780/bazaar/moebel/");
    return 0;
}
