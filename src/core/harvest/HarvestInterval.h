#pragma once
// The date interval of a harvest: which ads a run keeps. The choices the
// user has, and the start date each of them means, are written here only;
// the window's interval list and the command line's --interval both ask.

#include <QDate>
#include <QStringList>

#include <optional>

namespace tessaly {

enum class IntervalChoice { Today, Last7Days, Last30Days, Between };

// The interval list's entries, in the order of IntervalChoice.
const QStringList& IntervalCaptions();
// The choice an entry of the interval list stands for; nothing for an index
// outside the list.
std::optional<IntervalChoice> IntervalChoiceAt(int index);

// The start date a choice sets: today, a week or thirty calendar days back;
// "between" starts from today until the user picks a date.
QDate IntervalStart(IntervalChoice choice, const QDate& today);

// The dates a run keeps ads from, both included. A date left open (invalid)
// reads as the day it is read on, so an interval kept over midnight moves
// with the calendar as an empty date field does.
class HarvestInterval {
public:
    HarvestInterval() = default;
    HarvestInterval(const QDate& start, const QDate& end) : start_(start), end_(end) {}

    // The interval a choice stands for on `today`, open at the end.
    static HarvestInterval For(IntervalChoice choice, const QDate& today);

    QDate Start(const QDate& today) const { return start_.isValid() ? start_ : today; }
    QDate End(const QDate& today) const { return end_.isValid() ? end_ : today; }

    bool operator==(const HarvestInterval& other) const = default;

private:
    QDate start_;
    QDate end_;
};

} // namespace tessaly
