#pragma once
// The sites as the command line names them, and the posting date of an ad
// as the site's own date reading gives it.

#include <QDate>
#include <QString>
#include <QStringList>

#include <string>

namespace tessaly::cli {

// The site index of a --site key ("craigslist", "backpage", "kijiji",
// "bakeca", in any letter case); -1 for anything else.
int SiteIndexForKey(const QString& key);

// The key of a site index; empty for an unknown index.
QString SiteKeyOf(int siteIndex);

// Every key, in the order of the window's site list.
QStringList SiteKeys();

// The date the site's date reading gives for a Date Posted text, as intake
// reads it; invalid where there is none: a Craigslist ad without a date
// text, or a text the site's parser refuses.
QDate PostedDate(int siteIndex, const std::string& datePosted, QDate today);

} // namespace tessaly::cli
