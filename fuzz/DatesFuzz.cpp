// The four posting-date parsers on arbitrary text and an arbitrary "today":
// each returns a valid date or throws ConversionError, nothing else. The
// year-less Italian form never gives a date after today.
#include "core/toolkit/PostDates.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t seed = 0;
    std::memcpy(&seed, data, 4);
    // Days from 1 Jan 1900 to about 2173: every turn of the year, leap or not.
    const QDate today = QDate(1900, 1, 1).addDays(seed % 100000);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    using Parser = QDate (*)(std::string_view, QDate);
    const Parser parsers[] = {tessaly::ParseIsoPostDate, tessaly::ParseEnglishPostDate, tessaly::ParseItalianPostDate,
                              tessaly::ParseSlashPostDate};
    for (std::size_t i = 0; i < std::size(parsers); ++i) {
        try {
            const QDate date = parsers[i](text, today);
            if (!date.isValid())
                __builtin_trap();
            if (parsers[i] == tessaly::ParseItalianPostDate && date > today)
                __builtin_trap();
        } catch (const tessaly::ConversionError&) {
        }
    }
    return 0;
}
