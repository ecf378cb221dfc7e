/*
 * Parses Bakeca listing and details pages. BakecaWalker cuts ad links out of a listing page for
 * the shared listing loop. The details parser fills a LeadRecord by moving one cursor forward
 * through the page, so each field is found only after the ones read before it.
 */
#include "Bakeca.h"

#include "ListingLoop.h"
#include "ContactExtraction.h"
#include "MarkupHelpers.h"

namespace tessaly {

namespace {

class BakecaWalker : public ListingWalker {
public:
    explicit BakecaWalker(const std::string& page) : cursor_(page)
    {
        // Skips to the first listing block, matched without regard to case; when the block is
        // absent the cursor stays put and the whole page is walked.
        ExtractBetween(cursor_, "<DIV class=annuncio-elenco", ">");
    }
    bool HasMore() const override { return cursor_.Contains("<H3>"); }
    std::string Take() override
    {
        // Moves past the next <H3> up to, but not over, its href attribute, so the following cut
        // starts at that attribute and returns the quoted URL.
        ExtractBetween(cursor_, "<H3>", "href=\"");
        return ExtractBetween(cursor_, "href=\"", "\"");
    }

private:
    TextCursor cursor_;
};

} // namespace

void ParseBakecaListing(SiteContext& ctx, const std::string& page)
{
    BakecaWalker walker(page);
    RunListingLoop(ctx, 3, walker, &ParseBakecaDetails);
}

std::vector<std::string> BakecaListingLinks(const std::string& page)
{
    BakecaWalker walker(page);
    return CollectListingLinks(walker);
}

void ParseBakecaDetails(SiteContext& ctx, const std::string& url, LeadRecord& record)
{
    FetchAndParseDetails(ctx, url, record, &ParseBakecaDetailsPage);
}

void ParseBakecaDetailsPage(const std::string& page, LeadRecord& record)
{
    TextCursor cursor(page);

    // The page has no labelled fields: town, category and date are the
    // first three <strong> elements from the breadcrumb on, in this order.
    ExtractBetween(cursor, "<div class=\"breadcrumbs\"", ">");
    record.Location = ExtractBetween(cursor, "<strong>", "</strong>");
    record.Category = ExtractBetween(cursor, "<strong>", "</strong>");

    std::string headline;
    if (cursor.Contains("<span class=\"postpreviewtitle\">"))
        headline = ExtractBetween(cursor, "<span class=\"postpreviewtitle\">", "</span>");
    record.Headline = Trim(HtmlToText(headline));

    record.DatePosted = ExtractBetween(cursor, "<strong>", "</strong>");
    // Emails come from all of the page past the date, including the description and phone cell;
    // Rest does not move the cursor, so the description cut below still sees this text.
    record.Emails = ExtractEmails(DecodeNumericEntities(cursor.Rest()));

    // The text block's own "</div>" is followed by a blank in the template;
    // nested blocks close without one.
    std::string description;
    if (cursor.Contains("<div class=\"text\">"))
        description = ExtractBetween(cursor, "<div class=\"text\">", "</div> ");
    record.Description = HtmlToText(description);
    record.Phones = ExtractPhones(HtmlToText(record.Description));

    // A second cursor starts from the top, because the Tel. cell may lie before the point the
    // first cursor has reached; its numbers are added only when they are not already a substring.
    TextCursor whole(page);
    ExtractBetween(whole, "<span>Tel.</span>", "</td>");
    AppendPhones(record.Phones, ExtractPhones(ExtractBetween(whole, "<td>", "</td>")));
}

} // namespace tessaly
