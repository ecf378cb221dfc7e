#include "core/sites/BakecaSite.h"

#include "core/sites/DetailsSteps.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/PostDates.h"

namespace tessaly {

namespace {

class BakecaWalker : public ListingWalker {
public:
    explicit BakecaWalker(const std::string& page) : cursor_(page)
    {
        ExtractBetween(cursor_, "<DIV class=annuncio-elenco", ">");
    }
    bool HasMore() const override { return cursor_.Contains("<H3>"); }
    std::string Take() override
    {
        ExtractBetween(cursor_, "<H3>", "href=\"");
        return ExtractBetween(cursor_, "href=\"", "\"");
    }

private:
    TextCursor cursor_;
};

} // namespace

std::unique_ptr<ListingWalker> BakecaSite::WalkListing(const std::string& page) const
{
    return std::make_unique<BakecaWalker>(page);
}

namespace {

// The details parse of the harvest's first releases (LeadCleanUp::Off).
void ParseAsFound(const std::string& page, LeadRecord& record)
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
    record.Emails = ExtractAdEmails(DecodeNumericEntities(cursor.Rest()));

    // The text block's own "</div>" is followed by a blank in the template;
    // nested blocks close without one.
    std::string description;
    if (cursor.Contains("<div class=\"text\">"))
        description = ExtractBetween(cursor, "<div class=\"text\">", "</div> ");
    record.Description = HtmlToText(description);
    record.Phones = ExtractPhones(HtmlToText(record.Description));

    TextCursor whole(page);
    ExtractBetween(whole, "<span>Tel.</span>", "</td>");
    AppendPhones(record.Phones, ExtractPhones(ExtractBetween(whole, "<td>", "</td>")));
}

} // namespace

void BakecaSite::ParseDetailsPage(const std::string& page, LeadRecord& record) const
{
    ParseDetails(page, record, LeadCleanUp::On);
}

void BakecaSite::ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const
{
    ParseAsFound(page, record);
    if (cleanUp == LeadCleanUp::Off)
        return;

    // The ad's own parts: the title, the text block, the table of its facts
    // (the "Tel." row, the price), the "Tel." cell and the contact line ("Contatta
    // l'inserzionista: <a href=mailto:...>"). Not the banner or the footer.
    // Title and text are read whole, with the elements nested in them.
    record.Headline = ReadableText(ElementContent(page, "<span class=\"postpreviewtitle\""));
    const std::string text = ElementContent(page, "<div class=\"text\"");
    record.Description = ReadableText(text);
    const std::string facts = ElementContent(page, "<table class=\"dettagli\"");
    const std::string contactLine = ElementContent(page, "<p class=\"contatta\"");
    // The cell after the "Tel." label, wherever the table stands.
    std::string telephone;
    if (const std::size_t label = page.find("<span>Tel.</span>"); label != std::string::npos)
        telephone = ElementContent(page, "<td", label);

    ContactSources sources;
    sources.texts = {record.Headline, record.Description, ReadableText(facts), ReadableText(telephone),
                     ReadableText(contactLine)};
    sources.links = LinkTargets(text);
    for (std::string& link : LinkTargets(contactLine))
        sources.links.push_back(std::move(link));
    const Contacts contacts = FindContacts(sources, kRegion, record.DetailsUrl, SiteContactRules({"bakeca.it"}));
    record.Emails = contacts.emails;
    record.Phones = contacts.phones;
}

NextPageRule BakecaSite::NextPage(const std::string&, const std::string&) const
{
    // The address bar plays no part: a link that is not absolute is
    // navigated as it stands (the base stays empty).
    NextPageRule rule;
    rule.marker = "Pagina successiva</A>";
    return rule;
}

QDate BakecaSite::ReadPostDate(const std::string& text, QDate today) const
{
    return ParseSlashPostDate(text, today);
}

std::vector<const char*> BakecaSite::ChallengeSigns() const
{
    std::vector<const char*> signs = kCommonChallengeSigns;
    for (const char* sign : {"Checking your browser before accessing"})
        signs.push_back(sign);
    return signs;
}

} // namespace tessaly
