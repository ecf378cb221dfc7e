#include "core/toolkit/MarkupHelpers.h"

#include "core/toolkit/TextScan.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

bool IsBlank(unsigned char c)
{
    return c <= 32;
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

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

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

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
    const long long limit =
        negative ? -static_cast<long long>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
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
    // Both searches go through the cursor, which remembers their answers:
    // that keeps a walk linear when a marker stops occurring.
    constexpr bool kIgnoreCase = true;
    const std::size_t p = source.FindFrom(0, startMarker, kIgnoreCase);
    if (p == TextCursor::npos)
        return {};
    const std::size_t after = p + startMarker.size();
    const std::size_t q = source.FindFrom(after, endMarker, kIgnoreCase);
    if (q == TextCursor::npos) {
        source.Advance(after);
        return {};
    }
    std::string result(source.Rest().substr(after, q - after));
    source.Advance(q);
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
    bool lineBreak = false; // one was seen since the last byte kept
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

// Whether the byte a reference decodes to can itself be part of a reference
// ("&#", digits, ';'): only these codes can make new references.
bool CanFormReference(int code)
{
    return code == '#' || code == '&' || code == ';' || (code >= '0' && code <= '9');
}

// One pass: right when no reference decodes to a byte that could build
// another one, because then the references present at the start are exactly
// the ones that get decoded.
std::string DecodeInOnePass(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 1)) {
        const int code = ReferenceCodeAt(text, i);
        if (code < 0)
            continue;
        out.append(text.substr(start, i - start));
        out.push_back(static_cast<char>(code));
        start = text.find(';', i) + 1;
        i = start - 1;
    }
    out.append(text.substr(start));
    return out;
}

// The code-by-code decoding, replayed on a linked list of the bytes: each
// reference is collapsed into its first byte at the step of its code, and a
// collapse that yields '#', '&', a digit or ';' may complete a new reference
// around that byte, which is queued for its own code when that is still to
// come. References never overlap (only their first byte is '&'), so one
// collapse never disturbs another reference, and every step costs only its
// own references: linear in the text.
template <typename Index>
std::string DecodeOnLinkedBytes(std::string_view text)
{
    constexpr Index kNone = std::numeric_limits<Index>::max();
    const Index n = static_cast<Index>(text.size());
    std::string bytes(text);
    // Filled right below: no zeroing first (these are the bulk of the work
    // on a text made of references).
    const auto next = std::make_unique_for_overwrite<Index[]>(n);
    const auto prev = std::make_unique_for_overwrite<Index[]>(n);
    for (Index i = 0; i < n; ++i) {
        next[i] = i + 1 < n ? i + 1 : kNone;
        prev[i] = i > 0 ? i - 1 : kNone;
    }
    // The code of the reference that starts at byte s, -1 if none; its last
    // byte goes to `last`, and `covers` tells whether byte `target` is in it.
    auto codeAt = [&](Index s, Index& last, Index target, bool& covers) -> int {
        covers = s == target;
        if (bytes[s] != '&')
            return -1;
        Index p = next[s];
        if (p == kNone || bytes[p] != '#')
            return -1;
        covers = covers || p == target;
        p = next[p];
        if (p == kNone || bytes[p] == '0')
            return -1;
        int code = 0;
        int digits = 0;
        while (p != kNone && digits < 3 && IsDigit(static_cast<unsigned char>(bytes[p]))) {
            covers = covers || p == target;
            code = code * 10 + (bytes[p] - '0');
            ++digits;
            p = next[p];
        }
        if (digits == 0 || p == kNone || bytes[p] != ';')
            return -1;
        covers = covers || p == target;
        last = p;
        return (code >= kFirstEntityCode && code <= kLastEntityCode) ? code : -1;
    };

    std::array<std::vector<Index>, kLastEntityCode + 1> pending;
    for (std::size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 1)) {
        const int code = ReferenceCodeAt(text, i);
        if (code >= 0)
            pending[code].push_back(static_cast<Index>(i));
    }
    for (int code = kFirstEntityCode; code <= kLastEntityCode; ++code) {
        for (const Index s : pending[code]) {
            Index last = kNone;
            bool covers = false;
            if (codeAt(s, last, kNone, covers) != code)
                continue; // cannot happen: nothing touches a pending reference
            const Index after = next[last];
            bytes[s] = static_cast<char>(code);
            next[s] = after;
            if (after != kNone)
                prev[after] = s;
            if (!CanFormReference(code))
                continue;
            // A new reference holding byte s starts at the nearest '&' at or
            // before it, at most five bytes back ("&#125;").
            Index t = s;
            for (int back = 0; t != kNone && bytes[t] != '&' && back < 5; ++back)
                t = prev[t];
            if (t == kNone || bytes[t] != '&')
                continue;
            const int formed = codeAt(t, last, s, covers);
            // A reference of a code already done (this one included) stays.
            if (formed > code && covers)
                pending[formed].push_back(t);
        }
        pending[code] = {};
    }
    std::string out;
    out.reserve(text.size());
    for (Index i = 0; i != kNone; i = next[i])
        out.push_back(bytes[i]);
    return out;
}

} // namespace

// Decoding goes code by code, 33 up to 125, each over the whole text, so a
// reference that a decoded byte completes is decoded again only when its code
// is higher ('&#38;#65;' -> '&#65;' -> 'A'). The result is that of the
// code-by-code replacement; it is computed in linear time.
std::string DecodeNumericEntities(std::string_view text)
{
    bool canFormMore = false;
    bool any = false;
    for (std::size_t i = text.find("&#"); i != std::string_view::npos; i = text.find("&#", i + 1)) {
        const int code = ReferenceCodeAt(text, i);
        any = any || code >= 0;
        canFormMore = canFormMore || (code >= 0 && CanFormReference(code));
    }
    if (!any)
        return std::string(text);
    if (!canFormMore)
        return DecodeInOnePass(text);
    if (text.size() < std::numeric_limits<std::uint32_t>::max())
        return DecodeOnLinkedBytes<std::uint32_t>(text);
    return DecodeOnLinkedBytes<std::size_t>(text);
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
    // Counted first, so a text of a great many pieces fills the list without
    // moving it around as it grows.
    std::size_t pieces = 1;
    for (std::size_t p = text.find(separator); p != std::string_view::npos;
         p = text.find(separator, p + separator.size()))
        ++pieces;
    list.reserve(pieces);
    std::size_t start = 0;
    for (std::size_t p = text.find(separator); p != std::string_view::npos; p = text.find(separator, start)) {
        list.emplace_back(text.substr(start, p - start));
        start = p + separator.size();
    }
    list.emplace_back(text.substr(start));
}

// ---- text as a person reads it ---------------------------------------------

namespace {

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

struct NamedReference {
    std::string_view name;
    char32_t code;
};

// The named references found in ad pages: markup's own, blanks and dashes,
// currency, quotes, the accented letters of Italian, French and Spanish
// text, and the ones that spell an address ("&commat;", "&period;").
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'},     {"lt", '<'},      {"gt", '>'},       {"quot", '"'},     {"apos", '\''},    {"nbsp", ' '},
    {"ensp", ' '},    {"emsp", ' '},    {"thinsp", ' '},   {"commat", '@'},   {"period", '.'},   {"comma", ','},
    {"colon", ':'},   {"lpar", '('},    {"rpar", ')'},     {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
    {"bull", 0x2022}, {"middot", 0xB7}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"laquo", 0xAB},  {"raquo", 0xBB},  {"euro", 0x20AC},  {"pound", 0xA3},   {"yen", 0xA5},     {"cent", 0xA2},
    {"copy", 0xA9},   {"reg", 0xAE},    {"trade", 0x2122}, {"deg", 0xB0},     {"sup2", 0xB2},    {"sup3", 0xB3},
    {"frac12", 0xBD}, {"frac14", 0xBC}, {"times", 0xD7},   {"sect", 0xA7},    {"agrave", 0xE0},  {"aacute", 0xE1},
    {"acirc", 0xE2},  {"auml", 0xE4},   {"egrave", 0xE8},  {"eacute", 0xE9},  {"ecirc", 0xEA},   {"euml", 0xEB},
    {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},   {"iuml", 0xEF},    {"ograve", 0xF2},  {"oacute", 0xF3},
    {"ocirc", 0xF4},  {"ouml", 0xF6},   {"ugrave", 0xF9},  {"uacute", 0xFA},  {"ucirc", 0xFB},   {"uuml", 0xFC},
    {"ccedil", 0xE7}, {"ntilde", 0xF1}, {"szlig", 0xDF},   {"Agrave", 0xC0},  {"Aacute", 0xC1},  {"Auml", 0xC4},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Igrave", 0xCC},  {"Ograve", 0xD2},  {"Oacute", 0xD3},  {"Ouml", 0xD6},
    {"Ugrave", 0xD9}, {"Uuml", 0xDC},   {"Ccedil", 0xC7},  {"Ntilde", 0xD1},  {"iexcl", 0xA1},   {"iquest", 0xBF},
    {"ordf", 0xAA},   {"ordm", 0xBA},
};

bool IsAsciiAlnum(unsigned char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The character of the reference at text[i] ('&'), with its length; 0 when
// there is none.
char32_t ReferenceAt(std::string_view text, std::size_t i, std::size_t& length)
{
    constexpr std::size_t kLongestReference = 12; // "&#x0010FFFF;" and every name above
    const std::size_t semicolon = text.find(';', i + 1);
    if (semicolon == std::string_view::npos || semicolon - i > kLongestReference || semicolon == i + 1)
        return 0;
    const std::string_view body = text.substr(i + 1, semicolon - i - 1);
    length = semicolon - i + 1;
    if (body[0] != '#') {
        for (const NamedReference& ref : kNamedReferences)
            if (ref.name == body)
                return ref.code;
        return 0;
    }
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    std::uint32_t code = 0;
    for (const char c : digits) {
        const unsigned char u = static_cast<unsigned char>(c);
        std::uint32_t value = 0;
        if (IsDigit(u))
            value = u - '0';
        else if (hex && u >= 'a' && u <= 'f')
            value = u - 'a' + 10;
        else if (hex && u >= 'A' && u <= 'F')
            value = u - 'A' + 10;
        else
            return 0;
        code = code * (hex ? 16 : 10) + value;
        if (code > 0x10FFFF)
            return 0;
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return code;
}

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Elements that break a line (or a block) where they start or end: words on
// either side of them are separate words.
bool BreaksWords(std::string_view name)
{
    static constexpr std::string_view kBreaking[] = {
        "address", "article",  "aside",      "blockquote", "br",      "caption", "center", "dd",    "div",  "dl",
        "dt",      "fieldset", "figcaption", "figure",     "footer",  "form",    "h1",     "h2",    "h3",   "h4",
        "h5",      "h6",       "header",     "hr",         "img",     "input",   "legend", "li",    "main", "nav",
        "ol",      "option",   "p",          "pre",        "section", "select",  "table",  "tbody", "td",   "textarea",
        "tfoot",   "th",       "thead",      "title",      "tr",      "ul"};
    for (const std::string_view breaking : kBreaking)
        if (breaking == name)
            return true;
    return false;
}

// Where the content of a script or style element ends: at its end tag's
// '>' (the whole rest of the text when it has none).
std::size_t SkipRawContent(std::string_view text, std::size_t from, std::string_view name)
{
    const std::string endTag = "</" + std::string(name);
    const std::size_t end = detail::FindAsciiNoCase(text.substr(from), endTag);
    if (end == std::string_view::npos)
        return text.size();
    const std::size_t close = text.find('>', from + end);
    return close == std::string_view::npos ? text.size() : close + 1;
}

} // namespace

std::string DecodeCharacterReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        std::size_t length = 0;
        const char32_t code = ReferenceAt(text, i, length);
        if (code == 0)
            continue;
        out.append(text.substr(start, i - start));
        AppendUtf8(out, code);
        start = i + length;
        i = start - 1;
    }
    out.append(text.substr(start));
    return out;
}

std::string ReadableText(std::string_view markup)
{
    // First the text without its tags, a break kept as a blank; then the
    // references decoded (a decoded "&lt;" is text, never a tag); last every
    // run of blanks made one space.
    std::string text;
    text.reserve(markup.size());
    std::size_t i = 0;
    while (i < markup.size()) {
        const char c = markup[i];
        if (c != '<') {
            text.push_back(c);
            ++i;
            continue;
        }
        const std::string_view rest = markup.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            const std::size_t end = markup.find("-->", i + 4);
            i = end == std::string_view::npos ? markup.size() : end + 3;
            text.push_back(' ');
            continue;
        }
        const unsigned char next = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
        const bool closing = next == '/';
        const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
        const bool startsTag = letter || closing || next == '!' || next == '?';
        if (!startsTag) {
            text.push_back(c);
            ++i;
            continue;
        }
        const std::size_t close = markup.find('>', i + 1);
        if (close == std::string_view::npos)
            break; // a tag cut off at the end of the text
        std::size_t nameStart = i + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < close && IsAsciiAlnum(static_cast<unsigned char>(markup[nameEnd])))
            ++nameEnd;
        const std::string name = AsciiLower(markup.substr(nameStart, nameEnd - nameStart));
        i = close + 1;
        if (!closing && (name == "script" || name == "style")) {
            i = SkipRawContent(markup, i, name);
            text.push_back(' ');
            continue;
        }
        if (BreaksWords(name))
            text.push_back(' ');
    }
    const std::string decoded = DecodeCharacterReferences(text);
    std::string out;
    out.reserve(decoded.size());
    bool blank = false;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        const char b = decoded[k];
        // U+00A0 (no-break space) as the blank it shows.
        const bool noBreakSpace = b == '\xC2' && k + 1 < decoded.size() && decoded[k + 1] == '\xA0';
        if (IsBlankByte(b) || noBreakSpace) {
            blank = true;
            k += noBreakSpace ? 1 : 0;
            continue;
        }
        if (blank && !out.empty())
            out.push_back(' ');
        blank = false;
        out.push_back(b);
    }
    return out;
}

} // namespace tessaly
