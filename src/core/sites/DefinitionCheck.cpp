/*
 * Checks a site definition against a folder of saved pages. CheckDefinition walks every .html and
 * .htm file under the folder in sorted order, strips a leading address comment with
 * TakeAddressLine, and sorts each page into listing, details or other by the definition's ready
 * selectors. Listing pages go through ListingResult, and details pages through
 * DefinedSite::ReadFields and DetailsResult, while per-field counts and findings build up across
 * pages. When a page has a <page>.expected.json beside it, Compare walks the expected JSON against
 * the actual result, and each difference becomes a finding. The report lines (summary, findings,
 * then the problem count) are returned with the tallies.
 */
#include "core/sites/DefinitionCheck.h"

#include "core/html/HtmlDocument.h"
#include "core/intake/LeadRecord.h"
#include "core/toolkit/MarkupHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <map>

namespace tessaly {

namespace {

// A saved page must start with exactly this text. TakeAddressLine takes its length as sizeof minus
// one, leaving out the terminating null.
const char kAddressLineStart[] = "<!-- address: ";
// Prefix of the expected-file key that holds a date reading. The day in ISO form follows it, so
// one file can ask for readings on several days.
const char kPostDateKey[] = "Post date read on ";

// Renders a JSON value for a difference line: strings in quotes, a missing value as "nothing",
// anything else as compact JSON. A scalar or object is wrapped in an array only so QJsonDocument
// can serialise it, and the brackets are then cut off, so the number 3 shows as 3, not [3].
std::string Shown(const QJsonValue& value)
{
    if (value.isString())
        return "\"" + value.toString().toStdString() + "\"";
    if (value.isUndefined())
        return "nothing";
    const QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(QJsonArray{value});
    std::string text = doc.toJson(QJsonDocument::Compact).toStdString();
    if (!value.isArray() && text.size() >= 2)
        text = text.substr(1, text.size() - 2);
    return text;
}

// The differences between an expected and an actual value, as lines
// "key: expected X, got Y".
void Compare(const std::string& key, const QJsonValue& expected, const QJsonValue& actual,
             std::vector<std::string>& differences)
{
    // Objects are compared over the expected keys only, so keys the actual result has beyond them
    // are not reported. Nested keys are joined with dots, as in nextPage.lastPage.
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string inner = key.empty() ? it.key().toStdString() : key + "." + it.key().toStdString();
            if (!a.contains(it.key())) {
                differences.push_back(inner + ": not a key of this result");
                continue;
            }
            Compare(inner, it.value(), a.value(it.key()), differences);
        }
        return;
    }
    // Arrays are compared position by position up to the longer length, and a missing side is
    // Undefined. An extra actual link at index 2 therefore reads "links[2]: expected nothing, got
    // ...". Elements are compared whole and are not recursed into.
    if (expected.isArray() && actual.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
            const QJsonValue ev = i < e.size() ? e[i] : QJsonValue(QJsonValue::Undefined);
            const QJsonValue av = i < a.size() ? a[i] : QJsonValue(QJsonValue::Undefined);
            if (ev != av)
                differences.push_back(key + "[" + std::to_string(i) + "]: expected " + Shown(ev) + ", got " +
                                      Shown(av));
        }
        return;
    }
    // Scalars, and values of different types, give one line when they differ.
    if (expected != actual)
        differences.push_back(key + ": expected " + Shown(expected) + ", got " + Shown(actual));
}

// Classifies a date text. It gives "undated" when the site sees no post date, the ISO date when
// one is read, "no date" for an invalid result, or the ConversionError message. *read, when given,
// ends true only for a valid date, which CheckDefinition counts.
std::string PostDateOutcome(const SiteAdapter& site, const std::string& text, QDate day, bool* read = nullptr)
{
    if (read)
        *read = false;
    if (!site.HasPostDate(text))
        return "undated";
    try {
        const QDate date = site.ReadPostDate(text, day);
        if (read)
            *read = date.isValid();
        return date.isValid() ? date.toString(Qt::ISODate).toStdString() : "no date";
    } catch (const ConversionError& e) {
        return std::string("error: ") + e.what();
    }
}

// Reads the whole file as raw bytes, and fails only when the file cannot be opened.
bool ReadFile(const QString& path, std::string& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = file.readAll().toStdString();
    return true;
}

// Left-aligns a report column. Text already at or over the width is kept whole.
std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

// Only a comment at the very start of the page counts, and the first "-->" ends it. One CR and one
// LF after it are dropped too: "<!-- address: page1 -->\r\n<html>" returns "page1" and leaves
// "<html>". A page without the prefix or the closing marker is left untouched and gives an empty
// address.
std::string TakeAddressLine(std::string& page)
{
    if (page.rfind(kAddressLineStart, 0) != 0)
        return {};
    const std::size_t end = page.find("-->");
    if (end == std::string::npos)
        return {};
    std::string address = Trim(page.substr(sizeof kAddressLineStart - 1, end - (sizeof kAddressLineStart - 1)));
    std::size_t next = end + 3;
    if (next < page.size() && page[next] == '\r')
        ++next;
    if (next < page.size() && page[next] == '\n')
        ++next;
    page.erase(0, next);
    return address;
}

// The parsed document serves the completeness test and the ad links, while FindNextPage parses the
// page text again itself. The next-page link and base are kept as found, so an expected file can
// pin both.
QJsonObject ListingResult(const DefinedSite& site, const std::string& page, const std::string& address)
{
    const HtmlDocument document(page);
    QJsonObject result;
    result.insert(QStringLiteral("complete"), document.Matches(*site.Definition().listing.ready));
    QJsonArray links;
    for (const std::string& link : site.AdLinks(document, address))
        links.append(QString::fromStdString(link));
    result.insert(QStringLiteral("links"), links);
    const NextPageChoice next = site.FindNextPage(page, address);
    QJsonObject nextPage;
    nextPage.insert(QStringLiteral("lastPage"), next.lastPage);
    nextPage.insert(QStringLiteral("link"), QString::fromStdString(next.link));
    nextPage.insert(QStringLiteral("base"), QString::fromStdString(next.base));
    result.insert(QStringLiteral("nextPage"), nextPage);
    return result;
}

// Fills a fresh record with the site's ParseDetailsPage, the clean-up path, and keys each field by
// its column caption in Fields order. The date reading is keyed by the day passed in, so calls for
// different days give different keys for the same page.
QJsonObject DetailsResult(const SiteAdapter& site, const std::string& page, QDate readOn)
{
    LeadRecord record;
    site.ParseDetailsPage(page, record);
    QJsonObject result;
    const auto fields = record.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        result.insert(QString::fromUtf8(kLeadColumnCaptions[i]), QString::fromStdString(fields[i]));
    result.insert(QString::fromUtf8(kPostDateKey) + readOn.toString(Qt::ISODate),
                  QString::fromStdString(PostDateOutcome(site, record.DatePosted, readOn)));
    return result;
}

DefinitionCheckResult CheckDefinition(const DefinedSite& site, const std::string& folderPath, QDate today)
{
    DefinitionCheckResult result;
    const SiteDefinition& def = site.Definition();
    // The folder is made absolute so the relative paths in findings are taken against it.
    const QDir folder(QFileInfo(QString::fromStdString(folderPath)).absoluteFilePath());
    if (!folder.exists()) {
        result.lines.push_back("No folder " + folderPath + ".");
        ++result.problems;
        return result;
    }
    // Pages are sorted by relative path, so findings come in a stable order whatever order the
    // directory walk returns.
    QStringList pages;
    QDirIterator it(folder.path(), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << folder.relativeFilePath(it.next());
    pages.sort();

    // Per field: on how many details pages it had a value.
    constexpr std::size_t kFields = 7; // the eight fields but the Details URL
    // found[i] counts the details pages on which field i of record.Fields() had a value.
    std::array<int, kFields> found{};
    int datesRead = 0;
    int adsFoundOn = 0;
    int adLinks = 0;
    int nextFoundOn = 0;
    std::vector<std::string> findings;

    for (const QString& relative : pages) {
        const std::string name = relative.toStdString();
        std::string page;
        if (!ReadFile(folder.filePath(relative), page)) {
            findings.push_back(name + ": cannot be read");
            ++result.problems;
            continue;
        }
        const std::string address = TakeAddressLine(page);
        const HtmlDocument document(page);
        const bool isListing = document.Matches(*def.listing.ready);
        // Without details.ready, a page is a details page when the Headline's selector matches.
        const bool isDetails = def.details.ready ? document.Matches(*def.details.ready)
                                                 : document.Matches(*def.Field(DefinedField::Headline)->css);
        // A page both tests match counts as a listing only if it yields ad links. A details page
        // that also matches listing.ready but has no ad links is treated as details.
        const bool listing = isListing && (!isDetails || !site.AdLinks(document, address).empty());

        QJsonObject actual;
        if (listing) {
            ++result.listingPages;
            actual = ListingResult(site, page, address);
            // The link count is taken from the built result, so the summary and the comparison see
            // the same links.
            const qsizetype links = actual.value(QStringLiteral("links")).toArray().size();
            adLinks += int(links);
            if (links > 0)
                ++adsFoundOn;
            else {
                findings.push_back(name + ": a listing page on which listing.ads finds no ad link");
                ++result.problems;
            }
            // A page counts toward next whenever FindNextPage did not call it the last page.
            if (!actual.value(QStringLiteral("nextPage")).toObject().value(QStringLiteral("lastPage")).toBool())
                ++nextFoundOn;
        } else if (isDetails) {
            ++result.detailsPages;
            LeadRecord record;
            // ReadFields runs with its default clean-up, giving the same fields DetailsResult
            // reports.
            site.ReadFields(document, record);
            const auto fields = record.Fields();
            for (std::size_t i = 0; i < kFields; ++i) {
                if (!fields[i].empty()) {
                    ++found[i];
                    continue;
                }
                // Emails and Phones are not named by the definition: an ad
                // may well have none.
                if (i < 4 || i == 6) {
                    // Fields 0 to 3 share their index with DefinedField, and field 6 is looked up
                    // as DefinedField::DatePosted. An empty field is a problem only when the
                    // definition has a rule for it.
                    const std::size_t defined = i < 4 ? i : std::size_t(DefinedField::DatePosted);
                    if (def.details.fields[defined]) {
                        findings.push_back(name + ": " + kLeadColumnCaptions[i] + " is empty");
                        ++result.problems;
                    }
                }
            }
            bool read = false;
            // Only whether the date reads counts here; the outcome text is dropped.
            PostDateOutcome(site, record.DatePosted, today, &read);
            if (read)
                ++datesRead;
        } else {
            // A page neither test matches is reported but not counted as a problem.
            ++result.otherPages;
            findings.push_back(name + ": neither listing.ready nor " +
                               std::string(def.details.ready ? "details.ready" : "the Headline's selector") +
                               " matches: not checked");
        }

        // The expected file beside the page.
        const QString expectedPath =
            folder.filePath(relative.left(relative.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".expected.json"));
        std::string expectedText;
        // The page's extension is swapped for .expected.json, so a/ad1.html pairs with
        // a/ad1.expected.json. A page without such a file, or whose file cannot be read, is
        // counted but not compared.
        if (!QFile::exists(expectedPath) || !ReadFile(expectedPath, expectedText))
            continue;
        QJsonParseError error{};
        const QJsonDocument expectedDoc = QJsonDocument::fromJson(QByteArray::fromStdString(expectedText), &error);
        if (error.error != QJsonParseError::NoError || !expectedDoc.isObject()) {
            findings.push_back(folder.relativeFilePath(expectedPath).toStdString() + ": not a JSON object");
            ++result.problems;
            continue;
        }
        const QJsonObject expected = expectedDoc.object();
        // An expected file with a "links" key describes a listing page; any other describes a
        // details page.
        const bool expectsListing = expected.contains(QStringLiteral("links"));
        // A kind mismatch, or a page neither test matched, is one problem and skips the
        // comparison.
        if (expectsListing != listing || (!listing && !isDetails)) {
            findings.push_back(name + ": expected a " + (expectsListing ? "listing" : "details") + " page, found " +
                               (listing     ? "a listing page"
                                : isDetails ? "a details page"
                                            : "neither"));
            ++result.problems;
            continue;
        }
        // For details pages, actual is still empty here. Date readings are added only for the days
        // the expected file names, then the fields read on today.
        if (!listing) {
            // The date reading on the day the expected file names.
            for (auto key = expected.begin(); key != expected.end(); ++key) {
                if (!key.key().startsWith(QLatin1String(kPostDateKey)))
                    continue;
                // The day follows the key prefix. A key whose day is not an ISO date stays out of
                // actual, so Compare reports it as not a key of this result.
                const QDate day = QDate::fromString(key.key().mid(int(sizeof kPostDateKey - 1)).trimmed(), Qt::ISODate);
                if (day.isValid()) {
                    const QJsonObject onDay = DetailsResult(site, page, day);
                    actual.insert(key.key(), onDay.value(key.key()));
                }
            }
            const QJsonObject fields = DetailsResult(site, page, today);
            // Today's own date key is skipped, so only the readings for the days the expected file
            // asks for are compared.
            for (auto field = fields.begin(); field != fields.end(); ++field)
                if (!field.key().startsWith(QLatin1String(kPostDateKey)))
                    actual.insert(field.key(), field.value());
        }
        std::vector<std::string> differences;
        Compare({}, expected, actual, differences);
        if (!differences.empty()) {
            findings.push_back(name + " differs from " + folder.relativeFilePath(expectedPath).toStdString() + ":");
            for (const std::string& difference : differences)
                findings.push_back("  " + difference);
            // A page with differences counts as one problem, however many lines it differs in.
            ++result.problems;
        }
    }

    // The summary line comes first, then the per-section tallies, then the findings in page order.
    result.lines.push_back("Checked " + std::to_string(pages.size()) + " pages in " + folderPath + " with " + def.file +
                           ": " + std::to_string(result.listingPages) + " listing, " +
                           std::to_string(result.detailsPages) + " details, " + std::to_string(result.otherPages) +
                           " other.");
    if (result.listingPages > 0) {
        result.lines.push_back("Listing pages:");
        result.lines.push_back("  " + Padded("ads", 13) + std::to_string(adsFoundOn) + " of " +
                               std::to_string(result.listingPages) + " (" + std::to_string(adLinks) + " ad links)");
        if (def.listing.next)
            result.lines.push_back("  " + Padded("next", 13) + std::to_string(nextFoundOn) + " of " +
                                   std::to_string(result.listingPages));
    }
    if (result.detailsPages > 0) {
        result.lines.push_back("Details pages:");
        for (std::size_t i = 0; i < kFields; ++i) {
            std::string line = "  " + Padded(kLeadColumnCaptions[i], 13) + std::to_string(found[i]) + " of " +
                               std::to_string(result.detailsPages);
            // Emails and Phones always count as named. The other fields look up the definition as
            // the empty-field check does.
            const bool named =
                i == 4 || i == 5 || def.details.fields[i < 4 ? i : std::size_t(DefinedField::DatePosted)].has_value();
            if (!named)
                line += " (not in the definition)";
            if (i == 6)
                line += ", read as a date on " + std::to_string(datesRead);
            result.lines.push_back(line);
        }
    }
    for (std::string& finding : findings)
        result.lines.push_back(std::move(finding));
    // The last line gives the problem count, in the singular for exactly one.
    result.lines.push_back(result.problems == 0
                               ? std::string("No problems.")
                               : std::to_string(result.problems) + (result.problems == 1 ? " problem." : " problems."));
    return result;
}

} // namespace tessaly
