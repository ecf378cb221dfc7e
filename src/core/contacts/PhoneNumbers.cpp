#include "core/contacts/PhoneNumbers.h"

#include "core/contacts/PhoneDisguises.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace tessaly {

namespace {

namespace pn = i18n::phonenumbers;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c)
{
    return IsDigit(c) || IsAsciiLetter(c);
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

std::string DigitsOf(std::string_view text)
{
    std::string digits;
    for (const char c : text)
        if (IsDigit(c))
            digits.push_back(c);
    return digits;
}

// libphonenumber finds nothing in a text that is not valid UTF-8; a byte
// that starts no valid sequence (a page in Latin-1) becomes a blank, so
// every position stays where it was.
std::string ValidUtf8(std::string_view text)
{
    std::string out(text);
    std::size_t i = 0;
    while (i < out.size()) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        std::size_t length = 0;
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        bool valid = length > 0 && i + length <= out.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(out[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out[i] = ' ';
            ++i;
            continue;
        }
        i += length;
    }
    return out;
}

// The region libphonenumber reads numbers without a country code for: two
// letters in upper case, "ZZ" (none) for anything else.
std::string RegionCode(std::string_view region)
{
    if (region.size() != 2 || !IsAsciiLetter(region[0]) || !IsAsciiLetter(region[1]))
        return "ZZ";
    std::string code(region);
    for (char& c : code)
        c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    return code;
}

// The digit groups of a text and the marks between them.
struct Groups {
    std::vector<std::string> digits;
    std::vector<char> marks; // the one mark between group k and k+1, or ' ' for none / several
};

Groups SplitGroups(std::string_view text)
{
    Groups groups;
    std::size_t previousEnd = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (!groups.digits.empty())
            groups.marks.push_back(start - previousEnd == 1 ? text[start - 1] : ' ');
        groups.digits.emplace_back(text.substr(start, i - start));
        previousEnd = i;
    }
    return groups;
}

int ValueOf(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

bool IsYear(std::string_view digits)
{
    if (digits.size() != 4)
        return false;
    const int year = ValueOf(digits);
    return year >= 1900 && year <= 2099;
}

// "2008-09-02", "02/03/2013", "12.03.13": three groups joined by the same
// one mark, a year at one end, a month and a day.
bool LooksLikeDate(std::string_view text)
{
    // A date followed by a time ("2013-01-08 10:12") is read by its first
    // three groups, when they hold a year.
    const Groups groups = SplitGroups(text);
    if (groups.digits.size() < 3 || groups.marks[0] != groups.marks[1])
        return false;
    if (groups.digits.size() > 3 && !IsYear(groups.digits[0]) && !IsYear(groups.digits[2]))
        return false;
    const char mark = groups.marks[0];
    if (mark != '-' && mark != '.' && mark != '/')
        return false;
    const std::string& a = groups.digits[0];
    const std::string& b = groups.digits[1];
    const std::string& c = groups.digits[2];
    if (IsYear(a) && b.size() <= 2 && c.size() <= 2)
        return ValueOf(b) >= 1 && ValueOf(b) <= 12 && ValueOf(c) >= 1 && ValueOf(c) <= 31;
    if (a.size() <= 2 && b.size() <= 2 && (c.size() == 2 || IsYear(c))) {
        const int x = ValueOf(a);
        const int y = ValueOf(b);
        return x >= 1 && y >= 1 && x <= 31 && y <= 31 && (x <= 12 || y <= 12);
    }
    return false;
}

// "1999 2005 2010": nothing but years.
bool IsListOfYears(std::string_view text)
{
    const Groups groups = SplitGroups(text);
    return groups.digits.size() >= 2 &&
           std::all_of(groups.digits.begin(), groups.digits.end(), [](const std::string& g) { return IsYear(g); });
}

// The stretch of text around [start, end) that holds no blank: the whole
// "word" a number is written in ("2013-01-08T10:00", "IMG_3055610184.jpg").
std::string_view WordAround(std::string_view text, std::size_t start, std::size_t end)
{
    const auto solid = [](char c) { return IsDigit(c) || c == '-' || c == '.' || c == '/' || c == ':'; };
    while (start > 0 && solid(text[start - 1]))
        --start;
    while (end < text.size() && solid(text[end]))
        ++end;
    return text.substr(start, end - start);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    return LowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == prefix;
}

// A price: a currency written right before or after the number.
bool IsPrice(std::string_view text, std::size_t start, std::size_t end)
{
    std::string_view before = text.substr(0, start);
    while (!before.empty() && before.back() == ' ')
        before.remove_suffix(1);
    for (const std::string_view currency : {"$", "\xE2\x82\xAC", "\xC2\xA3", "usd", "eur", "euro", "chf"})
        if (EndsWithNoCase(before, currency) &&
            (currency.size() == 1 || static_cast<unsigned char>(currency[0]) >= 0x80 ||
             before.size() == currency.size() || !IsAsciiLetter(before[before.size() - currency.size() - 1])))
            return true;
    std::string_view after = text.substr(end);
    while (!after.empty() && after.front() == ' ')
        after.remove_prefix(1);
    for (const std::string_view currency :
         {"$", "\xE2\x82\xAC", "\xC2\xA3", "usd", "eur", "dollar", ",00", ".00", ",-"})
        if (StartsWithNoCase(after, currency))
            return true;
    return false;
}

// Words that label a number as something else than a phone number.
constexpr std::array<std::string_view, 41> kNotPhoneLabels = {
    "id",      "postingid", "posting",  "annuncio", "ref",       "rif", "reference", "riferimento", "codice",
    "cod",     "code",      "model",    "modello",  "mod",       "sku", "part",      "item",        "order",
    "ordine",  "serial",    "s/n",      "sn",       "matricola", "vin", "isbn",      "mls",         "lotto",
    "lot",     "art",       "articolo", "upc",      "ean",       "pin", "iban",      "account",     "conto",
    "fattura", "invoice",   "ticket",   "tracking", "ad"};

// The word right before a number, past blanks and ":#.=" ("Post ID: "
// gives "id").
std::string WordBefore(std::string_view text, std::size_t start)
{
    std::size_t end = start;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ':' || text[end - 1] == '#' || text[end - 1] == '.' ||
                       text[end - 1] == '='))
        --end;
    std::size_t begin = end;
    while (begin > 0 && (IsAsciiAlnum(text[begin - 1]) || text[begin - 1] == '/'))
        --begin;
    return LowerAscii(text.substr(begin, end - begin));
}

bool IsLabelledAsOther(std::string_view text, std::size_t start)
{
    const std::string word = WordBefore(text, start);
    return std::find(kNotPhoneLabels.begin(), kNotPhoneLabels.end(), word) != kNotPhoneLabels.end();
}

// A number that is a part of something longer: "IMG_3055610184",
// "id=3055610184", "#3055610184", "SKU-3055610184", "/ad/3055610184",
// "3055610184.jpg", "3055610184@vtext.com" (an address, taken as one).
bool IsPartOfLongerToken(std::string_view text, std::size_t start, std::size_t end)
{
    if (start > 0) {
        const char b = text[start - 1];
        if (b == '_' || b == '=' || b == '#' || b == '@' || b == '&' || b == '\\')
            return true;
        if ((b == '-' || b == '.' || b == '/') && start > 1) {
            // The word the mark hangs on: a code ("SKU-", "v2.", "ad/"), not
            // a label such as "tel." or "cell-".
            std::size_t w = start - 1;
            while (w > 0 && (IsAsciiAlnum(text[w - 1]) || text[w - 1] == '_'))
                --w;
            const std::string_view word = text.substr(w, start - 1 - w);
            const bool hasDigit = std::any_of(word.begin(), word.end(), IsDigit);
            const bool allUpper = word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char c) {
                                      return (c >= 'A' && c <= 'Z') || IsDigit(c);
                                  });
            const std::string lower = LowerAscii(word);
            const bool phoneLabel = lower == "tel" || lower == "cell" || lower == "cel" || lower == "ph" ||
                                    lower == "mob" || lower == "fax" || lower == "nr" || lower == "n" || lower == "no";
            if (b == '/' ? IsAsciiLetter(text[start - 2]) : (!word.empty() && (hasDigit || allUpper) && !phoneLabel))
                return true;
        }
    }
    if (end < text.size()) {
        const char a = text[end];
        if (a == '_' || a == '=' || a == '@' || a == '\\')
            return true;
        if (a == '.' && end + 1 < text.size() && text[end + 1] >= 'a' && text[end + 1] <= 'z')
            return true;
    }
    return false;
}

// Digits written that are the posting id or a part of it.
bool IsInPostingId(const std::string& digits, const std::vector<std::string>& postingIds)
{
    return std::any_of(postingIds.begin(), postingIds.end(),
                       [&](const std::string& id) { return id.find(digits) != std::string::npos; });
}

bool IsPostingId(const std::string& digits, const std::string& national, const std::vector<std::string>& postingIds)
{
    return IsInPostingId(digits, postingIds) ||
           std::find(postingIds.begin(), postingIds.end(), national) != postingIds.end();
}

// Whether what is written at [start, end) of text is some other number by
// the text alone: a date, years, a price, a part of a code, a labelled id.
bool IsOtherNumberByItsText(std::string_view text, std::size_t start, std::size_t end)
{
    const std::string_view written = text.substr(start, end - start);
    return LooksLikeDate(WordAround(text, start, end)) || IsListOfYears(written) || IsPrice(text, start, end) ||
           IsPartOfLongerToken(text, start, end) || IsLabelledAsOther(text, start);
}

// Whether a number the matcher found at [start, end) of text is some other
// number, digits being what the poster wrote.
bool IsOtherNumber(std::string_view text, std::size_t start, std::size_t end, const std::string& digits,
                   const pn::PhoneNumber& number, const std::vector<std::string>& postingIds)
{
    std::string national;
    pn::PhoneNumberUtil::GetInstance()->GetNationalSignificantNumber(number, &national);
    return IsPostingId(digits, national, postingIds) || IsOtherNumberByItsText(text, start, end);
}

std::string E164(const pn::PhoneNumber& number)
{
    std::string out;
    pn::PhoneNumberUtil::GetInstance()->Format(number, pn::PhoneNumberUtil::E164, &out);
    return out;
}

struct Match {
    std::size_t start = 0;
    std::string raw; // as written
    pn::PhoneNumber number;
};

// Matches of libphonenumber in text, at the leniency that takes only valid
// numbers (of the region, or of the country code written with them).
std::vector<Match> Matches(const std::string& text, const std::string& region)
{
    std::vector<Match> matches;
    pn::PhoneNumberMatcher matcher(*pn::PhoneNumberUtil::GetInstance(), text, region, pn::PhoneNumberMatcher::VALID,
                                   std::numeric_limits<int>::max());
    pn::PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match))
        matches.push_back({static_cast<std::size_t>(match.start()), match.raw_string(), match.number()});
    return matches;
}

struct Stretch {
    std::size_t pos = 0;
    std::size_t len = 0;
};

// The stretches of text the matcher needs to see: digits with the marks a
// number is written with between them ("+1 (305) 610-1845"), holding enough
// digits for a phone number, each with a few characters of context on
// either side. The matcher costs some tens of
// microseconds for every group of digits it weighs; an ad's prices, dates
// and sizes need not reach it.
std::vector<Stretch> NumberStretches(std::string_view text)
{
    constexpr std::size_t kFewestDigits = 6; // "06 1234", Italy's shortest
    constexpr std::size_t kWidestGap = 3;    // ") - "
    // What the matcher reads around a number: a letter glued to it, a time
    // after a date ("2013-01-08 10:12").
    constexpr std::size_t kContext = 8;
    const auto isMark = [](char c) {
        return c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')' || c == '\t';
    };
    const auto charStart = [&](std::size_t i) {
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            --i;
        return i;
    };
    std::vector<Stretch> stretches;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t start = i;
        // A country code's '+' and an area code's '(' belong to the number.
        while (start > 0 && (text[start - 1] == '+' || text[start - 1] == '(' || text[start - 1] == ' ') &&
               i - start < kWidestGap)
            --start;
        std::size_t digits = 0;
        std::size_t end = i;
        while (end < text.size()) {
            std::size_t run = end;
            while (run < text.size() && IsDigit(text[run]))
                ++run;
            digits += run - end;
            end = run;
            std::size_t gap = end;
            while (gap < text.size() && isMark(text[gap]) && gap - end < kWidestGap + 1)
                ++gap;
            if (gap >= text.size() || !IsDigit(text[gap]) || gap - end > kWidestGap)
                break;
            end = gap;
        }
        // Marks that close the number: ")".
        while (end < text.size() && text[end] == ')')
            ++end;
        i = end;
        if (digits < kFewestDigits)
            continue;
        // Dates and lists of years are common in ads and never numbers.
        const std::string_view written = text.substr(start, end - start);
        if (LooksLikeDate(written) || IsListOfYears(written))
            continue;
        const std::size_t from = charStart(start > kContext ? start - kContext : 0);
        std::size_t to = std::min(text.size(), end + kContext);
        while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
            ++to;
        stretches.push_back({from, to - from});
    }
    return stretches;
}

struct Run {
    std::size_t pos = 0;
    std::size_t len = 0;
};

// The digits of a stretch when the matcher can read a number in one place
// only: the stretch is ASCII (no digits or brackets of other scripts), its
// digits are one run of at most 20 (the longest block the matcher takes
// whole), and nothing before the run can open a number ('(', '[', '+').
// Whatever the matcher then finds is the run exactly: it starts a candidate
// at the run's first digit, has nothing past the run to go on with (an
// extension needs digits) and no mark inside it to split it at.
std::optional<Run> SoleDigitRun(std::string_view stretch)
{
    constexpr std::size_t kLongestBlock = 20;
    std::optional<Run> run;
    std::size_t i = 0;
    while (i < stretch.size()) {
        const char c = stretch[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        if (!IsDigit(c)) {
            if (!run && (c == '(' || c == '[' || c == '+'))
                return std::nullopt;
            ++i;
            continue;
        }
        if (run)
            return std::nullopt;
        const std::size_t start = i;
        while (i < stretch.size() && IsDigit(stretch[i]))
            ++i;
        if (i - start > kLongestBlock)
            return std::nullopt;
        run = Run{start, i - start};
    }
    return run;
}

std::string PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) -> int {
            if (IsDigit(c))
                return c - '0';
            const char l = Lower(c);
            return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::vector<std::string> PostingIds(std::string_view detailsUrl)
{
    constexpr std::size_t kShortestId = 6;
    std::vector<std::string> ids;
    for (const std::string& group : SplitGroups(detailsUrl).digits)
        if (group.size() >= kShortestId)
            ids.push_back(group);
    return ids;
}

std::vector<FoundPhone> FindPhoneNumbers(std::string_view text, std::string_view region,
                                         const std::vector<std::string>& postingIds)
{
    std::vector<FoundPhone> found;
    const std::string safe = ValidUtf8(text);
    const std::string regionCode = RegionCode(region);

    for (const Stretch& stretch : NumberStretches(safe)) {
        // A lone run of digits that is a posting id, a price, a part of a
        // code or a labelled id by its text need not reach the matcher:
        // whatever it would find there is left out.
        if (const std::optional<Run> run = SoleDigitRun(std::string_view(safe).substr(stretch.pos, stretch.len))) {
            const std::size_t start = stretch.pos + run->pos;
            const std::size_t end = start + run->len;
            if (IsInPostingId(safe.substr(start, run->len), postingIds) || IsOtherNumberByItsText(safe, start, end))
                continue;
        }
        for (Match& match : Matches(safe.substr(stretch.pos, stretch.len), regionCode)) {
            match.start += stretch.pos;
            const std::size_t end = match.start + match.raw.size();
            if (!IsOtherNumber(safe, match.start, end, DigitsOf(match.raw), match.number, postingIds))
                found.push_back({match.start, E164(match.number)});
        }
    }
    // The disguised ones: matched in their digits, judged in the text the
    // poster wrote.
    const std::size_t plainCount = found.size();
    for (const RevealedNumber& revealed : RevealDisguisedNumbers(safe)) {
        const std::size_t end = revealed.pos + revealed.len;
        // Judged where it is written, whatever the matcher reads in it.
        if (IsOtherNumberByItsText(safe, revealed.pos, end))
            continue;
        for (const Match& match : Matches(revealed.digits, regionCode)) {
            if (IsOtherNumber(safe, revealed.pos, end, DigitsOf(match.raw), match.number, postingIds))
                continue;
            const std::string e164 = E164(match.number);
            // The matcher may have read it already where it is written.
            const auto readAlready = std::any_of(found.begin(), found.begin() + plainCount, [&](const FoundPhone& p) {
                return p.e164 == e164 && p.pos >= revealed.pos && p.pos < end;
            });
            if (!readAlready)
                found.push_back({revealed.pos, e164});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundPhone& a, const FoundPhone& b) { return a.pos < b.pos; });
    return found;
}

std::string PhoneNumberOfLink(std::string_view href, std::string_view region)
{
    const std::string link = PercentDecoded(href);
    const std::string lower = LowerAscii(link);
    std::string written;
    bool international = false;
    for (const std::string_view scheme : {"tel:", "callto:", "sms:"}) {
        if (lower.rfind(scheme, 0) == 0) {
            written = link.substr(scheme.size());
            break;
        }
    }
    for (const std::string_view prefix :
         {"https://wa.me/", "http://wa.me/", "https://api.whatsapp.com/send?phone=", "whatsapp://send?phone="}) {
        if (written.empty() && lower.rfind(prefix, 0) == 0) {
            written = link.substr(prefix.size());
            international = true;
        }
    }
    written = written.substr(0, written.find_first_of("?;&"));
    if (DigitsOf(written).empty())
        return {};
    if (international && written.front() != '+')
        written.insert(written.begin(), '+');
    const pn::PhoneNumberUtil& util = *pn::PhoneNumberUtil::GetInstance();
    pn::PhoneNumber number;
    if (util.Parse(written, RegionCode(region), &number) != pn::PhoneNumberUtil::NO_PARSING_ERROR ||
        !util.IsValidNumber(number))
        return {};
    return E164(number);
}

} // namespace tessaly
