#pragma once
// E-mail addresses and phone numbers found in an ad's text.

#include <string>
#include <string_view>

namespace tessaly {

// The Backpage site's abuse address; never returned by ExtractEmails.
extern const char* const kAbuseEmailAddress;

// Comma-separated, in order of appearance, each at most once.
std::string ExtractEmails(std::string_view text);
std::string ExtractPhones(std::string_view text);

} // namespace tessaly
