#pragma once
// A site described by a SiteDefinition: the listing pages are read from the
// browser's live document, the details pages parsed as a browser parses
// them, and every value taken with the definition's CSS selectors.

#include "core/contacts/Contacts.h"
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteAdapter.h"
#include "core/sites/SiteDefinition.h"

#include <QUrl>

#include <array>

namespace tessaly {

class HtmlDocument;
class HtmlElement;

class DefinedSite : public SiteAdapter, public CleanUpParser {
public:
    explicit DefinedSite(SiteDefinition definition);

    const SiteDefinition& Definition() const { return def_; }

    const char* Key() const override { return def_.key.c_str(); }
    const char* Name() const override { return def_.name.c_str(); }
    // The site list shows the name.
    const char* HomeEntry() const override { return def_.name.c_str(); }
    std::string HomeAddress() const override { return def_.home; }
    std::string Region() const override { return def_.region; }
    bool ReadsLiveDocument() const override { return true; }
    // The fields the definition names.
    bool FillsField(std::size_t column) const override;

    // listing.ready matches.
    bool IsListingPageComplete(const std::string& page) const override;
    // The ads' links (an element's href, the first href inside it, else
    // its data-href, data-url or data-link), resolved against the page (its
    // <base>, else address), in page order, each once; links that are no
    // web address are passed over.
    std::unique_ptr<ListingWalker> WalkListingAt(const std::string& page, const std::string& address) const override;
    std::unique_ptr<ListingWalker> WalkListing(const std::string& page) const override;
    // listing.next's link, resolved as the ads' are; none: the last page.
    NextPageChoice FindNextPage(const std::string& page, const std::string& address) const override;

    // A page that details.ready does not match is a refusal. Without
    // details.ready, a page on which the Headline is not found and that
    // shows a challenge sign is one.
    using SiteAdapter::ReadDetails;
    bool ReadDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp,
                     Contacts* asFound) const override;
    // With clean-up.
    void ParseDetailsPage(const std::string& page, LeadRecord& record) const override;
    // The contacts step reads the contacts either way; without clean-up
    // the contacts are as ReadFields says.
    void ParseDetails(const std::string& page, LeadRecord& record, LeadCleanUp cleanUp) const override;

    // The today and yesterday words (the text is the word, or starts with
    // it and a non-letter), then each format with the locale's names on the
    // whole text, then on its leading words; a text none reads throws
    // ConversionError.
    QDate ReadPostDate(const std::string& text, QDate today) const override;

    // Not used by a defined site (its tests above replace them).
    CompletenessMarkers Completeness() const override { return {"", ""}; }
    NextPageRule NextPage(const std::string& page, const std::string& address) const override;
    std::vector<const char*> DetailsMarkers() const override { return {}; }

    // The links of a listing page as WalkListingAt takes them.
    std::vector<std::string> AdLinks(const HtmlDocument& page, const std::string& address) const;
    // The details fields of a parsed page. The fields are the same either
    // way. The contacts are read from the same texts of the page (the
    // contact elements, else the description and headline) both ways: with
    // clean-up by the contacts step (FindContacts, which also reads the
    // links in them); without, by the first releases' extraction
    // (ExtractEmails, ExtractPhones of the toolkit) over those texts one
    // after another, links not read: a plain stand-in for the extraction a
    // defined site never had. asFound, when given, gets the latter in
    // either case.
    void ReadFields(const HtmlDocument& page, LeadRecord& record, LeadCleanUp cleanUp = LeadCleanUp::On,
                    Contacts* asFound = nullptr) const;

private:
    SiteDefinition def_;
    ContactRules contactRules_;
};

// The attributes that hold the address scripts open on a click of an ad's
// card that has no link.
inline constexpr std::array<const char*, 3> kScriptLinkAttributes = {"data-href", "data-url", "data-link"};
// The address an ad's element leads to, as written in the page: its link
// (its own href or the first one inside it), else one of
// kScriptLinkAttributes.
std::string AdLinkOf(const HtmlElement& element);

// One field's value on a parsed page (see FieldRule).
std::string FieldValue(const HtmlDocument& page, const FieldRule& rule);

// What a page's links resolve against: its <base href> (itself resolved
// against address), else address.
QUrl PageBase(const HtmlDocument& page, const std::string& address);
// `link` resolved against base, without its fragment. Empty for a link that
// is no web address (javascript:, mailto:, an empty or "#..." href).
std::string ResolveLink(const QUrl& base, const std::string& link);

} // namespace tessaly
