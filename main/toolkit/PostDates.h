#pragma once
// The posting-date parsers of the four sites' date texts. `today` is the
// local calendar date of the call; each throws ConversionError as described
// on it.

#include "MarkupHelpers.h"

#include <QDate>

#include <string_view>

namespace tessaly {

QDate ParseIsoPostDate(std::string_view text, QDate today = QDate::currentDate());
QDate ParseEnglishPostDate(std::string_view text, QDate today = QDate::currentDate());
QDate ParseItalianPostDate(std::string_view text, QDate today = QDate::currentDate());
QDate ParseSlashPostDate(std::string_view text, QDate today = QDate::currentDate());

} // namespace tessaly
