#include "core/toolkit/ContactExtraction.h"

#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextScan.h"

namespace tessaly {

// Matches are collected in order of appearance; one that occurs anywhere in
// what was collected so far (or in the ignored address) is dropped, so a
// tail of an earlier address is dropped too.
std::string ExtractEmails(std::string_view text, std::string_view ignoredAddress)
{
    detail::SubstringIndex collected;
    for (const detail::TextMatch& m : detail::FindEmailMatches(text)) {
        const std::string address = ReplaceAll(text.substr(m.pos, m.len), "...", "");
        if (collected.Contains(address) || ignoredAddress.find(address) != std::string_view::npos)
            continue;
        collected.Append(address);
        collected.Append(",");
    }
    std::string result = collected.Text();
    if (!result.empty())
        result.pop_back();
    return result;
}

std::string ExtractPhones(std::string_view text)
{
    detail::SubstringIndex collected;
    for (const detail::TextMatch& m : detail::FindPhoneMatches(text)) {
        const std::string_view phone = text.substr(m.pos, m.len);
        if (phone.size() <= 6)
            continue;
        // Dates and years of the ads' own time are not phone numbers.
        if (phone.find("2009") != std::string_view::npos || phone.find("2010") != std::string_view::npos ||
            phone.find("2011") != std::string_view::npos)
            continue;
        if (collected.Contains(phone))
            continue;
        collected.Append(phone);
        collected.Append(",");
    }
    std::string result = collected.Text();
    if (!result.empty())
        result.pop_back();
    return result;
}

} // namespace tessaly
