/*
 * Runs a site that a user defines by selectors and field rules instead of code. On a listing page,
 * AdLinks selects the ad elements, takes each element's link, resolves it against the page's base
 * and drops duplicates. A LinkListWalker then hands those links out in page order. On a details
 * page, ReadDetails first checks that the page is ready or not a block page, then ReadFields fills
 * the record's text fields and contacts from their elements. ReadPostDate turns a Date Posted text
 * into a date by trying the definition's today and yesterday words, then ISO 8601, then its
 * formats.
 */
#include "core/sites/DefinedSite.h"

#include "core/contacts/Contacts.h"
#include "core/html/HtmlDocument.h"
#include "core/sites/ListingLoop.h"
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <unordered_set>

namespace tessaly {

namespace {

// Hands out links found beforehand.
class LinkListWalker : public ListingWalker {
public:
    // The links are all collected before the walk starts; next_ is the index of the next one Take
    // returns, so callers check HasMore before each Take.
    explicit LinkListWalker(std::vector<std::string> links) : links_(std::move(links)) {}
    bool HasMore() const override { return next_ < links_.size(); }
    std::string Take() override { return links_[next_++]; }

private:
    std::vector<std::string> links_;
    std::size_t next_ = 0;
};

// With a regex, the value becomes its first capture group, or the whole match when the regex has
// no group. A value the regex doesn't match becomes empty, so FieldValue skips that element under
// `all`.
std::string ValueOf(const HtmlElement& element, const FieldRule& rule)
{
    std::string value = rule.attr.empty() ? element.Text() : CollapseBlanks(element.Attribute(rule.attr).value_or(""));
    if (rule.regex && !value.empty()) {
        const QRegularExpressionMatch match = rule.regex->match(QString::fromStdString(value));
        if (!match.hasMatch())
            return {};
        value = CollapseBlanks((match.lastCapturedIndex() >= 1 ? match.captured(1) : match.captured(0)).toStdString());
    }
    return value;
}

// The elements the contacts are looked for in.
std::vector<HtmlElement> ContactElements(const HtmlDocument& page, const SiteDefinition& def)
{
    // Selectors given for contacts replace the field rules entirely. Without them, the
    // description's and then the headline's elements are searched, all of them or the first, as
    // each rule says.
    std::vector<HtmlElement> elements;
    if (!def.details.contacts.empty()) {
        for (const Selector& css : def.details.contacts)
            for (const HtmlElement& e : page.Select(*css))
                elements.push_back(e);
        return elements;
    }
    for (DefinedField field : {DefinedField::Description, DefinedField::Headline}) {
        const std::optional<FieldRule>& rule = def.Field(field);
        if (!rule)
            continue;
        if (rule->all) {
            for (const HtmlElement& e : page.Select(*rule->css))
                elements.push_back(e);
        } else if (const HtmlElement e = page.First(*rule->css); !e.IsNull()) {
            elements.push_back(e);
        }
    }
    return elements;
}

bool StartsWithWord(const QString& text, const QString& word)
{
    if (!text.startsWith(word, Qt::CaseInsensitive))
        return false;
    // "Heute, 14:32" starts with "heute"; "Heutelberg" does not.
    return text.size() == word.size() || !text.at(word.size()).isLetter();
}

// A format with any time field is read as a date-time and only its date kept, so "H:mm d.M.yyyy"
// still yields a date.
bool HasTimeFields(const QString& format)
{
    for (const QChar c : format)
        if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s') ||
            c == QLatin1Char('a') || c == QLatin1Char('A') || c == QLatin1Char('z') || c == QLatin1Char('t'))
            return true;
    return false;
}

bool HasDateFields(const QString& format)
{
    for (const QChar c : format)
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))
            return true;
    return false;
}

QDate ReadWithFormat(const QString& text, const QString& format, const QLocale& locale, QDate today)
{
    // A time alone ("9:12 PM") is how sites date the ads of today.
    if (!HasDateFields(format))
        return locale.toDateTime(text, format).isValid() ? today : QDate();
    // The count of 'y' picks the year handling: 0 takes the latest past year, 2 picks the century,
    // and any other count keeps the year as read.
    const qsizetype years = format.count(QLatin1Char('y'));
    // No year written: read in a leap year, so that 29 February reads, then
    // taken as the latest such day that is not after today.
    const QString readText = years == 0 ? text + QStringLiteral(" 2000") : text;
    const QString readFormat = years == 0 ? format + QStringLiteral(" yyyy") : format;
    QDate date =
        HasTimeFields(format) ? locale.toDateTime(readText, readFormat).date() : locale.toDate(readText, readFormat);
    if (!date.isValid())
        return date;
    // Example: on 10 March 2026, "29.2." reads as 29.2.2000, so the date is valid. The year 2026
    // then gives no valid date, 2025 gives none either, and 2024 gives 29 Feb 2024. Only the last
    // eight years are tried, so a day never seen in them gives no date.
    if (years == 0) {
        for (int year = today.year(); year > today.year() - 8; --year) {
            const QDate candidate(year, date.month(), date.day());
            if (candidate.isValid() && candidate <= today)
                return candidate;
        }
        return QDate();
    }
    // Example: in 2026, "27" becomes 2027, but "28" would be 2028, more than a year ahead, so it
    // becomes 1928.
    if (years == 2) {
        // "24" is 2024; a year more than one ahead is of the last century.
        const int twoDigits = date.year() % 100;
        int year = 2000 + twoDigits;
        if (year > today.year() + 1)
            year -= 100;
        date = QDate(year, date.month(), date.day());
    }
    return date;
}

// The text, then the text without its last word, and so on down to its
// first word; a comma or a blank ends a word.
QStringList LeadingParts(const QString& text)
{
    // Example: "Dec 12, 2024" gives "Dec 12, 2024", then "Dec 12" (the trailing comma is chopped),
    // then "Dec". The loop stops when no separator remains past the first character.
    QStringList parts{text};
    QString rest = text;
    while (true) {
        const qsizetype cut = std::max(rest.lastIndexOf(QLatin1Char(' ')), rest.lastIndexOf(QLatin1Char(',')));
        if (cut <= 0)
            break;
        rest = rest.left(cut).trimmed();
        while (rest.endsWith(QLatin1Char(',')))
            rest.chop(1);
        if (rest.isEmpty())
            break;
        parts << rest;
    }
    return parts;
}

} // namespace

// The element's own link comes first. Otherwise the first non-empty attribute among
// kScriptLinkAttributes is taken, in that list's order, and failing both the result is empty.
std::string AdLinkOf(const HtmlElement& element)
{
    std::string link = element.LinkTarget();
    if (!link.empty())
        return link;
    for (const char* attribute : kScriptLinkAttributes)
        if (std::optional<std::string> value = element.Attribute(attribute); value && !value->empty())
            return *value;
    return {};
}

DefinedSite::DefinedSite(SiteDefinition definition) : def_(std::move(definition))
{
    // The site's own domain: its role mailboxes (abuse@, help@) are no
    // poster's contact.
    QString host = QUrl(QString::fromStdString(def_.home)).host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (!host.isEmpty())
        contactRules_.ownDomains.push_back(host.toStdString());
}

// A base href on the page is resolved against the page's address. With an empty address, as
// WalkListing passes, the base stays relative.
QUrl PageBase(const HtmlDocument& page, const std::string& address)
{
    QUrl base(QString::fromStdString(Trim(address)));
    const std::string baseHref = page.BaseHref();
    if (!baseHref.empty())
        base = base.resolved(QUrl(QString::fromStdString(Trim(baseHref))));
    return base;
}

// Empty links and bare "#anchor" links give an empty result, as do schemes other than http and
// https, such as mailto. The fragment is removed, so two anchors on one ad page resolve to one
// link and the seen set keeps only one of them.
std::string ResolveLink(const QUrl& base, const std::string& link)
{
    const QString written = QString::fromStdString(Trim(link));
    if (written.isEmpty() || written.startsWith(QLatin1Char('#')))
        return {};
    QUrl url = base.resolved(QUrl(written));
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (!scheme.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment).toStdString();
}

// Under `all`, the non-empty values of every match are joined with rule.join; otherwise only the
// first match counts, and a page without one gives an empty string.
std::string FieldValue(const HtmlDocument& page, const FieldRule& rule)
{
    if (!rule.all) {
        const HtmlElement first = page.First(*rule.css);
        return first.IsNull() ? std::string() : ValueOf(first, rule);
    }
    std::string joined;
    bool any = false;
    for (const HtmlElement& element : page.Select(*rule.css)) {
        const std::string value = ValueOf(element, rule);
        if (value.empty())
            continue;
        if (any)
            joined += rule.join;
        joined += value;
        any = true;
    }
    return joined;
}

// Columns 0 to 3 follow the first four field rules in order. Column 6 is the post date, and every
// other column is reported as not filled.
bool DefinedSite::FillsField(std::size_t column) const
{
    if (column <= 3)
        return def_.details.fields[column].has_value();
    return column == 6 && def_.Field(DefinedField::DatePosted).has_value();
}

// Reads the ready selector without a check, so a definition used here must have one.
bool DefinedSite::IsListingPageComplete(const std::string& page) const
{
    return HtmlDocument(page).Matches(*def_.listing.ready);
}

// Links keep page order; `seen` drops a later duplicate after resolving, so relative and absolute
// spellings of one ad count once.
std::vector<std::string> DefinedSite::AdLinks(const HtmlDocument& page, const std::string& address) const
{
    std::vector<std::string> links;
    std::unordered_set<std::string> seen;
    const QUrl base = PageBase(page, address);
    for (const HtmlElement& ad : page.Select(*def_.listing.ads)) {
        std::string link = ResolveLink(base, AdLinkOf(ad));
        if (!link.empty() && seen.insert(link).second)
            links.push_back(std::move(link));
    }
    return links;
}

std::unique_ptr<ListingWalker> DefinedSite::WalkListingAt(const std::string& page, const std::string& address) const
{
    return std::make_unique<LinkListWalker>(AdLinks(HtmlDocument(page), address));
}

std::unique_ptr<ListingWalker> DefinedSite::WalkListing(const std::string& page) const
{
    return WalkListingAt(page, {});
}

// The default choice is returned unless the next selector matches an element whose link resolves
// to an http(s) address; only then is the page marked as not the last.
NextPageChoice DefinedSite::FindNextPage(const std::string& page, const std::string& address) const
{
    NextPageChoice choice;
    if (!def_.listing.next)
        return choice;
    const HtmlDocument document(page);
    const HtmlElement next = document.First(*def_.listing.next);
    if (next.IsNull())
        return choice;
    std::string link = ResolveLink(PageBase(document, address), next.LinkTarget());
    if (link.empty())
        return choice;
    choice.lastPage = false;
    choice.link = std::move(link);
    return choice;
}

NextPageRule DefinedSite::NextPage(const std::string&, const std::string& address) const
{
    NextPageRule rule;
    rule.base = address;
    return rule;
}

// With a ready selector, a page that doesn't match it is refused. Without one, the headline rule
// is required, and a page is refused only when it lacks the headline and also looks like a
// challenge. A refused page leaves the record untouched.
bool DefinedSite::ReadDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp, Contacts* asFound) const
{
    const HtmlDocument document(page);
    if (def_.details.ready) {
        if (!document.Matches(*def_.details.ready))
            return false;
    } else if (!document.Matches(*def_.Field(DefinedField::Headline)->css) && IsChallengePage(page)) {
        return false;
    }
    ReadFields(document, record, cleanUp, asFound);
    return true;
}

void DefinedSite::ParseDetailsPage(const std::string& page, LeadRecord& record) const
{
    ReadFields(HtmlDocument(page), record);
}

void DefinedSite::ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const
{
    ReadFields(HtmlDocument(page), record, cleanUp);
}

void DefinedSite::ReadFields(const HtmlDocument& page, LeadRecord& record, LeadCleanUp cleanUp, Contacts* asFound) const
{
    // The order of targets is the order of details.fields: index i of the definition writes
    // targets[i]. A missing rule clears its field instead of keeping an old value.
    std::string* targets[] = {&record.Category, &record.Location, &record.Headline, &record.Description,
                              &record.DatePosted};
    for (std::size_t i = 0; i < def_.details.fields.size(); ++i) {
        const std::optional<FieldRule>& rule = def_.details.fields[i];
        *targets[i] = rule ? FieldValue(page, *rule) : std::string();
    }

    // The contacts: the texts of their elements and the links in them (the
    // text of a link often says only "Call" or "Write").
    static const Selector links = CssSelector::Compile("a[href]");
    // Links are gathered only with clean-up on, since only FindContacts reads them.
    ContactSources sources;
    for (const HtmlElement& element : ContactElements(page, def_)) {
        sources.texts.push_back(element.Text());
        if (cleanUp == LeadCleanUp::On)
            for (const HtmlElement& link : page.SelectIn(element, *links))
                sources.links.push_back(link.LinkTarget());
    }
    Contacts old;
    // The plain extraction from the joined texts is the result when clean-up is off. With clean-up
    // on, it is computed only when asFound asks for it, to show the contacts as found beside the
    // cleaned ones.
    if (cleanUp == LeadCleanUp::Off || asFound) {
        std::string texts;
        for (const std::string& text : sources.texts)
            texts += text + '\n';
        old = Contacts{ExtractAdEmails(texts), ExtractPhones(texts)};
    }
    const Contacts contacts =
        cleanUp == LeadCleanUp::On ? FindContacts(sources, def_.region, record.DetailsUrl, contactRules_) : old;
    record.Emails = contacts.emails;
    record.Phones = contacts.phones;
    if (asFound)
        *asFound = std::move(old);
}

QDate DefinedSite::ReadPostDate(const std::string& text, QDate today) const
{
    // Order matters: today and yesterday words, then ISO 8601, then the formats. A word such as
    // "Heute" must win before any format tries to read it.
    const QString written = QString::fromStdString(text).trimmed();
    if (written.isEmpty())
        throw ConversionError("no date");
    for (const QString& word : def_.date.today)
        if (StartsWithWord(written, word))
            return today;
    for (const QString& word : def_.date.yesterday)
        if (StartsWithWord(written, word))
            return today.addDays(-1);
    if (def_.date.formats.isEmpty()) {
        // Only the first ten characters are read, so "2026-03-12T14:32" gives 12 March. ISO is
        // tried only when no formats are given, and an unread text then fails.
        const QDate iso = QDate::fromString(written.left(10), Qt::ISODate);
        if (iso.isValid())
            return iso;
    }
    // The whole text first, then its leading words: "12 dic alle 10:30"
    // reads as "12 dic" with "d MMM".
    for (const QString& candidate : LeadingParts(written)) {
        for (const QString& format : def_.date.formats) {
            const QDate date = ReadWithFormat(candidate, format, def_.date.locale, today);
            if (date.isValid())
                return date;
        }
    }
    // ReadDates catches this and records the text as unread.
    throw ConversionError("'" + text + "' is not a date this site's definition reads");
}

} // namespace tessaly
