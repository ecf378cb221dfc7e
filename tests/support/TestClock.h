#pragma once
// The day every test runs on, whatever the real date: the sample server's
// dates, the window's interval and intake's "today" all read this clock.

#include "core/toolkit/Clock.h"

namespace tessaly::testing {

inline const Clock& TestClock()
{
    static const FixedClock clock(QDate(2026, 6, 17));
    return clock;
}

} // namespace tessaly::testing
