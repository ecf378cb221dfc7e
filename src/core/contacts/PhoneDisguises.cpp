#include "core/contacts/PhoneDisguises.h"

#include <array>

namespace tessaly {

namespace {

// Digits spelled out, English and Italian (the languages of the sites).
struct SpelledDigit {
    std::string_view word;
    char digit;
};
constexpr std::array<SpelledDigit, 20> kSpelledDigits = {{
    {"zero", '0'},   {"one", '1'},   {"two", '2'},   {"three", '3'}, {"four", '4'}, {"five", '5'}, {"six", '6'},
    {"seven", '7'},  {"eight", '8'}, {"nine", '9'},  {"uno", '1'},   {"due", '2'},  {"tre", '3'},  {"quattro", '4'},
    {"cinque", '5'}, {"sei", '6'},   {"sette", '7'}, {"otto", '8'},  {"nove", '9'}, {"zero", '0'},
}};

// The longest run of separators allowed between two groups of one number.
constexpr std::size_t kLongestSeparator = 5;
constexpr std::size_t kFewestDigits = 7;
constexpr std::size_t kMostDigits = 15;
// More groups than this is digits split to hide them (a number is written in
// at most four: "+1 305 610 1845").
constexpr std::size_t kMostPlainGroups = 4;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes of a separator at text[i]: the ASCII ones, a no-break space, an en
// or em dash; 0 for anything else.
std::size_t SeparatorAt(std::string_view text, std::size_t i)
{
    switch (text[i]) {
    case ' ':
    case '\t':
    case '-':
    case '.':
    case '*':
    case '/':
    case '(':
    case ')':
    case '_':
    case '~': return 1;
    default: break;
    }
    if (text.substr(i, 2) == "\xC2\xA0")
        return 2;
    if (text.substr(i, 3) == "\xE2\x80\x93" || text.substr(i, 3) == "\xE2\x80\x94")
        return 3;
    return 0;
}

// The digits a word spells when it is nothing but spelled digits
// ("fiveseven" -> "57"), else "".
std::string SpelledDigits(std::string_view word)
{
    std::string digits;
    std::size_t i = 0;
    while (i < word.size()) {
        bool matched = false;
        for (const SpelledDigit& spelled : kSpelledDigits) {
            const std::string_view candidate = word.substr(i, spelled.word.size());
            if (candidate.size() != spelled.word.size())
                continue;
            bool same = true;
            for (std::size_t k = 0; k < candidate.size() && same; ++k)
                same = Lower(candidate[k]) == spelled.word[k];
            if (same) {
                digits.push_back(spelled.digit);
                i += spelled.word.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            return {};
    }
    return digits;
}

enum class Kind {
    Digits,    // written digits
    Spelled,   // a word of spelled digits
    Lookalike, // a single O, o, l or I
    Separator,
    Other, // anything that ends a number
};

struct Token {
    Kind kind = Kind::Other;
    std::size_t pos = 0;
    std::size_t len = 0;
    std::string digits;
    bool plainSeparator = true; // a separator of blanks and at most one of - . / ( )
};

std::vector<Token> Tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        Token token;
        token.pos = i;
        const char c = text[i];
        if (IsDigit(c)) {
            while (i < text.size() && IsDigit(text[i]))
                ++i;
            token.kind = Kind::Digits;
            token.digits = std::string(text.substr(token.pos, i - token.pos));
        } else if (IsAsciiLetter(c)) {
            while (i < text.size() && IsAsciiLetter(text[i]))
                ++i;
            const std::string_view word = text.substr(token.pos, i - token.pos);
            if (word.size() == 1 && (c == 'O' || c == 'o' || c == 'l' || c == 'I')) {
                token.kind = Kind::Lookalike;
                token.digits.assign(1, (c == 'O' || c == 'o') ? '0' : '1');
            } else if (std::string digits = SpelledDigits(word); !digits.empty()) {
                token.kind = Kind::Spelled;
                token.digits = std::move(digits);
            }
        } else if (std::size_t n = SeparatorAt(text, i); n > 0) {
            token.kind = Kind::Separator;
            // Blanks and at most one mark ("-", ".", "/", ")", a dash) read
            // as a plain gap; stars and the like, or more marks, hide digits.
            std::size_t marks = 0;
            while (n > 0) {
                const char s = text[i];
                if (s == '*' || s == '_' || s == '~')
                    token.plainSeparator = false;
                if (s != ' ' && s != '\t' && !(n == 2 && s == '\xC2'))
                    ++marks;
                i += n;
                n = i < text.size() ? SeparatorAt(text, i) : 0;
            }
            if (marks > 1)
                token.plainSeparator = false;
        } else {
            // One UTF-8 character (or stray byte) of anything else.
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
        }
        token.len = i - token.pos;
        if (!tokens.empty() && tokens.back().kind == Kind::Other && token.kind == Kind::Other) {
            tokens.back().len += token.len;
            continue;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool IsNumberPart(Kind kind)
{
    return kind == Kind::Digits || kind == Kind::Spelled || kind == Kind::Lookalike;
}

} // namespace

std::vector<RevealedNumber> RevealDisguisedNumbers(std::string_view text)
{
    std::vector<Token> tokens = Tokenize(text);
    // A lone letter stands for a digit only where it touches one ("O12",
    // "34seven-O12five"); elsewhere it is a word ("o" is Italian for "or").
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind != Kind::Lookalike)
            continue;
        const bool before = t > 0 && (tokens[t - 1].kind == Kind::Digits || tokens[t - 1].kind == Kind::Spelled);
        const bool after =
            t + 1 < tokens.size() && (tokens[t + 1].kind == Kind::Digits || tokens[t + 1].kind == Kind::Spelled);
        if (!before && !after)
            tokens[t].kind = Kind::Other;
    }

    std::vector<RevealedNumber> revealed;
    std::size_t t = 0;
    while (t < tokens.size()) {
        if (!IsNumberPart(tokens[t].kind)) {
            ++t;
            continue;
        }
        // A chain: number parts, each joined to the next directly or by one
        // short run of separators.
        const std::size_t first = t;
        std::size_t last = t;
        std::size_t next = t + 1;
        while (next < tokens.size()) {
            if (IsNumberPart(tokens[next].kind)) {
                last = next++;
                continue;
            }
            if (tokens[next].kind == Kind::Separator && tokens[next].len <= kLongestSeparator &&
                next + 1 < tokens.size() && IsNumberPart(tokens[next + 1].kind)) {
                last = next + 1;
                next += 2;
                continue;
            }
            break;
        }
        t = last + 1;

        std::string digits;
        std::size_t digitCount = 0;
        std::size_t groups = 1;
        bool disguised = false;
        for (std::size_t k = first; k <= last; ++k) {
            const Token& token = tokens[k];
            if (token.kind == Kind::Separator) {
                digits.push_back(' ');
                ++groups;
                disguised = disguised || !token.plainSeparator;
                continue;
            }
            disguised = disguised || token.kind != Kind::Digits;
            digits += token.digits;
            digitCount += token.digits.size();
        }
        disguised = disguised || groups > kMostPlainGroups;
        if (!disguised || digitCount < kFewestDigits || digitCount > kMostDigits)
            continue;
        RevealedNumber number;
        number.pos = tokens[first].pos;
        number.len = tokens[last].pos + tokens[last].len - number.pos;
        number.digits = (number.pos > 0 && text[number.pos - 1] == '+') ? "+" + digits : digits;
        revealed.push_back(std::move(number));
    }
    return revealed;
}

} // namespace tessaly
