#pragma once
// The contacts of an ad: the e-mail addresses and phone numbers a person can
// use to reach its poster, read from the ad's own texts and links. Every
// details parser ends with this step (the built-in sites' adapters and the
// sites defined as data); it knows no site beyond what it is handed.

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Where an ad's contacts are looked for.
struct ContactSources {
    // The ad's texts as a person reads them (UTF-8, tags gone), in page
    // order: its headline, body, reply or contact line. Character references
    // left in them are decoded here.
    std::vector<std::string> texts;
    // Raw href values of the links in those parts. "mailto:" and "tel:"
    // (also "callto:", "sms:", WhatsApp's wa.me) are read; others ignored.
    std::vector<std::string> links;
};

// What the site says about its own addresses.
struct ContactRules {
    // The site's own mailboxes (an abuse address, a help desk): never a
    // poster's contact. Compared without letter case.
    std::vector<std::string> ownAddresses;
    // The site's own mail domains ("craigslist.org"). Their role mailboxes
    // (abuse@, help@, noreply@, ...) are left out like ownAddresses; every
    // other address there, the anonymous reply addresses that forward to
    // the poster, is kept.
    std::vector<std::string> ownDomains;
};

// The fields of LeadRecord: each once, in the order found, comma-separated.
struct Contacts {
    std::string emails; // domain in lower case: "Ann.Lee@example.com"
    std::string phones; // E.164: "+13056101845"
};

// The contacts of one ad. region is the ISO 3166 code of the country whose
// numbers a number without country code is read as ("US", "IT"); empty
// means only numbers written with their country code are taken.
// detailsUrl is the ad's address: the digits in it (the posting id) are
// never taken for a phone number.
Contacts FindContacts(const ContactSources& sources, std::string_view region, std::string_view detailsUrl,
                      const ContactRules& rules = {});

} // namespace tessaly
