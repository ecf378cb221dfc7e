/*
 * Remembers, looks up and forgets ads in the session's seen set under one key: the trimmed address
 * with its ASCII letters upper-cased, so blanks or letter case alone never make an ad new.
 */
#include "core/intake/HarvestSession.h"

#include "core/toolkit/MarkupHelpers.h"

namespace tessaly {

std::string SeenUrlKey(const std::string& detailsUrl)
{
    return AsciiUpper(Trim(detailsUrl));
}

static QByteArray KeyBytes(const std::string& detailsUrl)
{
    const std::string key = SeenUrlKey(detailsUrl);
    return QByteArray(key.data(), qsizetype(key.size()));
}

bool HarvestSession::HasSeen(const std::string& detailsUrl) const
{
    return SeenUrls.contains(KeyBytes(detailsUrl));
}

void HarvestSession::Remember(const std::string& detailsUrl)
{
    SeenUrls.insert(KeyBytes(detailsUrl));
}

bool HarvestSession::Forget(const std::string& detailsUrl)
{
    // QSet::remove tells whether the key was there.
    return SeenUrls.remove(KeyBytes(detailsUrl));
}

} // namespace tessaly
