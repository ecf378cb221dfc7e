#pragma once
// The Retry-After header of a refusal (429, 503): how long the server asks
// to be left alone.

#include <QDateTime>

#include <optional>
#include <string>

namespace tessaly {

// The wait the header asks for, in whole seconds from `now`: a number of
// seconds as sent, or an HTTP date (the IMF form "Sun, 06 Nov 1994 08:49:37
// GMT", and the obsolete RFC 850 and asctime forms). A date already past
// gives 0. Nothing for an empty or unreadable value. Seconds are capped at
// one day: a server asking for longer is not waited for by a window that
// counts down.
std::optional<int> RetryAfterSeconds(const std::string& value, const QDateTime& now);

inline constexpr int kMaxRetryAfterSeconds = 86400;

} // namespace tessaly
