#include "core/sites/KijijiSite.h"

#include "core/sites/DetailsSteps.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/PostDates.h"

namespace tessaly {

namespace {

constexpr const char* kTitleBlock = "<DIV class=\"searchResultTitleList";

class KijijiWalker : public ListingWalker {
public:
    explicit KijijiWalker(const std::string& page) : cursor_(page)
    {
        ExtractBetween(cursor_, "<DIV id=searchResultsList", kTitleBlock);
    }
    bool HasMore() const override { return cursor_.Contains(kTitleBlock); }
    std::string Take() override
    {
        ExtractBetween(cursor_, kTitleBlock, "<A href=\"");
        return ExtractBetween(cursor_, "<A href=\"", "\"");
    }

private:
    TextCursor cursor_;
};

// 1-based position of marker in what is left of the cursor, 0 when absent.
std::size_t PositionOf(const TextCursor& cursor, std::string_view marker)
{
    const std::size_t found = cursor.Find(marker);
    return found == std::string_view::npos ? 0 : found + 1;
}

void ReadDescription(TextCursor& cursor, LeadRecord& record)
{
    std::string description;
    if (cursor.Contains("<!--REPLY FORM-->")) {
        ExtractBetween(cursor, "<!--REPLY FORM-->", "<div>");
        description = ExtractBetween(cursor, "<div>", "</div>");
    }
    record.Description = CleanWhitespace(HtmlToText(description));
    record.Phones = ExtractPhones(HtmlToText(record.Description));
}

void ReadDate(TextCursor& cursor, LeadRecord& record)
{
    // "<li><span>Pubblicato:</span> 12 Marzo</li>": skip to the end of the
    // label's tag, keep everything up to the end of the item.
    ExtractBetween(cursor, "Pubblicato:", ">");
    record.DatePosted = CleanWhitespace(ExtractBetween(cursor, ">", "</li>"));
}

// The details parse of the harvest's first releases (LeadCleanUp::Off).
void ParseAsFound(const std::string& page, LeadRecord& record)
{
    TextCursor cursor(page);

    if (cursor.Contains("<div class=\"breadcrumb_h1\">")) {
        std::string crumb = ExtractBetween(cursor, "<div class=\"breadcrumb_h1\">", "<div");
        crumb = Trim(ReplaceAll(CleanWhitespace(StripTags(crumb)), "Home > ", ""));
        StringList steps;
        SplitByString(">", crumb, steps);
        // Only the region > town > section > subsection form is understood;
        // the blanks around the separators are kept on purpose.
        if (steps.size() == 4) {
            record.Location = steps[0] + ">" + steps[1];
            record.Category = steps[2] + ">" + steps[3];
        }
    }

    std::string headline;
    if (cursor.Contains("<h1>"))
        headline = ExtractBetween(cursor, "<h1>", "</h1>");
    record.Headline = Trim(HtmlToText(headline));

    record.Emails = ExtractAdEmails(DecodeNumericEntities(cursor.Rest()));

    // The page template puts the publication date sometimes above, sometimes
    // below the reply form; every cut consumes, so read them in page order.
    const std::size_t replyForm = PositionOf(cursor, "<!--REPLY FORM-->");
    const std::size_t published = PositionOf(cursor, "Pubblicato");
    if (published > replyForm)
        ReadDescription(cursor, record);
    if (cursor.Contains("Pubblicato:"))
        ReadDate(cursor, record);
    if (replyForm > published)
        ReadDescription(cursor, record);

    // The "show number" button keeps the number in a page script.
    TextCursor whole(page);
    std::string scriptPhone = ExtractBetween(whole, "var phone_number = ", ";");
    scriptPhone = ExtractPhones(Trim(ReplaceAll(scriptPhone, "'", "")));
    PrependPhones(record.Phones, scriptPhone);
}

} // namespace

std::unique_ptr<ListingWalker> KijijiSite::WalkListing(const std::string& page) const
{
    return std::make_unique<KijijiWalker>(page);
}

void KijijiSite::ParseDetailsPage(const std::string& page, LeadRecord& record) const
{
    ParseDetails(page, record, LeadCleanUp::On);
}

void KijijiSite::ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const
{
    ParseAsFound(page, record);
    if (cleanUp == LeadCleanUp::Off)
        return;

    // The ad's own parts: the heading, the facts under it (price, zone, a
    // phone when given), the text after the reply form's mark, the reply
    // line ("Contatta: <a href=mailto:...>") and the number the "show
    // number" button keeps in a page script. Not the header's help address
    // or the footer.
    record.Headline = ReadableText(ElementContent(page, "<h1"));
    std::string description;
    if (const std::size_t replyForm = page.find("<!--REPLY FORM-->"); replyForm != std::string::npos)
        description = ElementContent(page, "<div>", replyForm);
    record.Description = ReadableText(description);
    const std::string facts = ElementContent(page, "<ul class=\"ad_details\"");
    const std::string replyLine = ElementContent(page, "<p class=\"reply_mail\"");
    TextCursor whole(page);
    const std::string scriptPhone = ReplaceAll(ExtractBetween(whole, "var phone_number = ", ";"), "'", "");

    ContactSources sources;
    // The number the poster gave for the button first, as it always was.
    sources.texts = {Trim(scriptPhone), record.Headline, ReadableText(facts), record.Description,
                     ReadableText(replyLine)};
    sources.links = LinkTargets(description);
    for (std::string& link : LinkTargets(replyLine))
        sources.links.push_back(std::move(link));
    const Contacts contacts = FindContacts(sources, kRegion, record.DetailsUrl, SiteContactRules({"kijiji.it"}));
    record.Emails = contacts.emails;
    record.Phones = contacts.phones;
}

NextPageRule KijijiSite::NextPage(const std::string&, const std::string& address) const
{
    NextPageRule rule;
    rule.base = address;
    CutAtFirst(rule.base, "?");
    rule.marker = "Successiva &gt;</A>";
    return rule;
}

QDate KijijiSite::ReadPostDate(const std::string& text, QDate today) const
{
    return ParseItalianPostDate(text, today);
}

std::vector<const char*> KijijiSite::ChallengeSigns() const
{
    std::vector<const char*> signs = kCommonChallengeSigns;
    for (const char* sign : {"Pardon Our Interruption", "distil_r_captcha"})
        signs.push_back(sign);
    return signs;
}

} // namespace tessaly
