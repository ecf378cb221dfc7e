#pragma once
// Straightforward versions of toolkit algorithms that were rewritten for
// speed, kept as the reference the tests and fuzz targets compare against:
// a cursor that searches afresh every time, and the code-by-code entity
// decoder that rescans the whole text once per code.

#include "core/toolkit/MarkupHelpers.h"

#include <algorithm>
#include <string>

namespace tessaly::reference {

// The rest of the text as a string; every search from scratch.
struct NaiveCursor {
    static constexpr std::size_t npos = std::string::npos;
    std::string rest;

    static std::size_t FindNoCase(const std::string& hay, const std::string& needle, std::size_t from)
    {
        if (needle.empty() || from > hay.size())
            return npos;
        return AsciiLower(hay).find(AsciiLower(needle), from);
    }

    std::size_t FindFrom(std::size_t offset, const std::string& marker, bool ignoreCase) const
    {
        if (ignoreCase)
            return FindNoCase(rest, marker, offset);
        return rest.find(marker, offset);
    }

    std::string ExtractBetween(const std::string& start, const std::string& end)
    {
        const std::size_t p = FindNoCase(rest, start, 0);
        if (p == npos)
            return "";
        rest.erase(0, p + start.size());
        const std::size_t q = FindNoCase(rest, end, 0);
        if (q == npos)
            return "";
        std::string result = rest.substr(0, q);
        rest.erase(0, q);
        return result;
    }

    void Advance(std::size_t n) { rest.erase(0, std::min(n, rest.size())); }
};

// For each code 33..125 in ascending order, every "&#<code>;" of the whole
// text replaced by the byte.
inline std::string DecodeNumericEntities(std::string text)
{
    for (int code = 33; code <= 125; ++code)
        text = ReplaceAll(text, "&#" + std::to_string(code) + ";", std::string(1, static_cast<char>(code)));
    return text;
}

} // namespace tessaly::reference
