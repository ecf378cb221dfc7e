#include "core/toolkit/PostDates.h"

#include <array>
#include <optional>

namespace tessaly {

namespace {

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

[[noreturn]] void ThrowNotADate(std::string_view sourceText)
{
    throw ConversionError(Quoted(sourceText) + " is not a valid date");
}

// Year 1..9999, month 1..12, day within the month (proleptic Gregorian).
QDate EncodeDate(int year, int month, int day, std::string_view sourceText)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        ThrowNotADate(sourceText);
    return QDate(year, month, day);
}

using MonthTable = std::array<const char*, 12>;

const MonthTable kEnglishMonths = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const MonthTable kItalianMonths = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                   "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};

struct MonthHit {
    int month;
    std::string rest;
};

// Months in calendar order, the first whose name occurs anywhere in the text
// (ASCII case ignored) wins -- not the leftmost word. Only the table's own
// spelling is deleted, so 'MARCH 16, 2011' keeps its 'MARCH' and fails later.
std::optional<MonthHit> SearchMonth(std::string_view text, const MonthTable& table)
{
    const std::string upperText = AsciiUpper(text);
    for (std::size_t m = 0; m < table.size(); ++m) {
        if (upperText.find(AsciiUpper(table[m])) != std::string::npos)
            return MonthHit{static_cast<int>(m) + 1, Trim(ReplaceAll(text, table[m], ""))};
    }
    return std::nullopt;
}

} // namespace

// '2011-03-05,  8:32PM EST': year-month-day before the first comma.
QDate ParseIsoPostDate(std::string_view text, QDate /*today*/)
{
    const std::size_t comma = text.find(',');
    const std::string_view head = comma == std::string_view::npos ? std::string_view() : text.substr(0, comma);
    StringList pieces;
    SplitByChar('-', head, pieces);
    if (pieces.size() < 3)
        ThrowNotADate(text);
    const int year = ToInt(pieces[0]);
    const int month = ToInt(pieces[1]);
    const int day = ToInt(pieces[2]);
    return EncodeDate(year, month, day, text);
}

// 'March 16, 2011 9:13 AM': the month by name; the day before the first
// comma; the year is the four bytes that start two after the comma.
QDate ParseEnglishPostDate(std::string_view text, QDate today)
{
    const auto hit = SearchMonth(text, kEnglishMonths);
    if (!hit)
        return today;
    const std::string_view rest = hit->rest;
    const std::size_t comma = rest.find(',');
    // Without a comma the day text is empty, which does not convert.
    const int day = ToInt(comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma));
    const std::size_t yearPos = comma + 2;
    const int year = ToInt(yearPos < rest.size() ? rest.substr(yearPos, 4) : std::string_view());
    return EncodeDate(year, hit->month, day, text);
}

// 'oggi', 'ieri' or '12 Marzo'. Anything unreadable is today; only a day
// that the named month never has fails.
//
// The site writes the dates of the past year without a year too, and a
// posting date is never in the future: a day and month is the latest such
// date on or before today. That is this year's date or, when it is still to
// come (28 December read on 2 January), last year's. 29 February is the
// latest leap day on or before today, up to eight years back (2096 for a
// reading early in 2104, since 2100 is no leap year); it is never an error.
QDate ParseItalianPostDate(std::string_view text, QDate today)
{
    const std::string trimmed = Trim(text);
    const std::string word = AsciiLower(trimmed);
    if (word == "oggi")
        return today;
    if (word == "ieri")
        return today.addDays(-1);
    const auto hit = SearchMonth(trimmed, kItalianMonths);
    if (!hit)
        return today;
    const auto day = TryToInt(Trim(hit->rest));
    if (!day)
        return today;
    constexpr int kLeapYearsAtMostApart = 8;
    for (int year = today.year(); year >= today.year() - kLeapYearsAtMostApart && year >= 1; --year) {
        if (year > 9999 || !QDate::isValid(year, hit->month, *day))
            continue;
        const QDate date(year, hit->month, *day);
        if (date <= today)
            return date;
    }
    ThrowNotADate(text);
}

// '05/03/2011': day/month/year; anything that does not split into three
// integers is today, an impossible date fails. Two-digit years stay as is.
QDate ParseSlashPostDate(std::string_view text, QDate today)
{
    StringList pieces;
    SplitByChar('/', text, pieces);
    if (pieces.size() < 3)
        return today;
    const auto day = TryToInt(pieces[0]);
    const auto month = TryToInt(pieces[1]);
    const auto year = TryToInt(pieces[2]);
    if (!day || !month || !year)
        return today;
    return EncodeDate(*year, *month, *day, text);
}

} // namespace tessaly
