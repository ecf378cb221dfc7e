#pragma once
// Watches a run for fields that come back empty: when a site changes its
// pages, its parser (a built-in adapter or a definition's selectors) finds
// nothing where it found the headline before, and the run should say so
// rather than fill the list with blank rows.

#include "core/intake/LeadRecord.h"

#include <QString>

#include <array>
#include <vector>

namespace tessaly {

class SiteAdapter;

// A field that came back empty for more than half of a run's ads.
struct FieldGap {
    const char* field; // its column caption: "Headline"
    int empty = 0;
    int ads = 0;
};

class FieldWatch {
public:
    // The fewest ads a run needs before its gaps are told.
    static constexpr int kFewestAds = 5;

    void Reset() { *this = FieldWatch(); }
    // One ad as its site parsed it; only the fields the site fills count.
    void Count(const LeadRecord& record, const SiteAdapter& site);
    // Every field empty for more than half of at least kFewestAds ads, in
    // column order.
    std::vector<FieldGap> Gaps() const;

private:
    std::array<int, kLeadColumnCaptions.size()> ads_{};
    std::array<int, kLeadColumnCaptions.size()> empty_{};
};

// "Headline was empty for 18 of 20 ads: the site may have changed its pages."
QString FieldGapWarning(const FieldGap& gap);
// The warnings of all gaps, one sentence each, parted by a blank.
QString FieldGapWarnings(const std::vector<FieldGap>& gaps);

} // namespace tessaly
