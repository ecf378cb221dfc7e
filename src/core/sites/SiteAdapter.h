#pragma once
// One classified-ad site as the harvest knows it. Everything that is
// particular to a site lives in its adapter (CraigslistSite, BackpageSite,
// KijijiSite, BakecaSite): its names, its site-list entry, the markers of a
// complete listing page, the listing walk, the details parser, the
// next-page rule and the reading of its date texts. The steps all sites
// share (the listing loop around intake, the fetch before the details
// parse, the next-page walk, the completeness test) are the non-virtual
// members here, so an adapter supplies only what differs.
//
// The adapters are stateless; SiteRegistry owns one of each built-in site
// and one DefinedSite per site definition file.

#include "core/intake/ISiteDates.h"
#include "core/intake/LeadRecord.h"
#include "core/sites/NextPage.h"
#include "core/sites/SiteContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

class ListingWalker;

// A listing page of the site counts as loaded when its text holds both
// markers, anywhere, in any order (exact and case-sensitive, against the
// browser's serialisation).
struct CompletenessMarkers {
    const char* first;
    const char* second;
};

// The signs of a challenge page every site shares: the captcha widgets and
// the browser checks of the common guards, and the question they ask.
extern const std::vector<const char*> kCommonChallengeSigns;

class SiteAdapter : public ISiteDates {
public:
    ~SiteAdapter() override = default;

    // The site's key: lower case, no blanks ("craigslist"). Tools take it on
    // their command line; the golden test data and the sample sites are
    // filed under it.
    virtual const char* Key() const = 0;
    // The site's name for people ("Craigslist").
    virtual const char* Name() const = 0;
    // The site's entry in the window's site list, exactly as shown: for
    // the built-in sites "<home page address> (<region>)".
    virtual const char* HomeEntry() const = 0;
    // Where the browser goes when the site is chosen: by default the
    // address part of HomeEntry.
    virtual std::string HomeAddress() const;
    // The ISO 3166 country the site's phone numbers belong to ("US", "IT");
    // empty when the site does not say.
    virtual std::string Region() const { return {}; }

    // Whether the site's details parser fills the record field of this
    // column (kLeadColumnCaptions); by default the five the built-in sites
    // read from the page: Category, Location, Headline, Description and
    // Date Posted. A run warns when one of them comes back empty for most
    // of its ads.
    virtual bool FillsField(std::size_t column) const;

    // Whether the listing pages are read as the browser's live document
    // (IBrowser::ReadDocument, the whole page as the browser serialises it)
    // instead of the classic serialisation of its body that the built-in
    // sites' markers are written in.
    virtual bool ReadsLiveDocument() const { return false; }

    virtual CompletenessMarkers Completeness() const = 0;

    // A walker over the ad links of one listing page (the browser's
    // serialisation), positioned before the first ad.
    virtual std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const = 0;
    // The same for a page shown at `address`, which relative links resolve
    // against; the built-in sites' walkers need no address.
    virtual std::unique_ptr<ListingWalker> WalkListingAt(const std::string& page, const std::string& address) const;

    // Fills the record's seven details fields (all but the Details URL) from
    // a details page in memory. Never fails: missing markers leave fields
    // empty or cut short.
    virtual void ParseDetailsPage(const std::string& page, LeadRecord& record) const = 0;
    // A fetched details page: false, the record left alone, when it is the
    // page a site shows a client it takes for a robot (IsChallengePage);
    // otherwise the page parsed into the record with clean-up as asked
    // (ParseDetailsPage of DetailsSteps.h). When asFound is given it gets the
    // e-mails and phones of the parse without clean-up: the record's own
    // with LeadCleanUp::Off, else those of a second parse with Off.
    virtual bool ReadDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp, Contacts* asFound) const;
    // The same with clean-up.
    bool ReadDetails(const std::string& page, LeadRecord& record) const
    {
        return ReadDetails(page, record, LeadCleanUp::On, nullptr);
    }

    // The site's next-page rule for a listing page shown at address.
    virtual NextPageRule NextPage(const std::string& page, const std::string& address) const = 0;

    // Texts a details page of the site carries (exact, case-sensitive); a
    // page with none of them is no ad page.
    virtual std::vector<const char*> DetailsMarkers() const = 0;
    // Signs of the page a site shows instead of an ad to a client it takes
    // for a robot, matched in any letter case. All sites share the common
    // ones (kCommonChallengeSigns); a site adds those of its own guard.
    virtual std::vector<const char*> ChallengeSigns() const;

    // ---- steps every site shares ----------------------------------------

    // By default: both completeness markers are in the page.
    virtual bool IsListingPageComplete(const std::string& page) const;

    // The details URLs RunListing would fetch, in page order.
    std::vector<std::string> ListingLinks(const std::string& page, const std::string& address = {}) const;

    // Walks the ads of one listing page: stop flag before each ad, details
    // fetch and parse, intake with this site's date reading. Returns when
    // the page ends, the stop flag is set, intake ends the run or the site
    // refuses an ad (the session's Block then says which). A run resumed on
    // this page (the session's ResumeAt, taken and cleared here) begins at
    // the refused ad. Lets intake's ConversionError through. `address` is
    // where the browser shows the page.
    void RunListing(SiteContext& ctx, const std::string& page, const std::string& address = {}) const;

    // Fetches one details page and parses it with the context's clean-up
    // (and its asFound); leaves the record as it is when the fetch fails. When the site refuses it (IsBlockingStatus,
    // or a challenge page) the record is left alone too and the refusal is given back (its adIndex is for the caller to
    // fill in).
    std::optional<SiteBlock> FetchDetails(SiteContext& ctx, const std::string& url, LeadRecord& record) const;

    // A page with none of the site's details markers that shows one of its
    // challenge signs.
    bool IsChallengePage(const std::string& page) const;
    // 403 (forbidden), 429 (too many requests), 503 (unavailable, which
    // guards in front of sites also answer while they check a client).
    static bool IsBlockingStatus(int httpStatus);

    // Where a resumed walk of `page` begins: the refused ad's index when
    // that link is still there, else the first place of the refused link on
    // the page (the list moved), else the same index.
    int ResumeIndex(const std::string& page, const SiteBlock& block, const std::string& address = {}) const;

    // The next-page link of a listing page shown at address: by default the
    // site's NextPage rule (see NextPage.h).
    virtual NextPageChoice FindNextPage(const std::string& page, const std::string& address) const;
};

} // namespace tessaly
