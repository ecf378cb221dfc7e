#pragma once
// E-mail addresses in an ad's text, also as posters write them to keep
// robots off: "name at domain dot com", "name [at] domain [dot] com",
// "name (at) domain", "name @ domain", Italian "chiocciola" and "punto".

#include "core/contacts/Contacts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

struct FoundEmail {
    std::size_t pos = 0; // where the address starts in the text (bytes)
    std::string address; // as written, the domain in lower case
};

// The addresses of one text (character references already decoded), in
// text order. Not taken: file names ("logo@2x.png"), handles and CSS
// at-rules without a name before the "@", "at" between ordinary words.
std::vector<FoundEmail> FindEmailAddresses(std::string_view text);

// The addresses of a "mailto:" link (several, comma-separated, are all
// taken; the query part is not), none for any other link.
std::vector<std::string> EmailAddressesOfLink(std::string_view href);

// Whether an address is the site's own (see ContactRules).
bool IsSitesOwnAddress(std::string_view address, const ContactRules& rules);

} // namespace tessaly
