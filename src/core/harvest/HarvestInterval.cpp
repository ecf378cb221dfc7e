/*
 * Turns an interval-list entry into an IntervalChoice and a choice into its start date; For leaves
 * the end open, so it reads as the day it is read on.
 */
#include "core/harvest/HarvestInterval.h"

namespace tessaly {

const QStringList& IntervalCaptions()
{
    static const QStringList captions{QStringLiteral("Today"), QStringLiteral("Last 7 days"),
                                      QStringLiteral("Last 30 days"), QStringLiteral("Custom Interval")};
    return captions;
}

std::optional<IntervalChoice> IntervalChoiceAt(int index)
{
    // The cast below relies on the captions being in IntervalChoice order: index 3 gives Between,
    // and 4 gives nothing.
    if (index < 0 || index >= IntervalCaptions().size())
        return std::nullopt;
    return static_cast<IntervalChoice>(index);
}

QDate IntervalStart(IntervalChoice choice, const QDate& today)
{
    switch (choice) {
    case IntervalChoice::Today:
    case IntervalChoice::Between: return today;
    case IntervalChoice::Last7Days: return today.addDays(-7);
    case IntervalChoice::Last30Days: return today.addDays(-30);
    }
    // Reached only for a value outside the four named choices.
    return today;
}

HarvestInterval HarvestInterval::For(IntervalChoice choice, const QDate& today)
{
    return HarvestInterval(IntervalStart(choice, today), QDate());
}

} // namespace tessaly
