/*
 * Adapts backpage.com to the harvester: it walks a listing page for ad links, parses a details
 * page into a LeadRecord, gives the rule for the next listing page and reads posting dates.
 * ParseDetails always runs the first-release parse first. With clean-up On, it then replaces
 * headline, description, e-mails and phones with values read from the ad's own elements through
 * FindContacts. Location, category and the date text stay as the first parse found them.
 */
#include "core/sites/BackpageSite.h"

#include "core/sites/DetailsSteps.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/PostDates.h"
#include "core/toolkit/TextScan.h"

#include <algorithm>

namespace tessaly {

namespace {

class BackpageWalker : public ListingWalker {
public:
    explicit BackpageWalker(const std::string& page) : cursor_(page)
    {
        // Moves the cursor past the page header to the ad blocks; the text read here is discarded.
        ExtractBetween(cursor_, "<DIV class=mainBody>", "<DIV class=cat>");
    }
    bool HasMore() const override { return cursor_.Contains("<DIV class=cat>"); }
    std::string Take() override
    {
        // Skips to the block's first link; the href up to the closing quote is the ad's address.
        ExtractBetween(cursor_, "<DIV class=cat>", "<A href=\"");
        return ExtractBetween(cursor_, "<A href=\"", "\">");
    }

private:
    TextCursor cursor_;
};

} // namespace

std::unique_ptr<ListingWalker> BackpageSite::WalkListing(const std::string& page) const
{
    return std::make_unique<BackpageWalker>(page);
}

namespace {

// The details parse of the harvest's first releases (LeadCleanUp::Off).
void ParseAsFound(const std::string& page, LeadRecord& record)
{
    const std::string suffix = BackpageSite::kDomainSuffix;

    // The crumbs link to "http://<city>.backpage.com/<section>/"; the last
    // link is the most specific one.
    {
        TextCursor pageCursor(page);
        TextCursor crumb(ExtractBetween(pageCursor, "<div id=\"cookieCrumb\">", "</div>"));
        std::string city;
        std::string section;
        while (crumb.Contains("http://")) {
            city = ExtractBetween(crumb, "http://", suffix);
            section = ExtractBetween(crumb, suffix + "/", "/\"");
        }
        record.Location = city;
        record.Category = section;
    }

    TextCursor cursor(page);
    std::string headline;
    // Searched only when present, so a page without a heading leaves the headline empty.
    if (cursor.Contains("<h1>"))
        headline = ExtractBetween(cursor, "<h1>", "</h1>");
    record.Headline = Trim(HtmlToText(headline));

    // The date and the e-mails are read from after the heading, in page order.
    record.DatePosted = ExtractBetween(cursor, "posted: ", "</div>");
    record.Emails = ExtractAdEmails(DecodeNumericEntities(cursor.Rest()));

    std::string description;
    if (cursor.Contains("<div class=\"postingBody\">"))
        description = ExtractBetween(cursor, "<div class=\"postingBody\">", "</div>");
    record.Description = HtmlToText(description);
    record.Phones = ExtractPhones(HtmlToText(record.Description));

    // Posters often leave their number only in the reply box's contact line.
    TextCursor contactCursor(page);
    AppendPhones(record.Phones, ExtractPhones(ExtractBetween(contactCursor, "Contact:", "<")));
}

} // namespace

void BackpageSite::ParseDetailsPage(const std::string& page, LeadRecord& record) const
{
    ParseDetails(page, record, LeadCleanUp::On);
}

void BackpageSite::ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const
{
    ParseAsFound(page, record);
    // Off returns the first-release fields as they are; On keeps only Location, Category and
    // DatePosted from them.
    if (cleanUp == LeadCleanUp::Off)
        return;

    // The ad's own parts: the reply line ("Reply to: <a href=mailto:...>"),
    // the heading, the posting body and the contact line of the ad's facts
    // ("Contact: 408-555-0165"). Not the header's customer support line, the
    // post id line or the footer's abuse address.
    record.Headline = ReadableText(ElementContent(page, "<h1"));
    const std::string body = ElementContent(page, "<div class=\"postingBody\"");
    record.Description = ReadableText(body);
    std::string contactLine;
    // The line runs to the first newline or to the first closing or break tag found without regard
    // to case, so "Contact: 408-555-0165</div>" yields "Contact: 408-555-0165".
    if (const std::size_t contact = page.find("Contact:"); contact != std::string::npos) {
        const std::string_view rest = std::string_view(page).substr(contact);
        std::size_t end = rest.find('\n');
        for (const std::string_view stop : {"</div", "<br", "</p", "</li"})
            end = std::min(end, detail::FindAsciiNoCase(rest, stop));
        contactLine = rest.substr(0, end);
    }
    const std::string replyLine = ElementContent(page, "<div class=\"replyDisplay\"");
    ContactSources sources;
    // Link targets of the reply line, the body and the contact line go along with the texts.
    sources.texts = {ReadableText(replyLine), record.Headline, record.Description, ReadableText(contactLine)};
    sources.links = LinkTargets(replyLine);
    for (std::string& link : LinkTargets(body))
        sources.links.push_back(std::move(link));
    for (std::string& link : LinkTargets(contactLine))
        sources.links.push_back(std::move(link));
    const Contacts contacts = FindContacts(sources, kRegion, record.DetailsUrl, SiteContactRules({"backpage.com"}));
    record.Emails = contacts.emails;
    record.Phones = contacts.phones;
}

NextPageRule BackpageSite::NextPage(const std::string&, const std::string& address) const
{
    NextPageRule rule;
    rule.base = address;
    CutAtFirst(rule.base, "?");
    rule.marker = "Next</A>";
    return rule;
}

QDate BackpageSite::ReadPostDate(const std::string& text, QDate today) const
{
    // Dates written out in English, as in "March 16, 2011 9:13 AM".
    return ParseEnglishPostDate(text, today);
}

} // namespace tessaly
