#include "core/sites/DetailsSteps.h"

#include "core/sites/BackpageSite.h"
#include "core/toolkit/ContactExtraction.h"

namespace tessaly {

std::string ExtractAdEmails(std::string_view text)
{
    // The address is Backpage's, yet every site's text is filtered with it:
    // ads are reposted from one site to another, so Backpage's abuse mailbox
    // turns up in other sites' ads too, and it is never the poster's contact.
    return ExtractEmails(text, BackpageSite::kAbuseEmailAddress);
}

void AppendPhones(std::string& phones, const std::string& extra)
{
    if (extra.empty() || phones.find(extra) != std::string::npos)
        return;
    phones = phones.empty() ? extra : phones + "," + extra;
}

void PrependPhones(std::string& phones, const std::string& extra)
{
    if (extra.empty() || phones.find(extra) != std::string::npos)
        return;
    phones = phones.empty() ? extra : extra + "," + phones;
}

} // namespace tessaly
