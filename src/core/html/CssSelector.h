#pragma once
// A CSS selector list ("li.ad > a", "h1, .title") compiled once and matched
// against any number of HtmlDocuments. The grammar is CSS Selectors Level 3
// with :has() and :contains() besides; see docs/site-definitions.md for
// what the engine matches differently from a browser.

#include <memory>
#include <string>
#include <string_view>

struct mycss_selectors_list;

namespace tessaly {

class CssSelector {
public:
    // The compiled selector, or null with the reason in *problem (when
    // given) for a selector that is empty or does not parse.
    static std::shared_ptr<const CssSelector> Compile(std::string_view css, std::string* problem = nullptr);

    ~CssSelector();
    CssSelector(const CssSelector&) = delete;
    CssSelector& operator=(const CssSelector&) = delete;

    // As written.
    const std::string& Text() const { return text_; }
    // More than one selector, separated by commas: matches then need
    // sorting into page order.
    bool IsList() const { return isList_; }

    mycss_selectors_list* Compiled() const { return compiled_; }

private:
    CssSelector(std::string text, mycss_selectors_list* compiled, bool isList);

    std::string text_;
    mycss_selectors_list* compiled_;
    bool isList_;
};

// The structural check Compile runs before the engine sees the text: the
// reason the selector is malformed, or empty when it is well-formed as far
// as brackets, quotes, parentheses, commas and combinators go.
std::string SelectorShapeProblem(std::string_view css);

// The selector with a blank on each side of every combinator outside
// brackets, strings and the arguments of :nth-*() ("ul>li" becomes
// "ul > li"); the engine's parser needs the blanks.
std::string SpacedCombinators(std::string_view css);

} // namespace tessaly
