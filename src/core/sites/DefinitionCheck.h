#pragma once
// Runs a site definition over saved pages, the way a user proves a
// definition before a harvest (tessaly-extract --check): the pages of a
// folder (and its subfolders) are told apart by listing.ready and
// details.ready, every field is counted on the pages it was found on, and a
// page with an expected-result file beside it (<page>.expected.json, in the
// shape of the golden files) is compared with it.

#include "core/sites/DefinedSite.h"

#include <QDate>
#include <QJsonObject>

#include <string>
#include <vector>

namespace tessaly {

struct DefinitionCheckResult {
    // The report, one line per entry, for people.
    std::vector<std::string> lines;
    // Fields the definition names that came back empty on a details page,
    // listing pages without an ad link, and differences from expected
    // files: each makes the check fail.
    int problems = 0;
    int listingPages = 0;
    int detailsPages = 0;
    int otherPages = 0;
};

// `today` reads relative dates for the summary; an expected file's
// "Post date read on <day>" is read on that day.
DefinitionCheckResult CheckDefinition(const DefinedSite& site, const std::string& folder, QDate today);

// A saved listing page may start with "<!-- address: <url> -->", the
// address it was shown at; gives that address and takes the line off.
std::string TakeAddressLine(std::string& page);

// A parse as an expected file holds it. Listing: "complete", "links" and
// "nextPage" ("lastPage", "link", "base"). Details: the eight fields under
// their column captions, and "Post date read on <readOn>": the date, or
// "error: <why>" for a text the site does not read.
QJsonObject ListingResult(const DefinedSite& site, const std::string& page, const std::string& address);
QJsonObject DetailsResult(const SiteAdapter& site, const std::string& page, QDate readOn);

} // namespace tessaly
