#pragma once
// An HTML page parsed as a browser parses it (HTML5 tree building: missing
// end tags, misnested markup and stray text land where a browser puts
// them), queried with CssSelectors.

#include "core/html/CssSelector.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct myhtml_tree;
struct myhtml_tree_node;

namespace tessaly {

class HtmlDocument;

// An element of a document; valid while its document lives.
class HtmlElement {
public:
    HtmlElement() = default;
    explicit HtmlElement(myhtml_tree_node* node) : node_(node) {}

    bool IsNull() const { return node_ == nullptr; }
    // Lower case ("a", "time").
    std::string TagName() const;

    // What a person reads in the element: its text without scripts,
    // styles, templates, noscript blocks, comments and hidden elements, a
    // line break or a block's edge counting as a blank, every run of
    // blanks made one space, trimmed. For a script or style element itself
    // (a JSON-LD block), its content, blanks likewise collapsed.
    std::string Text() const;
    // The attribute's value as the page gives it (entities decoded), or
    // nothing when the element has no such attribute.
    std::optional<std::string> Attribute(std::string_view name) const;
    // The address the element leads to: its own href when it has one,
    // otherwise the href of the first element inside it that has one;
    // empty when there is none. As written in the page (not resolved).
    std::string LinkTarget() const;

    // The element that holds this one; null for the root element.
    HtmlElement Parent() const;
    // The elements directly inside, in page order.
    std::vector<HtmlElement> Children() const;
    // Every attribute as (name, value), in the order the page gives them.
    std::vector<std::pair<std::string, std::string>> Attributes() const;

    myhtml_tree_node* Node() const { return node_; }
    bool operator==(const HtmlElement& other) const { return node_ == other.node_; }

private:
    myhtml_tree_node* node_ = nullptr;
};

class HtmlDocument {
public:
    // Parses UTF-8 markup (a whole page or a part of one).
    explicit HtmlDocument(std::string_view markup);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Every element the selector matches, in page order, each once.
    std::vector<HtmlElement> Select(const CssSelector& selector) const;
    // The first match in page order; a null element when none.
    HtmlElement First(const CssSelector& selector) const;
    bool Matches(const CssSelector& selector) const { return !First(selector).IsNull(); }
    // The matches inside scope (scope itself included when it matches), in
    // page order, each once.
    std::vector<HtmlElement> SelectIn(const HtmlElement& scope, const CssSelector& selector) const;

    // The href of the page's <base> element, when it has one.
    std::string BaseHref() const;
    // Every element of the page, in page order.
    std::vector<HtmlElement> AllElements() const;

private:
    std::vector<HtmlElement> Find(myhtml_tree_node* scope, const CssSelector& selector) const;
    void SortIntoPageOrder(std::vector<HtmlElement>& found) const;
    void NumberNodes() const;

    myhtml_tree* tree_ = nullptr;
    mutable bool numbered_ = false;
};

// Collapses every run of blanks (space, tab, line breaks, form feed, the
// no-break space) to one space and trims the ends.
std::string CollapseBlanks(std::string_view text);

} // namespace tessaly
