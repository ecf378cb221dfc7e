#pragma once
// A SiteDefinition written back as a definition file, for the sites a user
// teaches in the window: the same format, version 1, that
// ParseSiteDefinition reads, laid out as a person writes one by hand (the
// keys in reading order, short field rules and lists on one line).

#include "core/sites/SiteDefinition.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <string>

namespace tessaly {

// The definition as a JSON file: UTF-8, indented by two, ending in a
// newline. ParseSiteDefinition reads it back to the same definition (all
// but `file`, which is where a definition was read from). Keys left unset
// (listing.next, details.ready, region, the date part) are left out; a
// field rule that only names its selector is written as the selector
// string. When `taught` is a valid date, a "_comment" says the site was
// taught in Tessaly on that day. A definition the loader would refuse is
// written as it stands (a missing selector left out) and is refused when
// read back.
QByteArray WriteSiteDefinition(const SiteDefinition& def, QDate taught = QDate());

// A site key made from a name as people write it: lower-case ASCII letters,
// digits and single dashes, at most 40 characters, as the loader accepts a
// key. Accents are dropped ("Café Börse" gives "cafe-borse"), letters
// without a decomposition are spelled out ("Straße" gives "strasse", "Łódź"
// "lodz"), and every run of anything else becomes one dash between words.
// Empty for a name with no letter or digit of the Latin alphabet. Whether
// the key is taken (a built-in site's, another file's) is for the caller
// to check.
std::string SiteKeyFromName(const QString& name);

} // namespace tessaly
