// E-mail and phone extraction on arbitrary text, checked against what the
// result must look like: comma-joined, no empty item, each item a piece of
// the text (e-mails: of the text with "..." removed, since a match can
// neither begin nor end inside a run of periods), and the ignored address
// never among the e-mails, not even a part of it.
#include "core/toolkit/ContactExtraction.h"
#include "core/toolkit/MarkupHelpers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// An abuse mailbox like the ones the site adapters filter out.
constexpr std::string_view kIgnoredAddress = "abuse@craigslist.org";

void CheckList(const std::string& list, const std::string& text, bool emails)
{
    if (list.empty())
        return;
    if (list.front() == ',' || list.back() == ',' || list.find(",,") != std::string::npos)
        __builtin_trap();
    tessaly::StringList items;
    tessaly::SplitByChar(',', list, items);
    const std::string source = emails ? tessaly::ReplaceAll(text, "...", "") : text;
    for (const std::string& item : items) {
        if (!emails && item.size() <= 6)
            __builtin_trap();
        if (!emails && text.find(item) == std::string::npos)
            __builtin_trap();
        if (emails && (item.find('@') == std::string::npos || source.find(item) == std::string::npos))
            __builtin_trap();
        if (emails && kIgnoredAddress.find(item) != std::string_view::npos)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckList(tessaly::ExtractEmails(text, kIgnoredAddress), text, true);
    CheckList(tessaly::ExtractPhones(text), text, false);
    return 0;
}
