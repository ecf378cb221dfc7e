#include "core/html/SelectorBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <set>
#include <unordered_set>

namespace tessaly {

namespace {

// How far above the element the search looks for a scope, and how many
// selectors it runs at most for one element.
constexpr std::size_t kDeepestScope = 12;
constexpr std::size_t kMostEvaluations = 900;
// The candidates of the first round carried into the second.
constexpr std::size_t kCarried = 8;

// Costs of the ways to name an element: an id says it best, a class next,
// an attribute, an element name alone; a place among siblings is the last
// resort, as it changes as soon as the site adds an element.
constexpr int kIdCost = 2;
constexpr int kTagCost = 4;
constexpr int kClassCost = 3;
constexpr int kTwoClassCost = 5;
constexpr int kAttributeCost = 4;
constexpr int kLinkPathCost = 5;
constexpr int kEdgeOfTypeCost = 6;
constexpr int kPositionCost = 8;
constexpr int kNotCost = 3;
// Each step of a selector beyond the first.
constexpr int kStepCost = 1;

bool IsIdentifier(std::string_view name)
{
    if (name.empty())
        return false;
    std::size_t at = 0;
    if (name[0] == '-')
        at = 1;
    if (at >= name.size())
        return false;
    const auto first = static_cast<unsigned char>(name[at]);
    if (!(std::isalpha(first) || first == '_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || u == '-' || u == '_';
    });
}

bool HasDigitRun(std::string_view text, int run)
{
    int digits = 0;
    for (char c : text) {
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits >= run)
            return true;
    }
    return false;
}

bool HasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A value safe inside single quotes without escapes.
bool IsQuotable(std::string_view value)
{
    return !value.empty() && value.size() <= 40 && std::none_of(value.begin(), value.end(), [](char c) {
        return c == '\'' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Attributes that name what an element is, as opposed to what it shows.
bool IsNamingAttribute(std::string_view name)
{
    return name == "itemprop" || name == "itemtype" || name == "role" || name == "rel" || name == "name" ||
           name == "type" || name == "property" || (name.size() > 5 && name.substr(0, 5) == "data-");
}

// The first segment of a link's path ("/anzeige/sofa-12.html" gives
// "anzeige"), when the path has more than one.
std::string FirstPathSegment(std::string_view href)
{
    std::size_t start = 0;
    const std::size_t scheme = href.find("://");
    if (scheme != std::string_view::npos) {
        start = href.find('/', scheme + 3);
        if (start == std::string_view::npos)
            return {};
    }
    if (start >= href.size() || href[start] != '/')
        return {};
    const std::size_t end = href.find('/', start + 1);
    if (end == std::string_view::npos || end == start + 1)
        return {};
    std::string segment(href.substr(start + 1, end - start - 1));
    if (!IsIdentifier(segment) || HasDigitRun(segment, 3))
        return {};
    return segment;
}

// The element's place among its parent's elements of its name (1 for the
// first), and how many there are.
struct PlaceAmongItsType {
    int index = 1;
    int count = 1;
};
PlaceAmongItsType PlaceOfType(const HtmlElement& element)
{
    const HtmlElement parent = element.Parent();
    if (parent.IsNull())
        return {};
    const std::string tag = element.TagName();
    PlaceAmongItsType place{0, 0};
    for (const HtmlElement& sibling : parent.Children())
        if (sibling.TagName() == tag) {
            ++place.count;
            if (sibling == element)
                place.index = place.count;
        }
    return place;
}

using NodeSet = std::unordered_set<const void*>;

NodeSet SetOf(const std::vector<HtmlElement>& elements)
{
    NodeSet set;
    for (const HtmlElement& e : elements)
        set.insert(e.Node());
    return set;
}

HtmlElement AncestorAt(HtmlElement element, std::size_t level)
{
    for (std::size_t i = 0; i < level && !element.IsNull(); ++i)
        element = element.Parent();
    return element;
}

// A candidate as its parts from the outermost scope to the element; each
// part names the element `level` steps above the target (0: the target).
struct Part {
    std::size_t level;
    std::string atom;
    int cost;
};

std::string Join(const std::vector<Part>& parts)
{
    std::string css;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            css += parts[i - 1].level == parts[i].level + 1 ? " > " : " ";
        css += parts[i].atom;
    }
    return css;
}

int CostOf(const std::vector<Part>& parts)
{
    int cost = 0;
    for (const Part& p : parts)
        cost += p.cost;
    return cost + kStepCost * int(parts.size() - 1);
}

struct Scored {
    std::vector<Part> parts;
    BuiltSelector built;
    bool coversMust = false;
    bool avoidsMustNot = false;
    double f1 = 0;
};

bool Better(const Scored& a, const Scored& b)
{
    const bool aValid = a.coversMust && a.avoidsMustNot;
    const bool bValid = b.coversMust && b.avoidsMustNot;
    if (aValid != bValid)
        return aValid;
    if (a.coversMust != b.coversMust)
        return a.coversMust;
    if (std::abs(a.f1 - b.f1) > 1e-9)
        return a.f1 > b.f1;
    if (a.built.cost != b.built.cost)
        return a.built.cost < b.built.cost;
    return a.built.css < b.built.css;
}

} // namespace

bool LooksStable(std::string_view name)
{
    if (!IsIdentifier(name) || HasDigitRun(name, 3))
        return false;
    for (std::string_view generated : {"css-", "sc-", "jsx-", "svelte-", "emotion-", "jss", "ng-tns-"})
        if (name.substr(0, generated.size()) == generated)
            return false;
    // CSS modules end a name in "__" and a hash ("Card_title__3xYz9").
    const std::size_t dunder = name.rfind("__");
    if (dunder != std::string_view::npos) {
        const std::string_view tail = name.substr(dunder + 2);
        if (tail.size() >= 5 && tail.size() <= 8 && HasDigit(tail))
            return false;
    }
    // Short names whose letter case flips back and forth ("bdVaJa").
    if (name.size() <= 8) {
        int flips = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            const auto a = static_cast<unsigned char>(name[i - 1]);
            const auto b = static_cast<unsigned char>(name[i]);
            if (std::isalpha(a) && std::isalpha(b) && bool(std::isupper(a)) != bool(std::isupper(b)))
                ++flips;
        }
        if (flips >= 4)
            return false;
    }
    return true;
}

SelectorBuilder::SelectorBuilder(const HtmlDocument& page, std::string ignoredPrefix)
    : page_(page), ignoredPrefix_(std::move(ignoredPrefix))
{
}

const std::vector<HtmlElement>& SelectorBuilder::Evaluate(const std::string& css) const
{
    auto found = evaluated_.find(css);
    if (found != evaluated_.end())
        return found->second;
    std::vector<HtmlElement> matches;
    if (const std::shared_ptr<const CssSelector> selector = CssSelector::Compile(css))
        matches = page_.Select(*selector);
    return evaluated_.emplace(css, std::move(matches)).first->second;
}

std::vector<std::string> SelectorBuilder::StableClasses(const HtmlElement& element) const
{
    std::vector<std::string> classes;
    const std::string all = element.Attribute("class").value_or(std::string());
    std::size_t at = 0;
    while (at < all.size()) {
        while (at < all.size() && std::isspace(static_cast<unsigned char>(all[at])))
            ++at;
        std::size_t end = at;
        while (end < all.size() && !std::isspace(static_cast<unsigned char>(all[end])))
            ++end;
        std::string name = all.substr(at, end - at);
        if (LooksStable(name) && std::find(classes.begin(), classes.end(), name) == classes.end())
            classes.push_back(std::move(name));
        at = end;
    }
    return classes;
}

bool SelectorBuilder::UniqueId(const std::string& id) const
{
    if (!idsCounted_) {
        idsCounted_ = true;
        for (const HtmlElement& e : page_.AllElements())
            if (std::optional<std::string> value = e.Attribute("id"))
                ++idCounts_[*value];
    }
    const auto found = idCounts_.find(id);
    return found != idCounts_.end() && found->second == 1;
}

std::vector<SelectorBuilder::Atom> SelectorBuilder::AtomsOf(const HtmlElement& element, bool withPosition) const
{
    std::vector<Atom> atoms;
    const std::string tag = element.TagName();
    if (!IsIdentifier(tag) || tag == "html")
        return atoms;
    if (std::optional<std::string> id = element.Attribute("id"); id && LooksStable(*id) && UniqueId(*id))
        atoms.push_back({"#" + *id, kIdCost});
    const std::vector<std::string> classes = StableClasses(element);
    for (std::size_t i = 0; i < classes.size() && i < 4; ++i)
        atoms.push_back({tag + "." + classes[i], kClassCost});
    for (std::size_t i = 0; i < classes.size() && i < 3; ++i)
        for (std::size_t j = i + 1; j < classes.size() && j < 3; ++j)
            atoms.push_back({tag + "." + classes[i] + "." + classes[j], kTwoClassCost});
    for (const auto& [name, value] : element.Attributes()) {
        if (name.compare(0, ignoredPrefix_.size(), ignoredPrefix_) == 0 || !IsIdentifier(name) ||
            !IsNamingAttribute(name))
            continue;
        if (IsQuotable(value) && !HasDigitRun(value, 3))
            atoms.push_back({tag + "[" + name + "='" + value + "']", kAttributeCost});
        else if (name.substr(0, 5) == "data-")
            atoms.push_back({tag + "[" + name + "]", kAttributeCost});
    }
    if (tag == "a")
        if (const std::string segment = FirstPathSegment(element.Attribute("href").value_or(std::string()));
            !segment.empty())
            atoms.push_back({"a[href*='/" + segment + "/']", kLinkPathCost});
    if (tag != "body")
        atoms.push_back({tag, kTagCost});
    if (const PlaceAmongItsType place = PlaceOfType(element); withPosition && tag != "body" && place.count > 1) {
        if (place.index == 1)
            atoms.push_back({tag + ":first-of-type", kEdgeOfTypeCost});
        else if (place.index == place.count)
            atoms.push_back({tag + ":last-of-type", kEdgeOfTypeCost});
        else
            atoms.push_back({tag + ":nth-of-type(" + std::to_string(place.index) + ")", kPositionCost});
    }
    return atoms;
}

namespace {

bool ShareAClass(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.empty() && b.empty())
        return true;
    return std::any_of(a.begin(), a.end(),
                       [&b](const std::string& c) { return std::find(b.begin(), b.end(), c) != b.end(); });
}

// Whether two elements and everything above them look alike: the same
// element names, and at each step a common class when either has one
// (exact: the same classes). Inside an entry (the steps below
// `entryLevel`), steps without classes must also be at the same place: the
// third cell of a row is not like its first.
template <class ClassesOf>
bool ChainsAlike(HtmlElement a, HtmlElement b, std::size_t entryLevel, bool exact, ClassesOf&& classesOf)
{
    for (std::size_t level = 0; !a.IsNull() && !b.IsNull(); ++level) {
        if (a == b)
            return true;
        if (a.TagName() != b.TagName())
            return false;
        std::vector<std::string> ca = classesOf(a);
        std::vector<std::string> cb = classesOf(b);
        if (level < entryLevel && ca.empty() && cb.empty() && PlaceOfType(a).index != PlaceOfType(b).index)
            return false;
        if (exact) {
            std::sort(ca.begin(), ca.end());
            std::sort(cb.begin(), cb.end());
            if (ca != cb)
                return false;
        } else if (!ShareAClass(ca, cb)) {
            return false;
        }
        a = a.Parent();
        b = b.Parent();
    }
    return a.IsNull() && b.IsNull();
}

} // namespace

std::size_t SelectorBuilder::EntryLevel(const HtmlElement& element) const
{
    // The step above the element that repeats most among its siblings: the
    // row of a table rather than its cells, the card of a list rather than
    // its lines. A tie goes to the higher step.
    std::size_t best = 0;
    std::size_t bestCount = 0;
    HtmlElement at = element;
    for (std::size_t level = 0; !at.IsNull(); ++level, at = at.Parent()) {
        const HtmlElement parent = at.Parent();
        const std::string tag = at.TagName();
        if (parent.IsNull() || tag == "body" || tag == "html")
            break;
        const std::vector<std::string> classes = StableClasses(at);
        std::size_t count = 0;
        for (const HtmlElement& sibling : parent.Children())
            if (sibling.TagName() == tag && ShareAClass(StableClasses(sibling), classes))
                ++count;
        if (count >= bestCount) {
            best = level;
            bestCount = count;
        }
    }
    return best;
}

std::vector<HtmlElement> SelectorBuilder::Alike(const HtmlElement& element, bool exact) const
{
    std::vector<HtmlElement> alike;
    const std::string tag = element.TagName();
    const std::size_t entryLevel = EntryLevel(element);
    const auto classesOf = [this](const HtmlElement& e) { return StableClasses(e); };
    for (const HtmlElement& e : page_.AllElements())
        if (e.TagName() == tag && ChainsAlike(e, element, entryLevel, exact, classesOf))
            alike.push_back(e);
    return alike;
}

std::vector<HtmlElement> SelectorBuilder::Without(const std::vector<HtmlElement>& wanted, const HtmlElement& unwanted,
                                                  const std::vector<HtmlElement>& must) const
{
    std::vector<HtmlElement> gone = ExactLookAlikes(unwanted);
    const bool keepsAMust = std::any_of(gone.begin(), gone.end(), [&must](const HtmlElement& e) {
        return std::find(must.begin(), must.end(), e) != must.end();
    });
    if (keepsAMust)
        gone = {unwanted};
    std::vector<HtmlElement> left;
    for (const HtmlElement& e : wanted)
        if (std::find(gone.begin(), gone.end(), e) == gone.end())
            left.push_back(e);
    return left;
}

std::vector<HtmlElement> SelectorBuilder::LookAlikes(const HtmlElement& element) const
{
    return Alike(element, false);
}

std::vector<HtmlElement> SelectorBuilder::ExactLookAlikes(const HtmlElement& element) const
{
    return Alike(element, true);
}

std::vector<SelectorBuilder::Ranked> SelectorBuilder::Rank(const std::vector<HtmlElement>& must,
                                                           const std::vector<HtmlElement>& mustNot,
                                                           const std::vector<HtmlElement>& wanted) const
{
    if (must.empty())
        return {};
    const NodeSet mustSet = SetOf(must);
    const NodeSet mustNotSet = SetOf(mustNot);
    NodeSet wantedSet = SetOf(wanted);
    for (const void* node : mustSet)
        wantedSet.insert(node);
    for (const void* node : mustNotSet)
        wantedSet.erase(node);

    std::size_t evaluations = 0;
    std::set<std::string> seen;
    std::vector<Scored> scored;
    const auto score = [&](std::vector<Part> parts) {
        std::string css = Join(parts);
        if (!seen.insert(css).second || evaluations >= kMostEvaluations)
            return;
        ++evaluations;
        Scored s;
        s.built.matches = Evaluate(css);
        s.built.css = std::move(css);
        s.built.cost = CostOf(parts);
        s.parts = std::move(parts);
        if (s.built.matches.empty())
            return;
        std::size_t covered = 0;
        std::size_t hits = 0;
        s.avoidsMustNot = true;
        for (const HtmlElement& m : s.built.matches) {
            if (mustSet.count(m.Node()))
                ++covered;
            if (wantedSet.count(m.Node()))
                ++hits;
            if (mustNotSet.count(m.Node()))
                s.avoidsMustNot = false;
        }
        s.coversMust = covered == mustSet.size();
        s.f1 = 2.0 * double(hits) / double(s.built.matches.size() + wantedSet.size());
        scored.push_back(std::move(s));
    };

    // Round one: the element's own names, alone and under each of its
    // ancestors' names; from the first few elements that must match (a
    // widened set may hold elements the first one's names miss).
    std::vector<std::vector<std::vector<Atom>>> chains;
    for (std::size_t m = 0; m < must.size() && m < 3; ++m) {
        std::vector<std::vector<Atom>> levels;
        HtmlElement at = must[m];
        for (std::size_t level = 0; !at.IsNull() && level <= kDeepestScope; ++level, at = at.Parent())
            levels.push_back(AtomsOf(at, level <= 3));
        chains.push_back(std::move(levels));
    }
    for (const auto& levels : chains) {
        for (const Atom& own : levels[0]) {
            score({{0, own.text, own.cost}});
            for (std::size_t level = 1; level < levels.size(); ++level)
                for (const Atom& above : levels[level])
                    // Written "A > B" for the parent, "A B" above it.
                    score({{level, above.text, above.cost}, {0, own.text, own.cost}});
        }
    }
    std::sort(scored.begin(), scored.end(), Better);

    const auto perfect = [&] {
        return !scored.empty() && scored.front().coversMust && scored.front().avoidsMustNot &&
               scored.front().f1 > 1 - 1e-9;
    };
    if (!perfect() && !scored.empty()) {
        // Round two, from the best of round one: a further scope above, or
        // a class the unwanted matches have at some step and the wanted
        // ones do not, ruled out there.
        std::vector<Scored> carried;
        for (const Scored& s : scored) {
            if (!s.coversMust)
                continue;
            carried.push_back(s);
            if (carried.size() == kCarried)
                break;
        }
        const std::vector<std::vector<Atom>>& levels = chains.front();
        for (const Scored& base : carried) {
            const std::size_t top = base.parts.front().level;
            for (std::size_t level = top + 1; level < levels.size(); ++level)
                for (const Atom& above : levels[level]) {
                    if (above.cost == kTagCost || above.cost >= kEdgeOfTypeCost)
                        continue;
                    std::vector<Part> parts = base.parts;
                    parts.insert(parts.begin(), {level, above.text, above.cost});
                    score(std::move(parts));
                }
            // The unwanted among its matches, and the ones that must not match.
            std::vector<HtmlElement> unwanted = mustNot;
            for (const HtmlElement& m : base.built.matches)
                if (!wantedSet.count(m.Node()))
                    unwanted.push_back(m);
            for (std::size_t p = 0; p < base.parts.size(); ++p) {
                const std::size_t level = base.parts[p].level;
                std::set<std::string> wantedClasses;
                for (const HtmlElement& w : must)
                    for (const std::string& c : StableClasses(AncestorAt(w, level)))
                        wantedClasses.insert(c);
                for (const HtmlElement& m : base.built.matches)
                    if (wantedSet.count(m.Node()))
                        for (const std::string& c : StableClasses(AncestorAt(m, level)))
                            wantedClasses.insert(c);
                std::set<std::string> ruledOut;
                for (const HtmlElement& u : unwanted)
                    for (const std::string& c : StableClasses(AncestorAt(u, level)))
                        if (!wantedClasses.count(c))
                            ruledOut.insert(c);
                for (const std::string& c : ruledOut) {
                    std::vector<Part> parts = base.parts;
                    parts[p].atom += ":not(." + c + ")";
                    parts[p].cost += kNotCost;
                    score(std::move(parts));
                }
                // Unwanted entries told apart only by their place: the first
                // crumb of a path ("Home"), a last row of totals.
                if (unwanted.empty())
                    continue;
                for (const char* edge : {":not(:first-of-type)", ":not(:last-of-type)"}) {
                    std::vector<Part> parts = base.parts;
                    parts[p].atom += edge;
                    parts[p].cost += kNotCost + 1;
                    score(std::move(parts));
                }
            }
        }
        std::sort(scored.begin(), scored.end(), Better);
    }
    std::vector<Ranked> ranked;
    for (Scored& s : scored)
        if (s.coversMust && s.avoidsMustNot)
            ranked.push_back({std::move(s.built), s.f1});
    return ranked;
}

BuiltSelector SelectorBuilder::ForMany(const std::vector<HtmlElement>& must, const std::vector<HtmlElement>& mustNot,
                                       const std::vector<HtmlElement>& wanted) const
{
    std::vector<Ranked> ranked = Rank(must, mustNot, wanted);
    return ranked.empty() ? BuiltSelector() : std::move(ranked.front().built);
}

std::vector<BuiltSelector> SelectorBuilder::ForOne(const HtmlElement& element, std::size_t limit) const
{
    // Alone first, then first on the page; a selector whose first match is
    // another element would take that element's value.
    std::vector<BuiltSelector> alone;
    std::vector<BuiltSelector> first;
    for (Ranked& r : Rank({element}, {}, {element})) {
        if (r.built.matches.size() == 1)
            alone.push_back(std::move(r.built));
        else if (r.built.matches.front() == element)
            first.push_back(std::move(r.built));
    }
    alone.insert(alone.end(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
    if (alone.size() > limit)
        alone.resize(limit);
    return alone;
}

} // namespace tessaly
