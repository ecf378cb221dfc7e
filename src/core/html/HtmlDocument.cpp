#include "core/html/HtmlDocument.h"

#include "core/html/HtmlEngine.h"

#include <modest/finder/finder.h>
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tessaly {

namespace {

constexpr std::size_t kParseChunk = 16 * 1024;
// Browsers nest no deeper than a few hundred elements either.
constexpr std::size_t kDeepestNesting = 1024;

// Elements whose text nobody reads on the page.
bool IsUnread(myhtml_tag_id_t tag)
{
    switch (tag) {
    case MyHTML_TAG__COMMENT:
    case MyHTML_TAG_SCRIPT:
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_TEMPLATE:
    case MyHTML_TAG_NOSCRIPT:
    case MyHTML_TAG_SELECT:
    case MyHTML_TAG_DATALIST:
    case MyHTML_TAG_TEXTAREA:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_OBJECT:
    case MyHTML_TAG_SVG: return true;
    default: return false;
    }
}

// Elements that stand on lines of their own (or, for cells, apart from
// their neighbours): their edges part words as a blank does.
bool PartsWords(myhtml_tag_id_t tag)
{
    switch (tag) {
    case MyHTML_TAG_ADDRESS:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_BR:
    case MyHTML_TAG_CAPTION:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DETAILS:
    case MyHTML_TAG_DIALOG:
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_DT:
    case MyHTML_TAG_FIELDSET:
    case MyHTML_TAG_FIGCAPTION:
    case MyHTML_TAG_FIGURE:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_FORM:
    case MyHTML_TAG_H1:
    case MyHTML_TAG_H2:
    case MyHTML_TAG_H3:
    case MyHTML_TAG_H4:
    case MyHTML_TAG_H5:
    case MyHTML_TAG_H6:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_HGROUP:
    case MyHTML_TAG_HR:
    case MyHTML_TAG_LEGEND:
    case MyHTML_TAG_LI:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_OPTION:
    case MyHTML_TAG_P:
    case MyHTML_TAG_PRE:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_SUMMARY:
    case MyHTML_TAG_TABLE:
    case MyHTML_TAG_TBODY:
    case MyHTML_TAG_TD:
    case MyHTML_TAG_TFOOT:
    case MyHTML_TAG_TH:
    case MyHTML_TAG_THEAD:
    case MyHTML_TAG_TR:
    case MyHTML_TAG_UL: return true;
    default: return false;
    }
}

std::optional<std::string> AttributeOf(myhtml_tree_node_t* node, std::string_view name)
{
    myhtml_tree_attr_t* attr = myhtml_attribute_by_key(node, name.data(), name.size());
    if (!attr)
        return std::nullopt;
    std::size_t length = 0;
    const char* value = myhtml_attribute_value(attr, &length);
    return value ? std::string(value, length) : std::string();
}

bool IsHidden(myhtml_tree_node_t* node)
{
    return myhtml_attribute_by_key(node, "hidden", 6) != nullptr;
}

void AppendText(myhtml_tree_node_t* node, std::string& out)
{
    std::size_t length = 0;
    if (const char* text = myhtml_node_text(node, &length))
        out.append(text, length);
}

// The node that follows node's subtree in page order, within root: its
// next sibling, or that of its nearest ancestor below root that has one;
// null at the end of root. leave is told of every node whose subtree ends on
// the way, node first. The walks below are iterative: a hostile page nests
// elements deeper than a call stack would take.
template <class Leave>
myhtml_tree_node_t* NextAfterSubtree(myhtml_tree_node_t* node, myhtml_tree_node_t* root, Leave&& leave)
{
    while (node && node != root) {
        leave(node);
        if (myhtml_tree_node_t* next = myhtml_node_next(node))
            return next;
        node = myhtml_node_parent(node);
    }
    return nullptr;
}

myhtml_tree_node_t* NextAfterSubtree(myhtml_tree_node_t* node, myhtml_tree_node_t* root)
{
    return NextAfterSubtree(node, root, [](myhtml_tree_node_t*) {});
}

// The text of the node's subtree as a person reads it, blanks not yet
// collapsed.
std::string ReadableText(myhtml_tree_node_t* root)
{
    std::string out;
    myhtml_tree_node_t* node = myhtml_node_child(root);
    while (node) {
        const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
        myhtml_tree_node_t* child = nullptr;
        if (tag == MyHTML_TAG__TEXT) {
            AppendText(node, out);
        } else if (!IsUnread(tag) && !IsHidden(node)) {
            if (PartsWords(tag))
                out += ' ';
            child = myhtml_node_child(node);
        }
        // Closing blocks on the way up.
        node = child ? child : NextAfterSubtree(node, root, [&out](myhtml_tree_node_t* left) {
            if (PartsWords(myhtml_node_tag_id(left)))
                out += ' ';
        });
    }
    return out;
}

bool IsElement(myhtml_tree_node_t* node)
{
    const myhtml_tag_id_t tag = myhtml_node_tag_id(node);
    return tag != MyHTML_TAG__UNDEF && tag != MyHTML_TAG__TEXT && tag != MyHTML_TAG__COMMENT &&
           tag != MyHTML_TAG__DOCTYPE && tag != MyHTML_TAG__END_OF_FILE;
}

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string CollapseBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        bool blank = IsBlank(c);
        // U+00A0, the no-break space, in UTF-8.
        if (!blank && c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            blank = true;
            ++i;
        }
        if (blank) {
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
        out += char(c);
    }
    return out;
}

std::string HtmlElement::TagName() const
{
    if (!node_)
        return {};
    std::size_t length = 0;
    const char* name = myhtml_tag_name_by_id(node_->tree, myhtml_node_tag_id(node_), &length);
    std::string tag = name ? std::string(name, length) : std::string();
    std::transform(tag.begin(), tag.end(), tag.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tag;
}

std::string HtmlElement::Text() const
{
    if (!node_)
        return {};
    const myhtml_tag_id_t tag = myhtml_node_tag_id(node_);
    if (tag == MyHTML_TAG_SCRIPT || tag == MyHTML_TAG_STYLE) {
        std::string raw;
        for (myhtml_tree_node_t* child = myhtml_node_child(node_); child; child = myhtml_node_next(child))
            AppendText(child, raw);
        return CollapseBlanks(raw);
    }
    if (tag == MyHTML_TAG__TEXT) {
        std::string raw;
        AppendText(node_, raw);
        return CollapseBlanks(raw);
    }
    return CollapseBlanks(ReadableText(node_));
}

std::optional<std::string> HtmlElement::Attribute(std::string_view name) const
{
    if (!node_)
        return std::nullopt;
    return AttributeOf(node_, name);
}

std::string HtmlElement::LinkTarget() const
{
    if (!node_)
        return {};
    if (std::optional<std::string> href = AttributeOf(node_, "href"))
        return *href;
    // The first element inside, in page order, that has one.
    myhtml_tree_node_t* node = myhtml_node_child(node_);
    while (node) {
        if (myhtml_node_tag_id(node) != MyHTML_TAG__TEXT)
            if (std::optional<std::string> href = AttributeOf(node, "href"))
                return *href;
        myhtml_tree_node_t* child = myhtml_node_child(node);
        node = child ? child : NextAfterSubtree(node, node_);
    }
    return {};
}

HtmlElement HtmlElement::Parent() const
{
    if (!node_)
        return {};
    myhtml_tree_node_t* parent = myhtml_node_parent(node_);
    return parent && IsElement(parent) ? HtmlElement(parent) : HtmlElement();
}

std::vector<HtmlElement> HtmlElement::Children() const
{
    std::vector<HtmlElement> children;
    if (!node_)
        return children;
    for (myhtml_tree_node_t* child = myhtml_node_child(node_); child; child = myhtml_node_next(child))
        if (IsElement(child))
            children.emplace_back(child);
    return children;
}

std::vector<std::pair<std::string, std::string>> HtmlElement::Attributes() const
{
    std::vector<std::pair<std::string, std::string>> attributes;
    if (!node_)
        return attributes;
    for (myhtml_tree_attr_t* attr = myhtml_node_attribute_first(node_); attr; attr = myhtml_attribute_next(attr)) {
        std::size_t keyLength = 0;
        std::size_t valueLength = 0;
        const char* key = myhtml_attribute_key(attr, &keyLength);
        const char* value = myhtml_attribute_value(attr, &valueLength);
        if (key)
            attributes.emplace_back(std::string(key, keyLength),
                                    value ? std::string(value, valueLength) : std::string());
    }
    return attributes;
}

HtmlDocument::HtmlDocument(std::string_view markup)
{
    html_detail::Engine& engine = html_detail::TheEngine();
    std::lock_guard<std::mutex> hold(engine.lock);
    tree_ = myhtml_tree_create();
    if (!tree_ || myhtml_tree_init(tree_, engine.parser) != MyHTML_STATUS_OK) {
        if (tree_)
            myhtml_tree_destroy(tree_);
        throw std::runtime_error("The HTML parser could not start a page.");
    }
    // Fed in pieces, so that nesting no real page has stops the parse: the
    // tree builder's work per element grows with the depth of open
    // elements, and a page of nothing but opening tags would keep it busy
    // for minutes. The part read so far stays the document.
    if (markup.empty()) {
        // The piecewise parse needs a piece to end.
        myhtml_parse(tree_, MyENCODING_UTF_8, "", 0);
        return;
    }
    myhtml_encoding_set(tree_, MyENCODING_UTF_8);
    for (std::size_t at = 0; at < markup.size(); at += kParseChunk) {
        const std::size_t size = std::min(kParseChunk, markup.size() - at);
        myhtml_parse_chunk(tree_, markup.data() + at, size);
        if (tree_->open_elements && tree_->open_elements->length > kDeepestNesting)
            break;
    }
    myhtml_parse_chunk_end(tree_);
}

HtmlDocument::~HtmlDocument()
{
    html_detail::Engine& engine = html_detail::TheEngine();
    std::lock_guard<std::mutex> hold(engine.lock);
    myhtml_tree_destroy(tree_);
}

std::vector<HtmlElement> HtmlDocument::Find(myhtml_tree_node_t* scope, const CssSelector& selector) const
{
    std::vector<HtmlElement> found;
    html_detail::Engine& engine = html_detail::TheEngine();
    std::lock_guard<std::mutex> hold(engine.lock);
    myhtml_collection_t* collection = nullptr;
    modest_finder_by_selectors_list(engine.finder, scope, selector.Compiled(), &collection);
    if (collection) {
        found.reserve(collection->length);
        // Elements only: "*" and ":not(p)" also match the document node and
        // the doctype, which no browser counts among the elements.
        for (std::size_t i = 0; i < collection->length; ++i) {
            myhtml_tree_node_t* node = collection->list[i];
            if (IsElement(node))
                found.emplace_back(node);
        }
        myhtml_collection_destroy(collection);
    }
    return found;
}

std::vector<HtmlElement> HtmlDocument::Select(const CssSelector& selector) const
{
    std::vector<HtmlElement> found = Find(myhtml_tree_get_document(tree_), selector);
    SortIntoPageOrder(found);
    return found;
}

std::vector<HtmlElement> HtmlDocument::SelectIn(const HtmlElement& scope, const CssSelector& selector) const
{
    if (scope.IsNull())
        return {};
    std::vector<HtmlElement> found = Find(scope.Node(), selector);
    SortIntoPageOrder(found);
    return found;
}

void HtmlDocument::SortIntoPageOrder(std::vector<HtmlElement>& found) const
{
    // The engine matches a list selector by selector, and a sibling
    // combinator once per sibling it starts from: its matches may come out
    // of page order and more than once.
    if (found.size() < 2)
        return;
    NumberNodes();
    const auto position = [](const HtmlElement& e) {
        return reinterpret_cast<std::uintptr_t>(myhtml_node_get_data(e.Node()));
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const HtmlElement& a, const HtmlElement& b) { return position(a) < position(b); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

void HtmlDocument::NumberNodes() const
{
    if (numbered_)
        return;
    numbered_ = true;
    // Each node's place in page order, kept in the node's user data.
    std::uintptr_t index = 0;
    myhtml_tree_node_t* root = myhtml_tree_get_document(tree_);
    myhtml_tree_node_t* node = root;
    while (node) {
        myhtml_node_set_data(node, reinterpret_cast<void*>(index++));
        myhtml_tree_node_t* child = myhtml_node_child(node);
        node = child ? child : NextAfterSubtree(node, root);
    }
}

std::vector<HtmlElement> HtmlDocument::AllElements() const
{
    std::vector<HtmlElement> elements;
    myhtml_tree_node_t* root = myhtml_tree_get_document(tree_);
    myhtml_tree_node_t* node = myhtml_node_child(root);
    while (node) {
        if (IsElement(node))
            elements.emplace_back(node);
        myhtml_tree_node_t* child = myhtml_node_child(node);
        node = child ? child : NextAfterSubtree(node, root);
    }
    return elements;
}

HtmlElement HtmlDocument::First(const CssSelector& selector) const
{
    const std::vector<HtmlElement> found = Select(selector);
    return found.empty() ? HtmlElement() : found.front();
}

std::string HtmlDocument::BaseHref() const
{
    static const std::shared_ptr<const CssSelector> base = CssSelector::Compile("base[href]");
    const HtmlElement element = First(*base);
    return element.IsNull() ? std::string() : element.Attribute("href").value_or(std::string());
}

} // namespace tessaly
