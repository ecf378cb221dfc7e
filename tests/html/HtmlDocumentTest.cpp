/*
 * Tests HtmlDocument: the readable text of elements, Select, First and Matches with compiled
 * selectors, attributes, LinkTarget, BaseHref, broken and very deep markup, and CollapseBlanks.
 * Css compiles a selector and reports the reason if it is refused. Texts maps every match, in
 * order, to its text.
 */
#include "core/html/HtmlDocument.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

std::shared_ptr<const CssSelector> Css(const char* text)
{
    std::string problem;
    auto selector = CssSelector::Compile(text, &problem);
    EXPECT_NE(selector, nullptr) << text << ": " << problem;
    return selector;
}

std::vector<std::string> Texts(const HtmlDocument& doc, const char* css)
{
    std::vector<std::string> texts;
    for (const HtmlElement& e : doc.Select(*Css(css)))
        texts.push_back(e.Text());
    return texts;
}

using Strings = std::vector<std::string>;

// Text drops style, script, template and noscript content, comments and hidden elements, and
// decodes entities. Line breaks and list, cell and block edges become one space, while adjacent
// inline elements join with no space ("gluedword"). A script asked for directly still gives its
// content, with blanks collapsed.
TEST(HtmlDocumentTest, TextIsWhatAPersonReads)
{
    const HtmlDocument doc(R"(<!DOCTYPE html><html><head><title>T</title></head><body>
<h1 id="a">Divano <b>tre posti</b> &amp; pouf</h1>
<div id="b"><style>.x{color:red}</style>Hand-made<script>var s = "no";</script>   bear
<!-- a comment --><template><p>later</p></template><noscript>enable js</noscript>&nbsp;$75</div>
<p id="c">line one<br>line two</p>
<ul id="d"><li>one</li><li>two</li></ul>
<div id="e">glued<span>word</span> <span hidden>secret</span></div>
<table id="f"><tr><td>cell</td><td>next</td></tr></table>
<script type="application/ld+json" id="g">{"datePosted":
  "2026-12-01"}</script>
</body></html>)");
    const struct {
        const char* css;
        const char* text;
    } cases[] = {
        {"#a", "Divano tre posti & pouf"},
        {"#b", "Hand-made bear $75"},
        {"#c", "line one line two"},
        {"#d", "one two"},
        {"#e", "gluedword"},
        {"#f", "cell next"},
        {"#g", "{\"datePosted\": \"2026-12-01\"}"},
        {"title", "T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.First(*Css(c.css)).Text(), c.text) << c.css;
}

// Unclosed li and a p cut off by a div are closed as a browser would, giving two items, a
// paragraph and a div that is a direct child of body.
TEST(HtmlDocumentTest, ParsesBrokenMarkupAsABrowserDoes)
{
    // Unclosed items and a paragraph cut by a list: a browser's tree.
    const HtmlDocument doc("<ul class=ads><li><a href=/1>One<li><a href=/2>Two</ul><p>para<div>block</div>");
    EXPECT_EQ(Texts(doc, "ul.ads > li"), (Strings{"One", "Two"}));
    EXPECT_EQ(Texts(doc, "p"), (Strings{"para"}));
    EXPECT_EQ(Texts(doc, "body > div"), (Strings{"block"}));
}

// A comma group yields each element once, in page order. Example: ".x, p, .t" matches the h2.t and
// the p, not the last h2, which has no class.
TEST(HtmlDocumentTest, SelectsInPageOrderEachOnce)
{
    const HtmlDocument doc(R"(<h2 class="t">first</h2><p class="t x">second</p><h2>third</h2>)");
    EXPECT_EQ(Texts(doc, "h2, .t"), (Strings{"first", "second", "third"}));
    EXPECT_EQ(Texts(doc, ".x, p, .t"), (Strings{"first", "second"}));
    EXPECT_TRUE(doc.First(*Css("article")).IsNull());
    EXPECT_FALSE(doc.Matches(*Css("article")));
    EXPECT_TRUE(doc.Matches(*Css("p.x")));
}

// nth-child(2n+1) counts all siblings from one, so it picks the first and third li, "a" and "b".
TEST(HtmlDocumentTest, StructuralSelectorsMatchAsInABrowser)
{
    const HtmlDocument doc(R"(<ul><li class="ad">a</li><li class="ad sponsored">s</li><li class="ad">b</li>
<li class="ad"><a href="/c">c</a></li></ul>)");
    EXPECT_EQ(Texts(doc, "li.ad:not(.sponsored)"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(Texts(doc, "li:nth-child(2n+1)"), (Strings{"a", "b"}));
    EXPECT_EQ(Texts(doc, "ul>li+li"), (Strings{"s", "b", "c"}));
    EXPECT_EQ(Texts(doc, "li:has(a)"), (Strings{"c"}));
    // Elements only: neither the document nor a doctype is one.
    const HtmlDocument withDoctype("<!DOCTYPE html><p>x</p>");
    EXPECT_EQ(withDoctype.Select(*Css("*")).front().TagName(), "html");
    EXPECT_EQ(withDoctype.First(*Css(":not(p)")).TagName(), "html");
    EXPECT_EQ(Texts(doc, "li:last-child > a"), (Strings{"c"}));
    // A sibling combinator is matched from every sibling: each match once.
    EXPECT_EQ(Texts(doc, "li ~ li"), (Strings{"s", "b", "c"}));
    EXPECT_EQ(Texts(doc, "li.ad ~ li:not(.sponsored)"), (Strings{"b", "c"}));
}

// Attribute gives nullopt for a missing attribute and an empty string for an empty one. LinkTarget
// gives the decoded href of the element or of a link inside it, is empty when there is none, and
// is not resolved against the base href.
TEST(HtmlDocumentTest, AttributesAndLinks)
{
    const HtmlDocument doc(R"(<base href="https://example.test/base/">
<time datetime="2026-12-01T10:00">1 Dec</time>
<article id="x"><h2>Title</h2><div><a data-x="1" href="/ad/1?a=1&amp;b=2">go</a></div></article>
<a id="self" href="rel/2">two</a><span id="none">no link</span><input id="empty" value="">)");
    const HtmlElement time = doc.First(*Css("time"));
    EXPECT_EQ(time.TagName(), "time");
    EXPECT_EQ(time.Attribute("datetime"), std::optional<std::string>("2026-12-01T10:00"));
    EXPECT_EQ(time.Attribute("title"), std::nullopt);
    EXPECT_EQ(doc.First(*Css("#empty")).Attribute("value"), std::optional<std::string>(""));
    EXPECT_EQ(doc.First(*Css("#x")).LinkTarget(), "/ad/1?a=1&b=2");
    EXPECT_EQ(doc.First(*Css("#self")).LinkTarget(), "rel/2");
    EXPECT_EQ(doc.First(*Css("#none")).LinkTarget(), "");
    EXPECT_EQ(doc.BaseHref(), "https://example.test/base/");
}

// With 200000 nested tags, the text before them still reads and more than 1000 nested elements can
// still be selected.
TEST(HtmlDocumentTest, SurvivesHostileMarkup)
{
    // Nesting far deeper than any page (or a call stack) takes: the parse
    // stops at a depth no page reaches (tree building would otherwise take
    // minutes), and what came before stays readable.
    for (const char* tag : {"<span>", "<div class=x>"}) {
        std::string deep = "<h1>kept</h1>";
        for (int i = 0; i < 200000; ++i)
            deep += tag;
        deep += "deep";
        const HtmlDocument nested(deep);
        EXPECT_EQ(nested.First(*Css("h1")).Text(), "kept") << tag;
        EXPECT_GT(nested.Select(*Css("body * *")).size(), 1000u) << tag;
    }
    // An empty input matches nothing and yields empty text.
    const HtmlDocument empty("");
    EXPECT_FALSE(empty.Matches(*Css("a")));
    EXPECT_EQ(empty.First(*Css("body")).Text(), "");
}

// Runs of spaces, tabs, newlines and the two-byte sequences between b and c collapse to one space,
// and the ends are trimmed; blank-only input gives an empty string.
TEST(HtmlDocumentTest, CollapseBlanks)
{
    EXPECT_EQ(CollapseBlanks("  a \t\n b\xC2\xA0\xC2\xA0"
                             "c  "),
              "a b c");
    EXPECT_EQ(CollapseBlanks(""), "");
    EXPECT_EQ(CollapseBlanks(" \n "), "");
}

} // namespace
} // namespace tessaly
