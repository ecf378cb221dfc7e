/*
 * Tests CssSelector::Compile, which either returns a selector or null plus a reason text, together
 * with SpacedCombinators. Refused cases cover unbalanced brackets and quotes, dangling
 * combinators, empty comma groups, and text the engine itself fails on. They also cover selectors
 * the engine accepts but would match differently from a browser. Reasons are checked only for
 * containing a short phrase.
 */
#include "core/html/CssSelector.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// One refused selector paired with a phrase its reason text must contain.
struct Refusal {
    const char* css;
    const char* problem; // a part of the reason given
};

TEST(CssSelectorTest, RefusesWhatDoesNotParseWithItsReason)
{
    const Refusal cases[] = {
        {"", "empty"},
        {"   ", "blank"},
        {"a[", "'[' is not closed"},
        {"a[href", "'[' is not closed"},
        {"a]", "']' without '['"},
        {"li:not(.x", "'(' is not closed"},
        {"li)", "')' without '('"},
        {"a[title=\"x]", "string is not closed"},
        {"ul >", "nothing after"},
        {"> li", "nothing before"},
        {"a,", "empty selector"},
        {"a,,b", "empty selector"},
        {", a", "empty selector"},
        {"ul > > li", "nothing before"},
        {"li..ad", "engine"},
        {"a:no-such-class", "engine"},
        {"#", "engine"},
        // Not CSS (browsers refuse it), and the engine fails on a quoted text.
        {"a:contains(\"Next\")", "no CSS selector a browser knows"},
        {"li:not(:CONTAINS(x))", "no CSS selector a browser knows"},
        // Accepted by the engine but matched otherwise than in a browser.
        {"#reply\\-text", "escapes"},
        {"a[href^=\"\"]", "empty value"},
        {"a[href*='' ]", "empty value"},
        {"a[href^=\"/AD\" i]", "flags"},
        {"a[href^=/ad s]", "flags"},
        {"p:lang(de)", ":lang is not understood"},
        {":scope > li", ":scope is not understood"},
        {":is(h1, h2)", ":is is not understood"},
        {"a:not(li > a)", ":not() of a selector with a combinator"},
        {"a:not(li a)", ":not() of a selector with a combinator"},
    };
    // A substring search, so the reason may carry more detail than the phrase checked.
    for (const Refusal& c : cases) {
        std::string problem;
        EXPECT_EQ(CssSelector::Compile(c.css, &problem), nullptr) << c.css;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.css << ": " << problem;
    }
}

TEST(CssSelectorTest, AcceptsTheSelectorsPeopleWrite)
{
    // Brackets, ":contains" and "]" that sit inside quoted attribute values or class names must
    // not trip the refusal checks above.
    for (const char* css : {"a", "li.ad > a", "ul>li a", "li+li", "li~li", "a[href^=\"/ad/\"]", "a[data-id]",
                            "[class~=ad]", "li:not(.sponsored) a", "li:nth-child(2n+1)", "time[datetime]", "h1, .title",
                            "article:has(> a.title)", "div#main p:first-of-type", "meta[property='og:title']",
                            ".contains-ads a", "a[title=':contains(x)']", "a[title=\"a ] b\"]", "li:nth-of-type(3)"}) {
        std::string problem;
        EXPECT_NE(CssSelector::Compile(css, &problem), nullptr) << css << ": " << problem;
    }
}

// Combinators get spaces around them, but quoted attribute values and the nth-child formula are
// left as written. A combinator opening a :has( argument is spaced too.
TEST(CssSelectorTest, SpacesCombinatorsOnlyWhereTheyCombine)
{
    EXPECT_EQ(SpacedCombinators("ul>li+li~p"), "ul > li + li ~ p");
    EXPECT_EQ(SpacedCombinators("a[title~=\"x>y\"]"), "a[title~=\"x>y\"]");
    EXPECT_EQ(SpacedCombinators("li:nth-child(2n+1)>a"), "li:nth-child(2n+1) > a");
    EXPECT_EQ(SpacedCombinators("li:has(>a)"), "li:has( > a)");
}

} // namespace
} // namespace tessaly
