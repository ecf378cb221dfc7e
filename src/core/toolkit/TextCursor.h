#pragma once
// A page read from the front: the consuming cursor that every page parser
// walks with ExtractBetween. The text is held once; "consuming" only moves
// an offset.
//
// Walks ask the same few markers again and again ("is there another ad
// block?", "where does this link end?"). On a hostile page a marker that
// never comes would be searched for over the whole rest of the page at every
// step, which makes a walk quadratic. Since the text never changes and the
// cursor only moves forward, each answer stays true for every later search
// from the same place or further on: "M next occurs at q" for any search
// from a position up to q, "M does not occur" for every later position. The
// cursor keeps the last answer per marker and reuses it, so a marker's
// successive searches scan disjoint stretches of the page and a whole walk
// stays linear. Results are exactly those of a fresh search.
//
// Not thread-safe: even the const searches update the remembered answers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

class TextCursor {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    TextCursor() = default;
    explicit TextCursor(std::string text) : text_(std::move(text)) {}

    // What is left of the text (everything not consumed yet).
    std::string_view Rest() const { return std::string_view(text_).substr(pos_); }
    std::string RestCopy() const { return std::string(Rest()); }
    bool Empty() const { return pos_ >= text_.size(); }

    // Exact, case-sensitive search in the rest. Position is 0-based,
    // relative to the rest; npos when absent. An empty marker is found at 0.
    std::size_t Find(std::string_view marker) const { return FindFrom(0, marker, false); }
    bool Contains(std::string_view marker) const { return Find(marker) != npos; }

    // Leftmost occurrence of marker that starts at or after `offset` in the
    // rest (both relative to the rest); ASCII letters compared without case
    // when ignoreAsciiCase. npos when absent; with ignoreAsciiCase an empty
    // marker counts as absent, without it an empty marker is found at offset
    // (as std::string_view::find does).
    std::size_t FindFrom(std::size_t offset, std::string_view marker, bool ignoreAsciiCase) const;

    // Drops the first n bytes of the rest.
    void Advance(std::size_t n) { pos_ = (n >= text_.size() - pos_) ? text_.size() : pos_ + n; }

private:
    // The last answer for one marker: no occurrence starts in [from, found),
    // and one starts at found (npos: none from `from` on). Positions are
    // absolute in text_.
    struct Answer {
        // Size and first bytes, compared before the marker itself: a lookup
        // runs on every search of a walk.
        std::uint64_t head = 0;
        std::size_t size = 0;
        std::string marker;
        bool ignoreAsciiCase = false;
        std::size_t from = 0;
        std::size_t found = npos;
        std::uint64_t lastUse = 0; // 0: slot unused
    };
    // A walk asks a handful of markers; more than this only costs rescans.
    static constexpr std::size_t kAnswerSlots = 8;

    std::size_t Search(std::size_t absoluteFrom, std::string_view marker, bool ignoreAsciiCase) const;

    std::string text_;
    std::size_t pos_ = 0;
    mutable std::array<Answer, kAnswerSlots> answers_{};
    mutable std::uint64_t useClock_ = 0;
};

} // namespace tessaly
