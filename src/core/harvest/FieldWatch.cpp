/*
 * Tallies, for each column a site fills, the ads counted and those left empty; Gaps then names the
 * columns empty in over half of at least kFewestAds ads, and the warning functions turn each into
 * one sentence.
 */
#include "core/harvest/FieldWatch.h"

#include "core/sites/SiteAdapter.h"

#include <QStringList>

namespace tessaly {

void FieldWatch::Count(const LeadRecord& record, const SiteAdapter& site)
{
    const auto fields = record.Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A column the site never fills would always look empty, so it is not counted.
        if (!site.FillsField(i))
            continue;
        ++ads_[i];
        if (fields[i].empty())
            ++empty_[i];
    }
}

std::vector<FieldGap> FieldWatch::Gaps() const
{
    std::vector<FieldGap> gaps;
    for (std::size_t i = 0; i < ads_.size(); ++i)
        if (ads_[i] >= kFewestAds && empty_[i] * 2 > ads_[i])
            gaps.push_back(FieldGap{kLeadColumnCaptions[i], empty_[i], ads_[i]});
    return gaps;
}

QString FieldGapWarning(const FieldGap& gap)
{
    return QStringLiteral("%1 was empty for %2 of %3 ads: the site may have changed its pages.")
        .arg(QString::fromUtf8(gap.field))
        .arg(gap.empty)
        .arg(gap.ads);
}

QString FieldGapWarnings(const std::vector<FieldGap>& gaps)
{
    QStringList sentences;
    for (const FieldGap& gap : gaps)
        sentences << FieldGapWarning(gap);
    return sentences.join(QLatin1Char(' '));
}

} // namespace tessaly
