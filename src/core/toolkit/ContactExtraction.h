#pragma once
// E-mail addresses and phone numbers found in an ad's text.

#include <string>
#include <string_view>

namespace tessaly {

// Comma-separated, in order of appearance, each at most once. Addresses
// that are ignoredAddress or a part of it are never returned (the site
// adapters pass a site's abuse mailbox, see DetailsSteps.h).
std::string ExtractEmails(std::string_view text, std::string_view ignoredAddress);
// Comma-separated, in order of appearance, each at most once.
std::string ExtractPhones(std::string_view text);

} // namespace tessaly
