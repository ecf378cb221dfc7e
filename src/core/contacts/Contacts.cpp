#include "core/contacts/Contacts.h"

#include "core/contacts/EmailAddresses.h"
#include "core/contacts/PhoneNumbers.h"
#include "core/toolkit/MarkupHelpers.h"

#include <unordered_set>

namespace tessaly {

namespace {

// A comma-separated list that takes each entry once, by a key.
class ListOnce {
public:
    void Add(const std::string& entry, const std::string& key)
    {
        if (!seen_.insert(key).second)
            return;
        if (!text_.empty())
            text_ += ',';
        text_ += entry;
    }
    std::string Take() { return std::move(text_); }

private:
    std::unordered_set<std::string> seen_;
    std::string text_;
};

} // namespace

Contacts FindContacts(const ContactSources& sources, std::string_view region, std::string_view detailsUrl,
                      const ContactRules& rules)
{
    const std::vector<std::string> postingIds = PostingIds(detailsUrl);
    ListOnce emails;
    ListOnce phones;
    // "Ann@Example.com" and "ann at example dot com" are one address.
    const auto addEmail = [&](const std::string& address) {
        if (!IsSitesOwnAddress(address, rules))
            emails.Add(address, AsciiLower(address));
    };
    for (const std::string& text : sources.texts) {
        const std::string decoded = DecodeCharacterReferences(text);
        for (const FoundEmail& email : FindEmailAddresses(decoded))
            addEmail(email.address);
        for (const FoundPhone& phone : FindPhoneNumbers(decoded, region, postingIds))
            phones.Add(phone.e164, phone.e164);
    }
    for (const std::string& link : sources.links) {
        for (const std::string& address : EmailAddressesOfLink(link))
            addEmail(address);
        if (const std::string phone = PhoneNumberOfLink(link, region); !phone.empty()) {
            // A link's number is the poster's own: the posting-id rule does
            // not apply to it.
            phones.Add(phone, phone);
        }
    }
    return {emails.Take(), phones.Take()};
}

} // namespace tessaly
