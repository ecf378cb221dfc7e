#include "core/sites/CraigslistSite.h"

#include "core/sites/DetailsSteps.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/PostDates.h"
#include "core/toolkit/TextScan.h"

#include <algorithm>

namespace tessaly {

namespace {

constexpr const char* kLinkStart = "<A href=\"";

class CraigslistWalker : public ListingWalker {
public:
    explicit CraigslistWalker(const std::string& page) : cursor_(page)
    {
        const bool banner = cursor_.Contains("<H4 class=ban>");
        // Skip the header table with the search form.
        ExtractBetween(cursor_, "<TABLE summary=\"\" width=\"100%\">", "</TABLE>");
        // Without the banner heading the first H4 is the date heading of the
        // list; the ads begin after it.
        if (!banner)
            ExtractBetween(cursor_, "</H4>", "<");
    }
    bool HasMore() const override { return cursor_.Contains(kLinkStart); }
    std::string Take() override { return ExtractBetween(cursor_, kLinkStart, "\">"); }
    // The listing also links its own pages (index100.html, ...) and the
    // category pages; only ad pages end in .html without "index".
    bool IsAd(const std::string& link) const override
    {
        return link.find("html") != std::string::npos && link.find("index") == std::string::npos;
    }

private:
    TextCursor cursor_;
};

// Joins trimmed parts with " > ", absorbing empty values at the front.
// Appends in place: a page can hold a breadcrumb of a great many parts, and
// rebuilding the value for each would be quadratic.
void JoinCrumb(std::string& value, const std::string& part)
{
    const std::string trimmed = Trim(part);
    if (value.empty()) {
        value = trimmed;
        return;
    }
    value += " > ";
    value += trimmed;
}

} // namespace

std::unique_ptr<ListingWalker> CraigslistSite::WalkListing(const std::string& page) const
{
    return std::make_unique<CraigslistWalker>(page);
}

namespace {

// The details parse of the harvest's first releases (LeadCleanUp::Off).
void ParseAsFound(const std::string& page, LeadRecord& record)
{
    TextCursor cursor(page);

    // Breadcrumb bar: "craigslist > city > section > category"; its first
    // link is the site itself.
    ExtractBetween(cursor, "<div class=\"bchead\">", "</a>");
    std::string crumb = StripTags(ExtractBetween(cursor, "</a>", "</div"));
    crumb = ReplaceAll(crumb, "&gt;", ">");
    crumb = ReplaceAll(crumb, "&amp;", "&");
    StringList parts;
    SplitByString(">", crumb, parts);
    std::string location;
    std::string category;
    // A text without a separator is no breadcrumb: leave both empty rather
    // than read a part that is not there.
    if (parts.size() >= 2) {
        JoinCrumb(location, parts[0]);
        JoinCrumb(location, parts[1]);
        for (std::size_t i = 2; i < parts.size(); ++i)
            JoinCrumb(category, parts[i]);
    }
    record.Location = location;
    record.Category = category;

    // Headlines carry the price and the neighbourhood after the title:
    // "Oak table - $50 (north side)".
    std::string headline;
    if (cursor.Contains("<h2>"))
        headline = ExtractBetween(cursor, "<h2>", "</h2>");
    headline = HtmlToText(headline);
    CutAtFirst(headline, "[");
    CutAtFirst(headline, "(");
    CutAtFirst(headline, "-");
    record.Headline = Trim(headline);

    // "Date: 2010-12-07, 3:45PM EST<br>" follows the rule under the headline.
    ExtractBetween(cursor, "<hr", ">");
    record.DatePosted = ExtractBetween(cursor, ": ", "<br>");

    const std::string rest = DecodeNumericEntities(cursor.Rest());
    record.Emails = ExtractAdEmails(rest);
    record.Phones = ExtractPhones(rest);

    std::string description;
    if (cursor.Contains("<div id=\"userbody\">") && cursor.Contains("<table summary=\"craigslist hosted images\">"))
        description = ExtractBetween(cursor, "<div id=\"userbody\">", "<table summary=\"craigslist hosted images\">");
    else if (cursor.Contains("<div id=\"userbody\">") && cursor.Contains("</div>"))
        description = ExtractBetween(cursor, "<div id=\"userbody\">", "</div>");
    record.Description = HtmlToText(description);
}

// What the poster named as the neighbourhood ("<!-- CLTAG
// GeographicArea=mission district -->" in the ad's blurbs); "" when none.
std::string GeographicArea(std::string_view page)
{
    constexpr std::string_view kTag = "CLTAG GeographicArea=";
    const std::size_t p = page.find(kTag);
    if (p == std::string_view::npos)
        return {};
    const std::size_t from = p + kTag.size();
    const std::size_t end = page.find("-->", from);
    return Trim(page.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips a price at text[i] ("$800", "$ 1,200.50"); returns where it ends,
// or i when there is none.
std::size_t SkipPrice(std::string_view text, std::size_t i)
{
    if (i >= text.size() || text[i] != '$')
        return i;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] == ' ')
        ++j;
    const std::size_t digits = j;
    while (j < text.size() && (IsDigit(text[j]) || (text[j] == ',' && j > digits)))
        ++j;
    if (j == digits)
        return i;
    if (j + 2 < text.size() && text[j] == '.' && IsDigit(text[j + 1]) && IsDigit(text[j + 2]))
        j += 3;
    return j;
}

std::size_t SkipBlanks(std::string_view text, std::size_t i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// Skips "<digits><unit>" at text[i] ("2br", "1200ft²", "800 ft2"); i when
// there is none.
std::size_t SkipSize(std::string_view text, std::size_t i, std::string_view unit)
{
    std::size_t j = i;
    while (j < text.size() && IsDigit(text[j]))
        ++j;
    if (j == i)
        return i;
    j = SkipBlanks(text, j);
    if (text.substr(j, unit.size()) != unit)
        return i;
    j += unit.size();
    for (const std::string_view squared : {"\xC2\xB2", "2", "^2"})
        if (unit == "ft" && text.substr(j, squared.size()) == squared)
            return j + squared.size();
    return j;
}

// Skips " - " (the blanks may be missing on one side) at text[i]; i when
// it is not there.
std::size_t SkipDash(std::string_view text, std::size_t i)
{
    const std::size_t j = SkipBlanks(text, i);
    if (j >= text.size() || text[j] != '-')
        return i;
    return SkipBlanks(text, j + 1);
}

} // namespace

// The posted title, as the person who posted it wrote it: Craigslist puts
// the price and the neighbourhood around it ("Oak table - $50 (north
// side)", "$800 / 2br - 650ft² - Sunny flat (Rue Baile)"). Hyphens inside
// or between the title's words stay.
std::string CraigslistSite::Headline(std::string_view heading, std::string_view geographicArea)
{
    std::string title = Trim(heading);
    // The neighbourhood in parentheses at the end: the one the ad names as
    // its area, or any when the ad names none.
    if (!title.empty() && title.back() == ')') {
        int depth = 0;
        std::size_t open = std::string::npos;
        for (std::size_t i = title.size(); i-- > 0;) {
            depth += title[i] == ')' ? 1 : title[i] == '(' ? -1 : 0;
            if (depth == 0) {
                open = i;
                break;
            }
        }
        if (open != std::string::npos && open > 0) {
            const std::string place = Trim(std::string_view(title).substr(open + 1, title.size() - open - 2));
            if (geographicArea.empty() || AsciiLower(place) == AsciiLower(Trim(geographicArea)))
                title = Trim(std::string_view(title).substr(0, open));
        }
    }
    // The price at the end: " - $80".
    if (const std::size_t dash = title.rfind(" -"); dash != std::string::npos) {
        const std::size_t price = SkipBlanks(title, dash + 2);
        if (price < title.size() && SkipPrice(title, price) == title.size())
            title = Trim(std::string_view(title).substr(0, dash));
    }
    // Housing: the price and size in front, "$800 / 2br - 650ft² - ".
    std::size_t i = SkipPrice(title, 0);
    const bool price = i > 0;
    if (price) {
        const std::size_t slash = SkipBlanks(title, i);
        if (slash < title.size() && title[slash] == '/')
            i = SkipSize(title, SkipBlanks(title, slash + 1), "br");
    } else {
        i = SkipSize(title, 0, "br");
    }
    if (i > 0) {
        std::size_t rest = SkipDash(title, i);
        if (const std::size_t afterArea = SkipSize(title, rest, "ft"); afterArea > rest)
            rest = SkipDash(title, afterArea);
        if (rest > i && rest < title.size())
            title = title.substr(rest);
    }
    return title;
}

void CraigslistSite::ParseDetailsPage(const std::string& page, LeadRecord& record) const
{
    ParseDetails(page, record, LeadCleanUp::On);
}

void CraigslistSite::ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const
{
    ParseAsFound(page, record);
    if (cleanUp == LeadCleanUp::Off)
        return;

    // The ad's own parts: the heading, the reply line ("Reply to: <a
    // href=mailto:...>", above or below the date line) and the body
    // (userbody; postingbody on the later layout). Not the breadcrumb, the
    // flag links, the posting id line or the footer.
    const std::string heading = ReadableText(ElementContent(page, "<h2"));
    record.Headline = Headline(heading, GeographicArea(page));
    std::string body = ElementContent(page, "<div id=\"userbody\"");
    if (body.empty())
        body = ElementContent(page, "<section id=\"postingbody\"");
    std::string description = body;
    // The description ends before the hosted images, as it always has.
    CutAtFirst(description, "<table summary=\"craigslist hosted images\">");
    record.Description = ReadableText(description);

    std::string replyLine;
    if (const std::size_t reply = detail::FindAsciiNoCase(page, "Reply to:"); reply != std::string::npos) {
        const std::string_view rest = std::string_view(page).substr(reply);
        std::size_t end = rest.find('\n');
        for (const std::string_view stop : {"<br", "</div", "</p", "</section"})
            end = std::min(end, detail::FindAsciiNoCase(rest, stop));
        replyLine = rest.substr(0, end);
    }
    ContactSources sources;
    sources.texts = {ReadableText(replyLine), heading, ReadableText(body)};
    sources.links = LinkTargets(replyLine);
    for (std::string& link : LinkTargets(body))
        sources.links.push_back(std::move(link));
    const Contacts contacts = FindContacts(sources, kRegion, record.DetailsUrl, SiteContactRules({"craigslist.org"}));
    record.Emails = contacts.emails;
    record.Phones = contacts.phones;
}

NextPageRule CraigslistSite::NextPage(const std::string& page, const std::string& address) const
{
    NextPageRule rule;
    rule.base = address;
    CutAtFirst(rule.base, "index");
    rule.linkStart = "<A href=\"";
    // Pages with ">>" in bold carry the next link before it; older ones
    // close the link list with a font tag.
    rule.marker = page.find("&gt;&gt;</B>") != std::string::npos ? "&gt;&gt;</B>" : "</A></FONT>";
    return rule;
}

bool CraigslistSite::HasPostDate(const std::string& text) const
{
    return !Trim(text).empty();
}

QDate CraigslistSite::ReadPostDate(const std::string& text, QDate today) const
{
    return ParseIsoPostDate(text, today);
}

std::vector<const char*> CraigslistSite::ChallengeSigns() const
{
    std::vector<const char*> signs = kCommonChallengeSigns;
    for (const char* sign : {"This IP has been automatically blocked"})
        signs.push_back(sign);
    return signs;
}

} // namespace tessaly
