#pragma once
// Steps the sites' details parsers share.

#include <string>
#include <string_view>

namespace tessaly {

// The e-mail addresses of an ad's text (ExtractEmails), without the abuse
// mailbox every site's text is filtered with.
std::string ExtractAdEmails(std::string_view text);

// Appends extra to phones (behind) unless it is empty or already a part of it.
void AppendPhones(std::string& phones, const std::string& extra);
// Puts extra in front of phones unless it is empty or already a part of it.
void PrependPhones(std::string& phones, const std::string& extra);

} // namespace tessaly
