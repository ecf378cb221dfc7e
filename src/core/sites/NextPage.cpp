/*
 * Picks a listing page's next-page link from a site's rule: a page without the marker stays
 * lastPage with an empty link; otherwise links are cut in page order, each cut consuming the
 * cursor.
 */
#include "core/sites/NextPage.h"

#include "core/toolkit/MarkupHelpers.h"

namespace tessaly {

NextPageChoice FindNextPageLink(const NextPageRule& rule, const std::string& pageText)
{
    NextPageChoice choice;
    choice.base = rule.base;

    TextCursor cursor(pageText);
    if (!cursor.Contains(rule.marker))
        return choice;
    choice.lastPage = false;

    // The next-page link is the last link that starts before the marker.
    while (true) {
        std::string link = ExtractBetween(cursor, rule.linkStart, "\"");
        link = ReplaceAll(link, "&amp;", "&");
        link = ReplaceAll(link, "./", "/");
        choice.link = std::move(link);
        const std::size_t linkPos = cursor.Find(rule.linkStart);
        const std::size_t markerPos = cursor.Find(rule.marker);
        // Stops once no further link remains or the next one begins past the marker, so the link
        // just taken is the last one before it.
        if (linkPos == std::string_view::npos || markerPos == std::string_view::npos || markerPos < linkPos)
            break;
    }
    return choice;
}

} // namespace tessaly
