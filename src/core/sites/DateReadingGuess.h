#pragma once
// Ways to read the Date Posted texts of a site, guessed from a few of them,
// for a site a user teaches in the window: each way is a site definition's
// date part (formats, locale, today and yesterday words), and every one is
// tried on the texts by DefinedSite::ReadPostDate, the reader a harvest
// uses, so the dates shown for a way are the dates a harvest will read.

#include "core/sites/SiteDefinition.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tessaly {

struct DateReading {
    QStringList formats; // empty: ISO 8601
    QLocale locale = QLocale::c();
    QStringList today;
    QStringList yesterday;
    // One per text: the date read, nothing where the text is not read.
    std::vector<std::optional<QDate>> dates;

    // For a person choosing among readings: the formats, the language when
    // it matters, the words ("d.M.yyyy (German), Heute/Gestern").
    QString Describe() const;
    // The date part of a definition that reads this way.
    SiteDefinition::Dates Settings() const;
};

// Each text read as a harvest reads it with these settings on `today`:
// the date, or nothing where the text is not read.
std::vector<std::optional<QDate>> ReadDates(const SiteDefinition::Dates& settings,
                                            const std::vector<std::string>& texts, QDate today);

// The ways to read the texts, best first, at most kMostDateReadings. Each
// reads at least one text; none reads only dates a better one reads too.
// Empty when nothing reads any text.
std::vector<DateReading> ProposeDateReadings(const std::vector<std::string>& texts, QDate today);

inline constexpr std::size_t kMostDateReadings = 8;

} // namespace tessaly
