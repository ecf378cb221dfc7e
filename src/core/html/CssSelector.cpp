#include "core/html/CssSelector.h"

#include "core/html/HtmlEngine.h"

#include <mycss/mycss.h>
#include <mycss/selectors/init.h>
#include <mycss/selectors/list.h>

#include <cctype>
#include <regex>
#include <vector>

namespace tessaly {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsCombinator(char c)
{
    return c == '>' || c == '+' || c == '~';
}

// Walks a selector's text and tells, for each character, whether it stands
// outside strings and attribute brackets, and in which function's
// arguments. The one scanner both SelectorShapeProblem and SpacedCombinators
// use, so they agree on what is "outside".
class SelectorScan {
public:
    explicit SelectorScan(std::string_view text) : text_(text) {}

    // Calls visit(index, topLevel, inNth) for every character outside
    // strings and brackets; returns the shape problem found, if any.
    template <class Visit>
    std::string Run(Visit&& visit)
    {
        std::vector<std::string> functions; // open parentheses, by name
        char quote = 0;
        bool inBracket = false;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote) {
                if (c == '\\')
                    ++i;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '\\') {
                ++i; // an escaped character stands for itself
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            if (inBracket) {
                if (c == '[')
                    return "'[' inside an attribute selector";
                if (c == ']')
                    inBracket = false;
                continue;
            }
            const bool inNth = !functions.empty() && functions.back().rfind("nth-", 0) == 0;
            if (c == '[') {
                visit(i, functions.empty(), inNth); // a part of a compound selector
                inBracket = true;
                continue;
            }
            if (c == ']')
                return "']' without '['";
            if (c == '(') {
                functions.push_back(FunctionNameBefore(i));
                continue;
            }
            if (c == ')') {
                if (functions.empty())
                    return "')' without '('";
                functions.pop_back();
                continue;
            }
            visit(i, functions.empty(), inNth);
        }
        if (quote)
            return "a string is not closed";
        if (inBracket)
            return "'[' is not closed";
        if (!functions.empty())
            return "'(' is not closed";
        return {};
    }

private:
    std::string FunctionNameBefore(std::size_t paren) const
    {
        std::size_t start = paren;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(text_[start - 1])) || text_[start - 1] == '-'))
            --start;
        std::string name(text_.substr(start, paren - start));
        for (char& ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    }

    std::string_view text_;
};

// Modest's :contains() is no standard selector (browsers refuse it) and
// fails on a quoted argument.
bool UsesContains(std::string_view css)
{
    std::string outside; // the text outside strings and brackets, lower case
    SelectorScan(css).Run(
        [&](std::size_t i, bool, bool) { outside += char(std::tolower(static_cast<unsigned char>(css[i]))); });
    return outside.find(":contains") != std::string::npos;
}

// The selector with the text of its strings blanked out ("a[title='x y']"
// becomes "a[title='   ']"), for the pattern checks below.
std::string WithoutStringText(std::string_view css)
{
    std::string masked(css);
    char quote = 0;
    for (std::size_t i = 0; i < masked.size(); ++i) {
        const char c = masked[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                masked[i] = ' ';
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return masked;
}

// What the engine accepts but matches otherwise than a browser (checked
// against the embedded browser): refused, so that a definition never
// matches silently wrong.
std::string UnsupportedPart(std::string_view css)
{
    const std::string masked = WithoutStringText(css);
    if (css.find('\\') != std::string_view::npos)
        return "escapes with '\\' are not understood (write [id='a-b'] for #a\\-b)";
    static const std::regex emptyValue(R"re(\[[^\]]*[\^$*]=\s*(""|'')\s*\])re");
    if (std::regex_search(masked, emptyValue))
        return "^=, $= and *= with an empty value match nothing in a browser";
    static const std::regex caseFlag(R"re(\[[^\]]*=\s*("[^"]*"|'[^']*'|[^\s\]"']+)\s+[iIsS]\s*\])re");
    if (std::regex_search(masked, caseFlag))
        return "the i and s flags of attribute selectors are not understood";
    static const std::regex unsupportedPseudo(
        R"re(:(lang|scope|dir|is|where|host|defined|focus-within|focus-visible)\b)re", std::regex::icase);
    std::smatch match;
    if (std::regex_search(masked, match, unsupportedPseudo))
        return ":" + match[1].str() + " is not understood by Tessaly's selector engine";
    // :not() of more than a compound selector: the engine ignores the
    // combinator and matches every element.
    static const std::regex notStart(R"re(:not\()re", std::regex::icase);
    for (auto it = std::sregex_iterator(masked.begin(), masked.end(), notStart); it != std::sregex_iterator(); ++it) {
        std::size_t i = std::size_t(it->position() + it->length());
        int depth = 1;
        int brackets = 0;
        std::string argument;
        for (; i < masked.size() && depth > 0; ++i) {
            const char c = masked[i];
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (brackets == 0 && c == '(')
                ++depth;
            else if (brackets == 0 && c == ')')
                --depth;
            if (depth > 0)
                argument += brackets > 0 || c == '[' || c == ']' ? 'x' : c;
        }
        // Blanks beside a comma part a list, which the engine reads.
        const std::string compact = std::regex_replace(argument, std::regex(R"(\s*,\s*)"), ",");
        const std::string trimmed = std::regex_replace(compact, std::regex(R"(^\s+|\s+$)"), "");
        if (trimmed.find_first_of(" \t\n>+~") != std::string::npos)
            return ":not() of a selector with a combinator is not understood (only :not(.a) or :not(.a, .b))";
    }
    return {};
}

} // namespace

std::string SelectorShapeProblem(std::string_view css)
{
    // What the last top-level token was: nothing yet (start of a selector),
    // a combinator, or a part of a compound selector.
    enum class Last { Start, Combinator, Compound };
    Last last = Last::Start;
    std::string problem;
    const std::string shape = SelectorScan(css).Run([&](std::size_t i, bool topLevel, bool) {
        if (!problem.empty() || !topLevel)
            return;
        const char c = css[i];
        if (IsBlank(c))
            return;
        if (c == ',') {
            if (last != Last::Compound)
                problem = last == Last::Start ? "an empty selector in the list" : "a combinator with nothing after it";
            last = Last::Start;
        } else if (IsCombinator(c)) {
            if (last != Last::Compound)
                problem = std::string("'") + c + "' with nothing before it";
            last = Last::Combinator;
        } else {
            last = Last::Compound;
        }
    });
    if (!shape.empty())
        return shape;
    if (!problem.empty())
        return problem;
    if (UsesContains(css))
        return ":contains() is no CSS selector a browser knows (take the text with a regex instead)";
    if (std::string unsupported = UnsupportedPart(css); !unsupported.empty())
        return unsupported;
    if (last == Last::Start) {
        bool onlyBlanks = true;
        for (char c : css)
            onlyBlanks = onlyBlanks && IsBlank(c);
        if (onlyBlanks)
            return css.empty() ? "the selector is empty" : "the selector is blank";
        // "a," ends a list with nothing after the comma.
        for (std::size_t i = css.size(); i-- > 0;) {
            if (IsBlank(css[i]))
                continue;
            if (css[i] == ',')
                return "an empty selector in the list";
            break;
        }
    }
    if (last == Last::Combinator)
        return "a combinator with nothing after it";
    return {};
}

std::string SpacedCombinators(std::string_view css)
{
    std::vector<bool> spaced(css.size(), false);
    SelectorScan(css).Run([&](std::size_t i, bool, bool inNth) {
        // "~=" and friends only occur inside brackets, which the scan skips.
        if (IsCombinator(css[i]) && !inNth)
            spaced[i] = true;
    });
    std::string out;
    out.reserve(css.size() + 8);
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (spaced[i]) {
            out += ' ';
            out += css[i];
            out += ' ';
        } else {
            out += css[i];
        }
    }
    return out;
}

CssSelector::CssSelector(std::string text, mycss_selectors_list* compiled, bool isList)
    : text_(std::move(text)), compiled_(compiled), isList_(isList)
{
}

CssSelector::~CssSelector()
{
    html_detail::Engine& engine = html_detail::TheEngine();
    std::lock_guard<std::mutex> hold(engine.lock);
    mycss_selectors_list_destroy(mycss_entry_selectors(engine.cssEntry), compiled_, true);
}

std::shared_ptr<const CssSelector> CssSelector::Compile(std::string_view css, std::string* problem)
{
    auto fail = [problem](std::string why) -> std::shared_ptr<const CssSelector> {
        if (problem)
            *problem = std::move(why);
        return nullptr;
    };
    if (std::string shape = SelectorShapeProblem(css); !shape.empty())
        return fail(std::move(shape));
    const std::string spaced = SpacedCombinators(css);

    bool isList = false;
    SelectorScan(css).Run([&](std::size_t i, bool topLevel, bool) { isList = isList || (topLevel && css[i] == ','); });

    html_detail::Engine& engine = html_detail::TheEngine();
    std::lock_guard<std::mutex> hold(engine.lock);
    mycss_selectors_t* selectors = mycss_entry_selectors(engine.cssEntry);
    mystatus_t status = MyCSS_STATUS_OK;
    mycss_selectors_list_t* list =
        mycss_selectors_parse(selectors, MyENCODING_UTF_8, spaced.data(), spaced.size(), &status);
    if (!list || status != MyCSS_STATUS_OK || (list->flags & MyCSS_SELECTORS_FLAGS_SELECTOR_BAD)) {
        if (list)
            mycss_selectors_list_destroy(selectors, list, true);
        return fail("not a selector the engine can read");
    }
    return std::shared_ptr<const CssSelector>(new CssSelector(std::string(css), list, isList));
}

} // namespace tessaly
