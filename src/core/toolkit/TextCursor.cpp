/*
 * Searches the cursor's rest for markers and keeps each marker's last answer in a small slot
 * table, so later searches from further on reuse it instead of rescanning. FindFrom turns offsets
 * relative to the rest into absolute ones for Search, then back.
 */
#include "core/toolkit/TextCursor.h"

#include "core/toolkit/TextScan.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

std::size_t TextCursor::FindFrom(std::size_t offset, std::string_view marker, bool ignoreAsciiCase) const
{
    const std::size_t restSize = text_.size() - pos_;
    // An offset equal to the rest's size is allowed; only an empty case-sensitive marker is found
    // there.
    if (offset > restSize)
        return npos;
    if (marker.empty())
        return ignoreAsciiCase ? npos : offset;
    const std::size_t found = Search(pos_ + offset, marker, ignoreAsciiCase);
    return found == npos ? npos : found - pos_;
}

namespace {

std::uint64_t HeadOf(std::string_view marker)
{
    std::uint64_t head = 0;
    // The bytes past the marker's end stay zero, so for markers of up to 8 bytes the head and size
    // identify them fully and the string compare is skipped.
    std::memcpy(&head, marker.data(), std::min(marker.size(), sizeof head));
    return head;
}

} // namespace

std::size_t TextCursor::Search(std::size_t from, std::string_view marker, bool ignoreAsciiCase) const
{
    const std::uint64_t head = HeadOf(marker);
    Answer* slot = nullptr;
    for (Answer& answer : answers_) {
        if (answer.head == head && answer.size == marker.size() && answer.lastUse != 0 &&
            answer.ignoreAsciiCase == ignoreAsciiCase && (marker.size() <= sizeof head || answer.marker == marker)) {
            slot = &answer;
            break;
        }
    }
    // Reusable when the remembered search began at or before `from` and its hit is not before it:
    // from 10 found 50 answers a search from 30 with 50, while a search from 60 rescans.
    if (slot && slot->from <= from && (slot->found == npos || slot->found >= from)) {
        slot->lastUse = ++useClock_;
        return slot->found;
    }

    const std::string_view hay = std::string_view(text_).substr(from);
    std::size_t found = ignoreAsciiCase ? detail::FindAsciiNoCase(hay, marker) : hay.find(marker);
    if (found != npos)
        found += from;

    if (!slot) {
        // Take an unused slot, else the one asked least recently.
        slot = &answers_[0];
        for (Answer& answer : answers_)
            if (answer.lastUse < slot->lastUse)
                slot = &answer;
        slot->head = head;
        slot->size = marker.size();
        slot->marker.assign(marker);
        slot->ignoreAsciiCase = ignoreAsciiCase;
    }
    slot->from = from;
    slot->found = found;
    slot->lastUse = ++useClock_;
    return found;
}

} // namespace tessaly
