#pragma once
// Writes CSS selectors for elements a person pointed at on a page: selectors
// that last as the site's pages come and go, made of what the elements have
// in common (class names, stable attributes, element names) rather than of
// their places in the page. Every selector is checked by running it on the
// page with the same engine the harvest reads pages with. How the
// candidates are made and ranked is told in docs/architecture.md
// ("Selectors written for the user").

#include "core/html/HtmlDocument.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A selector and the elements it matches on the page it was written for, in
// page order.
struct BuiltSelector {
    std::string css;
    std::vector<HtmlElement> matches;
    // Lower is shorter and steadier.
    int cost = 0;
};

// A class name or id a person wrote and that stays from one version of a
// page to the next: no long digit runs (record numbers), no names a style
// tool generated ("css-1x2y3z", "sc-AxjAm", "jsx-123"), and a plain CSS
// name that needs no escapes.
bool LooksStable(std::string_view name);

class SelectorBuilder {
public:
    // Attributes whose names start with ignoredPrefix are never used (marks
    // the caller put on the page).
    explicit SelectorBuilder(const HtmlDocument& page, std::string ignoredPrefix = "data-tessaly-");

    // The elements of the page that look like `element`: the same element
    // names all the way up to the page's root, at each step a class in
    // common when either has one, and inside the entry that holds it (the
    // card or row that repeats most above it) the same place where there
    // are no classes. Ads of a listing look alike in this sense; a sponsored
    // entry that adds a class to the ads' ones still does.
    std::vector<HtmlElement> LookAlikes(const HtmlElement& element) const;
    // Those that look exactly like it: the same stable classes at every step.
    std::vector<HtmlElement> ExactLookAlikes(const HtmlElement& element) const;
    // `wanted` after `unwanted` was pointed out as not wanted: without the
    // elements exactly like it, or, when one of those is in `must` (crumbs
    // of a path that differ only by their place), without it alone.
    std::vector<HtmlElement> Without(const std::vector<HtmlElement>& wanted, const HtmlElement& unwanted,
                                     const std::vector<HtmlElement>& must) const;

    // A selector for a set of elements: it matches every one of `must`,
    // none of `mustNot`, and of the others it matches as many of `wanted`
    // and as few other elements as it can; among equals, the cheapest.
    // Empty css when no selector tells them apart.
    BuiltSelector ForMany(const std::vector<HtmlElement>& must, const std::vector<HtmlElement>& mustNot,
                          const std::vector<HtmlElement>& wanted) const;

    // Selectors that match `element`, best first: those that match it
    // alone, then those that match it first on the page, each group
    // cheapest first. At most `limit`.
    std::vector<BuiltSelector> ForOne(const HtmlElement& element, std::size_t limit = 12) const;

    // The matches of a selector on the page (nothing for one the engine
    // refuses); kept, as the search asks again.
    const std::vector<HtmlElement>& Evaluate(const std::string& css) const;

private:
    struct Atom {
        std::string text;
        int cost;
    };
    // The ways to name one element, cheapest first.
    std::vector<Atom> AtomsOf(const HtmlElement& element, bool withPosition) const;
    std::vector<std::string> StableClasses(const HtmlElement& element) const;
    // How many steps above the element the entry it belongs to is (a
    // listing's card or row).
    std::size_t EntryLevel(const HtmlElement& element) const;
    std::vector<HtmlElement> Alike(const HtmlElement& element, bool exact) const;
    bool UniqueId(const std::string& id) const;
    struct Ranked {
        BuiltSelector built;
        double f1;
    };
    // The selectors that match all of `must` and none of `mustNot`, best
    // first (see ForMany).
    std::vector<Ranked> Rank(const std::vector<HtmlElement>& must, const std::vector<HtmlElement>& mustNot,
                             const std::vector<HtmlElement>& wanted) const;

    const HtmlDocument& page_;
    std::string ignoredPrefix_;
    mutable std::map<std::string, std::vector<HtmlElement>> evaluated_;
    mutable std::map<std::string, int> idCounts_;
    mutable bool idsCounted_ = false;
};

} // namespace tessaly
