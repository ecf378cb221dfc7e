#include "core/contacts/EmailAddresses.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsLabelChar(char c)
{
    return IsDigit(c) || IsAsciiLetter(c) || c == '-';
}

bool IsLocalChar(char c)
{
    return IsDigit(c) || IsAsciiLetter(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '%';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view prefix)
{
    return pos + prefix.size() <= text.size() && LowerAscii(text.substr(pos, prefix.size())) == prefix;
}

bool EndsWithNoCase(std::string_view text, std::size_t end, std::string_view suffix)
{
    return end >= suffix.size() && LowerAscii(text.substr(end - suffix.size(), suffix.size())) == suffix;
}

// How the "@" is written.
enum class AtForm {
    Sign,      // "@", blanks around it or not
    Bracketed, // "[at]", "(at)", "{at}", "[@]", "(chiocciola)"...
    Word,      // " at ", " chiocciola "
};

constexpr std::array<std::string_view, 12> kBracketedAt = {"[at]",   "(at)",         "{at}",         "<at>",
                                                           "[@]",    "(@)",          "{@}",          "[ at ]",
                                                           "( at )", "[chiocciola]", "(chiocciola)", "{chiocciola}"};
constexpr std::array<std::string_view, 9> kBracketedDot = {"[dot]", "(dot)",   "{dot}",   "<dot>",  "[.]",
                                                           "(.)",   "[punto]", "(punto)", "{punto}"};
constexpr std::array<std::string_view, 2> kWordDot = {"dot", "punto"};

// The mail providers whose addresses posters write with a plain "at":
// "mario at libero.it" is an address, "available at example.com" is not.
constexpr std::array<std::string_view, 30> kMailProviders = {
    "gmail",      "googlemail", "yahoo",     "ymail",   "hotmail", "outlook", "live",    "msn",
    "aol",        "icloud",     "me",        "mac",     "comcast", "verizon", "att",     "sbcglobal",
    "bellsouth",  "cox",        "earthlink", "charter", "libero",  "alice",   "tiscali", "virgilio",
    "fastwebnet", "tin",        "inwind",    "email",   "gmx",     "yandex"};

// Words before a plain "at" that are no name: "call me at", "look at".
constexpr std::array<std::string_view, 22> kNotALocalPart = {
    "me",    "us",   "him",   "her",     "them",    "you",       "it",   "look",  "call", "email", "mail",
    "write", "text", "reach", "contact", "located", "available", "here", "there", "is",   "or",    "and"};

// File names look like addresses ("logo@2x.png"); their endings are no
// top-level domains that people mail to.
constexpr std::array<std::string_view, 20> kFileEndings = {"png", "jpg",  "jpeg", "gif", "svg",  "webp", "bmp",
                                                           "ico", "css",  "js",   "tif", "tiff", "mp3",  "mp4",
                                                           "pdf", "html", "htm",  "php", "asp",  "aspx"};

// Role mailboxes of a site (its own, never a poster's).
constexpr std::array<std::string_view, 22> kRoleMailboxes = {
    "abuse",    "help",  "support",   "info",          "noreply",  "no-reply",       "donotreply", "do-not-reply",
    "privacy",  "legal", "webmaster", "postmaster",    "feedback", "assistenza",     "staff",      "admin",
    "security", "press", "robot",     "mailer-daemon", "contact",  "customerservice"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The length of a written dot that starts at pos and is followed by a label
// ("." , " dot ", "[dot]", " . ", " punto "), 0 when there is none. spelled
// tells whether it was one other than a plain ".".
std::size_t DotAfter(std::string_view text, std::size_t pos, bool& spelled)
{
    std::size_t j = pos;
    while (j < text.size() && IsBlank(text[j]))
        ++j;
    const bool blanksBefore = j > pos;
    std::size_t after = 0;
    bool writtenOut = false; // "[dot]", " dot ": blanks may follow
    for (const std::string_view dot : kBracketedDot)
        if (after == 0 && StartsWithNoCase(text, j, dot))
            after = j + dot.size();
    for (const std::string_view dot : kWordDot)
        if (after == 0 && blanksBefore && StartsWithNoCase(text, j, dot) && j + dot.size() < text.size() &&
            IsBlank(text[j + dot.size()]))
            after = j + dot.size();
    writtenOut = after != 0;
    if (after == 0 && j < text.size() && text[j] == '.')
        after = j + 1;
    if (after == 0)
        return 0;
    spelled = writtenOut || blanksBefore;
    // Blanks after a plain dot only when there were blanks before it too
    // (" . "): "gmail.com. Call me" ends at "com".
    std::size_t k = after;
    if (writtenOut || blanksBefore)
        while (k < text.size() && IsBlank(text[k]))
            ++k;
    if (k >= text.size() || !IsLabelChar(text[k]))
        return 0;
    return k - pos;
}

// The same, ending at end (a dot between two parts of a name: "john dot
// smith at ..."), plain dots excluded (they are part of the name's run).
std::size_t SpelledDotBefore(std::string_view text, std::size_t end)
{
    std::size_t j = end;
    while (j > 0 && IsBlank(text[j - 1]))
        --j;
    const bool blanksAfter = j < end;
    std::size_t before = std::string_view::npos;
    for (const std::string_view dot : kBracketedDot)
        if (before == std::string_view::npos && EndsWithNoCase(text, j, dot))
            before = j - dot.size();
    for (const std::string_view dot : kWordDot)
        if (before == std::string_view::npos && blanksAfter && EndsWithNoCase(text, j, dot) && j > dot.size() &&
            IsBlank(text[j - dot.size() - 1]))
            before = j - dot.size();
    if (before == std::string_view::npos)
        return 0;
    std::size_t k = before;
    while (k > 0 && IsBlank(text[k - 1]))
        --k;
    if (k == 0 || !IsLocalChar(text[k - 1]))
        return 0;
    return end - k;
}

struct Address {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string local;
    std::string domain;
};

bool ValidLocalPart(std::string_view local)
{
    return !local.empty() && local.size() <= 64 && local.front() != '.' && local.back() != '.' &&
           local.find("..") == std::string_view::npos;
}

// The name before an "@" that starts at `at` (blanks between them allowed).
bool ReadLocalPart(std::string_view text, std::size_t at, AtForm form, Address& address)
{
    std::size_t end = at;
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t begin = end;
        while (begin > 0 && IsLocalChar(text[begin - 1]))
            --begin;
        if (begin == end)
            return false;
        pieces.push_back(text.substr(begin, end - begin));
        address.start = begin;
        const std::size_t dot = form == AtForm::Sign ? 0 : SpelledDotBefore(text, begin);
        if (dot == 0)
            break;
        end = begin - dot;
    }
    std::string local;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        local += (local.empty() ? "" : ".") + std::string(*piece);
    // A name run can start with marks that are no part of it ("--john").
    while (!local.empty() && (local.front() == '-' || local.front() == '+' || local.front() == '%'))
        local.erase(local.begin());
    address.local = local;
    return ValidLocalPart(local);
}

// The domain after an "@" that ends at `from`; spelledDot tells whether a
// dot in it was written out.
bool ReadDomain(std::string_view text, std::size_t from, Address& address, bool& spelledDot)
{
    std::size_t i = from;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::vector<std::string> labels;
    spelledDot = false;
    while (true) {
        const std::size_t begin = i;
        while (i < text.size() && IsLabelChar(text[i]))
            ++i;
        if (i == begin)
            return false;
        labels.emplace_back(text.substr(begin, i - begin));
        bool spelled = false;
        const std::size_t dot = DotAfter(text, i, spelled);
        if (dot == 0)
            break;
        spelledDot = spelledDot || spelled;
        i += dot;
    }
    // Text glued to the end of an address ("gmail.comCall me") is no part
    // of it: a top-level domain is written in one case.
    std::string& tld = labels.back();
    for (std::size_t k = 1; k < tld.size(); ++k) {
        if (tld[k - 1] >= 'a' && tld[k - 1] <= 'z' && tld[k] >= 'A' && tld[k] <= 'Z') {
            i -= tld.size() - k;
            tld.resize(k);
            break;
        }
    }
    if (labels.size() < 2 || tld.size() < 2 || tld.size() > 24 || !std::all_of(tld.begin(), tld.end(), IsAsciiLetter) ||
        Contains(kFileEndings, LowerAscii(tld)))
        return false;
    for (const std::string& label : labels)
        if (label.front() == '-' || label.back() == '-' || label.size() > 63)
            return false;
    std::string domain;
    for (const std::string& label : labels)
        domain += (domain.empty() ? "" : ".") + LowerAscii(label);
    address.domain = domain;
    address.end = i;
    return true;
}

// The "@" forms at text[pos], with the length of the marker; 0 for none.
std::size_t AtMarkerAt(std::string_view text, std::size_t pos, AtForm& form)
{
    const char c = text[pos];
    if (c == '@') {
        form = AtForm::Sign;
        return 1;
    }
    if (c == '[' || c == '(' || c == '{' || c == '<') {
        for (const std::string_view marker : kBracketedAt)
            if (StartsWithNoCase(text, pos, marker)) {
                form = AtForm::Bracketed;
                return marker.size();
            }
        return 0;
    }
    if (IsBlank(c)) {
        for (const std::string_view word : {"at", "chiocciola"}) {
            const std::size_t end = pos + 1 + word.size();
            if (StartsWithNoCase(text, pos + 1, word) && end < text.size() && IsBlank(text[end])) {
                form = AtForm::Word;
                return end + 1 - pos;
            }
        }
    }
    return 0;
}

} // namespace

std::vector<FoundEmail> FindEmailAddresses(std::string_view text)
{
    std::vector<FoundEmail> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t next = text.find_first_of("@[({< \t\n\r", pos);
        if (next == std::string_view::npos)
            break;
        AtForm form = AtForm::Sign;
        const std::size_t marker = AtMarkerAt(text, next, form);
        if (marker == 0) {
            pos = next + 1;
            continue;
        }
        Address address;
        bool spelledDot = false;
        if (!ReadLocalPart(text, next, form, address) || !ReadDomain(text, next + marker, address, spelledDot)) {
            pos = next + 1;
            continue;
        }
        if (form == AtForm::Word) {
            // "at" between words is mostly English: only an address the
            // way posters hide them, or at a mail provider.
            const std::string provider = address.domain.substr(0, address.domain.find('.'));
            if ((!spelledDot && !Contains(kMailProviders, provider)) ||
                Contains(kNotALocalPart, LowerAscii(address.local))) {
                pos = next + 1;
                continue;
            }
        }
        found.push_back({address.start, address.local + "@" + address.domain});
        pos = address.end;
    }
    return found;
}

std::vector<std::string> EmailAddressesOfLink(std::string_view href)
{
    constexpr std::string_view kScheme = "mailto:";
    if (!StartsWithNoCase(href, 0, kScheme))
        return {};
    std::string_view rest = href.substr(kScheme.size());
    rest = rest.substr(0, rest.find('?'));
    // Percent-encoded characters ("%40" for "@") as the mail program reads them.
    const auto hexValue = [](char c) -> int {
        if (IsDigit(c))
            return c - '0';
        const char l = Lower(c);
        return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
            i += 2;
            continue;
        }
        decoded.push_back(rest[i]);
    }
    std::vector<std::string> addresses;
    for (const FoundEmail& email : FindEmailAddresses(decoded))
        addresses.push_back(email.address);
    return addresses;
}

bool IsSitesOwnAddress(std::string_view address, const ContactRules& rules)
{
    const std::string lower = LowerAscii(address);
    for (const std::string& own : rules.ownAddresses)
        if (lower == LowerAscii(own))
            return true;
    const std::size_t at = lower.rfind('@');
    if (at == std::string::npos)
        return false;
    const std::string_view local = std::string_view(lower).substr(0, at);
    const std::string_view domain = std::string_view(lower).substr(at + 1);
    for (const std::string& own : rules.ownDomains) {
        const std::string ownDomain = LowerAscii(own);
        const bool atOwnDomain =
            domain == ownDomain || (domain.size() > ownDomain.size() && domain.ends_with("." + ownDomain));
        if (atOwnDomain && Contains(kRoleMailboxes, local))
            return true;
    }
    return false;
}

} // namespace tessaly
