// How long a refusal's Retry-After header asks to wait.
#include "core/web/RetryAfter.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tessaly;

namespace {

TEST(RetryAfter, SecondsOrAnHttpDateFromNow)
{
    const QDateTime now(QDate(2026, 6, 17), QTime(12, 0, 0), QTimeZone::utc());
    struct Case {
        const char* value;
        std::optional<int> seconds;
    };
    const Case cases[] = {
        {"120", 120},
        {" 7 ", 7},
        {"0", 0},
        {"007", 7},
        {"86400", 86400},
        {"86401", kMaxRetryAfterSeconds},
        {"99999999999999999999", kMaxRetryAfterSeconds},
        {"Wed, 17 Jun 2026 12:01:30 GMT", 90},    // IMF form
        {"Wednesday, 17-Jun-26 12:00:05 GMT", 5}, // RFC 850 form
        {"Wed Jun 17 12:00:45 2026", 45},         // asctime form
        {"Sun Jun  7 12:00:00 2026", 0},          // past: go on now
        {"Sun, 06 Nov 1994 08:49:37 GMT", 0},
        {"Thu, 18 Jun 2026 12:00:00 GMT", 86400},
        {"Fri, 19 Jun 2026 12:00:00 GMT", kMaxRetryAfterSeconds},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"+5", std::nullopt},
        {"soon", std::nullopt},
        {"17 Jun 2026", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetryAfterSeconds(c.value, now), c.seconds) << "'" << c.value << "'";

    // A local "now" is the same instant as its UTC form.
    const QDateTime localNow = now.toLocalTime();
    EXPECT_EQ(RetryAfterSeconds("Wed, 17 Jun 2026 12:01:30 GMT", localNow), 90);
}

} // namespace
