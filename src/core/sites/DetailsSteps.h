#pragma once
// Steps the sites' details parsers share.

#include "core/contacts/Contacts.h"
#include "core/intake/LeadRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class SiteAdapter;

// ---- lead clean-up -----------------------------------------------------------

// Whether a details parse cleans the lead up: On, the contacts step
// (FindContacts) gives the e-mail addresses and phone numbers, headline and
// description read as a person reads them, the headline rules of the site
// mended; Off, the fields exactly as the harvest's first releases read them.
enum class LeadCleanUp { On, Off };

// A details parser that parses either way. The built-in adapters implement
// it beside SiteAdapter; their ParseDetailsPage parses with clean-up.
class CleanUpParser {
public:
    virtual ~CleanUpParser() = default;
    virtual void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const = 0;
};

// The details parse of site with or without clean-up (a site that does not
// implement CleanUpParser always cleans up, as its ParseDetailsPage does).
void ParseDetailsPage(const SiteAdapter& site, const std::string& page, LeadRecord& record, LeadCleanUp cleanUp);

// ---- contacts ------------------------------------------------------------------

// The contact rules of a site with these mail domains of its own (their
// role mailboxes are left out) and Backpage's abuse mailbox: ads are
// reposted from one site to another, so that mailbox turns up in other
// sites' ads too, and it is never the poster's contact.
ContactRules SiteContactRules(std::vector<std::string> ownDomains);

// ---- markup ---------------------------------------------------------------------

// The markup inside the first element, from `from` on, whose start tag
// begins with startTag (ASCII case-insensitive: "<h2", "<div
// id=\"userbody\""), through the end tag that closes it: nested elements
// of the same name are counted, so a title with a <span> in a <span> is
// read whole. Empty when there is no such element; the rest of the page
// when it is never closed.
std::string ElementContent(std::string_view page, std::string_view startTag, std::size_t from = 0);

// The href values of the links in markup, in order, as written (references
// such as "&amp;" decoded).
std::vector<std::string> LinkTargets(std::string_view markup);

// ---- the extraction without clean-up --------------------------------------------

// The e-mail addresses of an ad's text (ExtractEmails), without the abuse
// mailbox every site's text is filtered with.
std::string ExtractAdEmails(std::string_view text);

// Appends extra to phones (behind) unless it is empty or already a part of it.
void AppendPhones(std::string& phones, const std::string& extra);
// Puts extra in front of phones unless it is empty or already a part of it.
void PrependPhones(std::string& phones, const std::string& extra);

} // namespace tessaly
