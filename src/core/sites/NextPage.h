#pragma once
// The next-page search every site shares, parameterised by the site's rule.

#include <string>

namespace tessaly {

// What a site's next-page rule says for one listing page.
struct NextPageRule {
    // What goes in front of a link that is not absolute.
    std::string base;
    // The text a link starts with; the link ends at the next double quote.
    std::string linkStart = "href=\"";
    // The next-page marker: a page without it is the last one; the
    // next-page link is the last link that starts before it.
    std::string marker;
};

struct NextPageChoice {
    bool lastPage = true; // no next-page marker on the page
    std::string link;     // the raw link (after &amp; and ./ fixes)
    std::string base;     // what goes in front of a relative link
};

// Takes links one after another (the link start found regardless of case,
// as ExtractBetween does), each with "&amp;" -> "&" and "./" -> "/", and
// keeps the last one that starts before the marker (both searched exactly).
NextPageChoice FindNextPageLink(const NextPageRule& rule, const std::string& pageText);

} // namespace tessaly
