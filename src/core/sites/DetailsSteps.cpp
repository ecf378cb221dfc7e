/*
 * Shared helpers for reading details pages. A dispatcher honours the clean-up choice only for
 * sites that implement CleanUpParser, and a builder gives the contact rules every site starts
 * from. Raw-markup scanners find an element's content and the hrefs of its links without a full
 * parse. Both scanners rely on NextTagOf, which matches tag names case-insensitively and only as
 * whole names. The remaining helpers filter extracted emails and merge phone lists held as
 * comma-separated strings.
 */
#include "core/sites/DetailsSteps.h"

#include "core/sites/BackpageSite.h"
#include "core/sites/SiteAdapter.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextScan.h"

namespace tessaly {

void ParseDetailsPage(const SiteAdapter& site, const std::string& page, LeadRecord& record, LeadCleanUp cleanUp)
{
    // A site that is no CleanUpParser has only one parse, so cleanUp is ignored for it.
    if (const auto* parser = dynamic_cast<const CleanUpParser*>(&site))
        parser->ParseDetails(page, record, cleanUp);
    else
        site.ParseDetailsPage(page, record);
}

ContactRules SiteContactRules(std::vector<std::string> ownDomains)
{
    ContactRules rules;
    // Every site's rules exclude the Backpage abuse address, as ExtractAdEmails does.
    rules.ownAddresses = {BackpageSite::kAbuseEmailAddress};
    rules.ownDomains = std::move(ownDomains);
    return rules;
}

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The next tag of `name` (start or end) at or after `from`: its position,
// npos when there is none.
std::size_t NextTagOf(std::string_view page, std::string_view name, std::size_t from, bool& closing)
{
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name);
    while (from < page.size()) {
        const std::size_t lt = page.find('<', from);
        if (lt == std::string_view::npos)
            return std::string_view::npos;
        const std::string_view rest = page.substr(lt);
        for (const std::string& tag : {close, open}) {
            if (detail::FindAsciiNoCase(rest.substr(0, tag.size()), tag) == 0 &&
                (rest.size() == tag.size() || !IsNameChar(rest[tag.size()]))) {
                closing = tag == close;
                return lt;
            }
        }
        from = lt + 1;
    }
    return std::string_view::npos;
}

} // namespace

std::string ElementContent(std::string_view page, std::string_view startTag, std::size_t from)
{
    if (startTag.size() < 2 || from > page.size())
        return {};
    std::size_t start = from;
    std::size_t found = std::string_view::npos;
    // "<h2" must not take "<h20" or "<h2x": after it comes the end of the
    // name.
    while (start < page.size()) {
        const std::size_t p = detail::FindAsciiNoCase(page.substr(start), startTag);
        if (p == std::string_view::npos)
            return {};
        const std::size_t end = start + p + startTag.size();
        // A startTag ending in a name character must be followed by a non-name character. One
        // ending otherwise, such as "<div class=", is taken at its first match.
        if (end >= page.size() || !IsNameChar(page[end]) || !IsNameChar(startTag.back())) {
            found = start + p;
            break;
        }
        start = start + p + 1;
    }
    if (found == std::string_view::npos)
        return {};
    // The element name is read from the page after '<', so a startTag that includes attributes
    // still tracks the right tag.
    std::size_t nameEnd = found + 1;
    while (nameEnd < page.size() && IsNameChar(page[nameEnd]))
        ++nameEnd;
    const std::string_view name = page.substr(found + 1, nameEnd - found - 1);
    const std::size_t tagEnd = page.find('>', found);
    if (name.empty() || tagEnd == std::string_view::npos)
        return {};
    const std::size_t contentStart = tagEnd + 1;
    // Same-name tags nest: each start adds one, each end takes one, and the content ends at the
    // end tag that brings depth to zero. "<div><div>x</div>y</div>" gives "<div>x</div>y". Without
    // a matching end tag, the rest of the page is returned.
    int depth = 1;
    std::size_t pos = contentStart;
    while (true) {
        bool closing = false;
        const std::size_t tag = NextTagOf(page, name, pos, closing);
        if (tag == std::string_view::npos)
            return std::string(page.substr(contentStart));
        depth += closing ? -1 : 1;
        if (depth == 0)
            return std::string(page.substr(contentStart, tag - contentStart));
        pos = tag + 1;
    }
}

// Collects each <a> start tag's href in page order and decodes its character references. A quoted
// value ends at the same quote and an unquoted one at whitespace; tags without href= are passed
// over.
std::vector<std::string> LinkTargets(std::string_view markup)
{
    std::vector<std::string> targets;
    std::size_t pos = 0;
    while (true) {
        bool closing = false;
        const std::size_t tag = NextTagOf(markup, "a", pos, closing);
        if (tag == std::string_view::npos)
            break;
        pos = tag + 1;
        const std::size_t end = markup.find('>', tag);
        if (closing || end == std::string_view::npos)
            continue;
        const std::string_view attributes = markup.substr(tag, end - tag);
        const std::size_t href = detail::FindAsciiNoCase(attributes, "href=");
        if (href == std::string_view::npos)
            continue;
        std::string_view value = attributes.substr(href + 5);
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const char quote = value.front();
            value.remove_prefix(1);
            value = value.substr(0, value.find(quote));
        } else {
            value = value.substr(0, value.find_first_of(" \t\r\n"));
        }
        targets.push_back(DecodeCharacterReferences(value));
    }
    return targets;
}

std::string ExtractAdEmails(std::string_view text)
{
    // The address is Backpage's, yet every site's text is filtered with it:
    // ads are reposted from one site to another, so Backpage's abuse mailbox
    // turns up in other sites' ads too, and it is never the poster's contact.
    return ExtractEmails(text, BackpageSite::kAbuseEmailAddress);
}

// Adds one number to a comma-separated list unless it is empty or already in the list as text. "1"
// followed by "2" gives "1,2".
void AppendPhones(std::string& phones, const std::string& extra)
{
    if (extra.empty() || phones.find(extra) != std::string::npos)
        return;
    phones = phones.empty() ? extra : phones + "," + extra;
}

// Works as AppendPhones does, but the new number goes first: "1" followed by "2" gives "2,1".
void PrependPhones(std::string& phones, const std::string& extra)
{
    if (extra.empty() || phones.find(extra) != std::string::npos)
        return;
    phones = phones.empty() ? extra : extra + "," + phones;
}

} // namespace tessaly
