/*
 * Hands out one system clock, built on first use and shared process-wide.
 */
#include "core/toolkit/Clock.h"

namespace tessaly {

const Clock& Clock::System()
{
    static const SystemClock clock;
    return clock;
}

} // namespace tessaly
