#include "MarkupHelpers.h"

#include "TextScan.h"

#include <limits>

namespace tessaly {

namespace {

bool IsBlank(unsigned char c) { return c <= 32; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Where the cut of ExtractBetween lands in a text: the result is
// text[resultPos, resultPos + resultLen) and the text keeps everything from
// `consumed` on.
struct Cut {
    std::size_t consumed = 0;
    std::size_t resultPos = 0;
    std::size_t resultLen = 0;
};

Cut CutBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker)
{
    const std::size_t p = detail::FindAsciiNoCase(text, startMarker);
    if (p == std::string_view::npos)
        return {};
    const std::size_t after = p + startMarker.size();
    const std::size_t q = detail::FindAsciiNoCase(text.substr(after), endMarker);
    if (q == std::string_view::npos)
        return {after, after, 0};
    return {after + q, after, q};
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

} // namespace

// ---- whole numbers ---------------------------------------------------------


// Decimal integer: leading spaces skipped, optional sign, then digits to the
// very end. Anything else (empty, a trailing blank, out of range) fails.
std::optional<int> TryToInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

int ToInt(std::string_view text)
{
    if (const auto value = TryToInt(text))
        return *value;
    throw ConversionError(Quoted(text) + " is not a valid integer value");
}

// ---- markup and string helpers ------------------------------------------

std::string ExtractBetween(TextCursor& source, std::string_view startMarker, std::string_view endMarker)
{
    const std::string_view rest = source.Rest();
    const Cut cut = CutBetween(rest, startMarker, endMarker);
    std::string result(rest.substr(cut.resultPos, cut.resultLen));
    source.Advance(cut.consumed);
    return result;
}

std::string ExtractBetween(std::string& source, std::string_view startMarker, std::string_view endMarker)
{
    const Cut cut = CutBetween(source, startMarker, endMarker);
    std::string result = source.substr(cut.resultPos, cut.resultLen);
    source.erase(0, cut.consumed);
    return result;
}

// Each '<' through the first '>' after it goes; a '<' that is never closed
// drops the rest of the text (the result never holds a '<').
std::string StripTags(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        i = close + 1;
    }
    return out;
}

// A line break outside a tag separates words: it becomes one space before
// the next text byte (none at the start or end of the text, none next to a
// blank that is kept), or "Line1<LF>Line2" would read "Line1Line2". A NUL is
// an ordinary byte here: the text after it is kept (the export turns control
// bytes into spaces).
std::string HtmlToText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    bool lineBreak = false;  // one was seen since the last byte kept
    const auto keep = [&](char c) {
        if (lineBreak && !out.empty() && c != ' ' && c != '\t' && out.back() != ' ' && out.back() != '\t')
            out.push_back(' ');
        lineBreak = false;
        out.push_back(c);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lineBreak = lineBreak || !inTag;
            continue;
        }
        if (c == '<') {
            inTag = true;
            continue;
        }
        if (c == '>') {
            inTag = false;
            continue;
        }
        if (inTag)
            continue;
        if (c == '\t' || c == ' ') {
            // The raw next byte decides (none after the end).
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (next == '\t' || next == '\n' || next == '\r' || next == ' ' || next == '<')
                continue;
        }
        keep(c);
    }
    // "&amp;" last, so '&amp;lt;' stays '&lt;'.
    out = ReplaceAll(out, "&quot;", "\"");
    out = ReplaceAll(out, "&apos;", "'");
    out = ReplaceAll(out, "&gt;", ">");
    out = ReplaceAll(out, "&lt;", "<");
    out = ReplaceAll(out, "&amp;", "&");
    return out;
}

namespace {

constexpr int kFirstEntityCode = 33;
constexpr int kLastEntityCode = 125;

// The code of a reference "&#<digits>;" (no leading zero, 33..125) that
// starts at text[i], or -1.
int ReferenceCodeAt(std::string_view text, std::size_t i)
{
    if (i + 4 > text.size() || text[i] != '&' || text[i + 1] != '#' || text[i + 2] == '0')
        return -1;
    int code = 0;
    std::size_t j = i + 2;
    for (; j < text.size() && j < i + 5 && IsDigit(static_cast<unsigned char>(text[j])); ++j)
        code = code * 10 + (text[j] - '0');
    if (j == i + 2 || j >= text.size() || text[j] != ';')
        return -1;
    return (code >= kFirstEntityCode && code <= kLastEntityCode) ? code : -1;
}

// The lowest code >= from that has a reference in text, or -1.
int LowestReferenceCode(std::string_view text, int from)
{
    int lowest = -1;
    for (std::size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 1)) {
        const int code = ReferenceCodeAt(text, i);
        if (code >= from && (lowest < 0 || code < lowest))
            lowest = code;
    }
    return lowest;
}

} // namespace

// Decoding goes code by code, 33 up to 125, each over the whole text, so a
// reference that a decoded byte completes is decoded again only when its code
// is higher ('&#38;#65;' -> '&#65;' -> 'A'). Codes without a reference are
// skipped, which gives the same text as visiting all 93 of them.
std::string DecodeNumericEntities(std::string_view text)
{
    std::string s(text);
    int from = kFirstEntityCode;
    while (from <= kLastEntityCode) {
        const int code = LowestReferenceCode(s, from);
        if (code < 0)
            break;
        s = ReplaceAll(s, "&#" + std::to_string(code) + ";", std::string(1, static_cast<char>(code)));
        from = code + 1;
    }
    return s;
}

std::string CleanWhitespace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            out.push_back(c);
    return Trim(ReplaceAll(out, "&gt;", ">"));
}

std::string SanitizeCsvField(std::string_view text)
{
    // U+00A8 DIAERESIS in UTF-8, the character the export writes for '"'.
    return Trim(ReplaceAll(text, "\"", "\xC2\xA8"));
}

void SplitByChar(char delimiter, std::string_view text, StringList& list)
{
    list.clear();
    std::size_t start = 0;
    for (std::size_t i = text.find(delimiter); i != std::string_view::npos; i = text.find(delimiter, start)) {
        list.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size())
        list.emplace_back(text.substr(start));
}

void CutAtFirst(std::string& text, std::string_view marker)
{
    if (marker.empty())
        return;
    const std::size_t p = text.find(marker);
    if (p != std::string::npos)
        text.erase(p);
}

std::string Trim(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// Left to right, without looking again at replaced text; an empty `from`
// changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, start)) {
        out.append(text.substr(start, p - start));
        out.append(to);
        start = p + from.size();
    }
    out.append(text.substr(start));
    return out;
}

void SplitByString(std::string_view separator, std::string_view text, StringList& list)
{
    list.clear();
    if (separator.empty()) {
        list.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t p = text.find(separator); p != std::string_view::npos; p = text.find(separator, start)) {
        list.emplace_back(text.substr(start, p - start));
        start = p + separator.size();
    }
    list.emplace_back(text.substr(start));
}

} // namespace tessaly
