#pragma once
// The posting-date parsers of the four sites' date texts. `today` is the
// caller's calendar date (its Clock's Today()); each throws ConversionError as described
// on it.

#include "core/toolkit/MarkupHelpers.h"

#include <QDate>

#include <string_view>

namespace tessaly {

QDate ParseIsoPostDate(std::string_view text, QDate today);
QDate ParseEnglishPostDate(std::string_view text, QDate today);
QDate ParseItalianPostDate(std::string_view text, QDate today);
QDate ParseSlashPostDate(std::string_view text, QDate today);

} // namespace tessaly
