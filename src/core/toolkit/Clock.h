#pragma once
// Where the program reads the date and the time of day. Everything that
// depends on "today" (the interval, the post-date parsers, the run stamp,
// the sample sites' dates) asks one Clock object it was handed, so tests
// can run on any day by handing a FixedClock.

#include <QDate>
#include <QDateTime>

namespace tessaly {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    QDate Today() const { return Now().date(); }

    // The local wall clock; lives as long as the process.
    static const Clock& System();
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stays where it was set.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
    explicit FixedClock(QDate today) : now_(today.startOfDay().addSecs(12 * 3600)) {}
    void Set(QDateTime now) { now_ = std::move(now); }
    QDateTime Now() const override { return now_; }

private:
    QDateTime now_;
};

} // namespace tessaly
