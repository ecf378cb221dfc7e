// Posting-date parsers: the four site formats, their fallbacks and errors.
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/PostDates.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <optional>

using namespace tessaly;

namespace {

// The "today" handed to every parser unless a case sets its own, so fallbacks to today and the
// choice of year give the same dates on every run.
const QDate kToday(2011, 3, 20);

using Parser = std::function<QDate(std::string_view, QDate)>;

// Holds one parser input and its outcome; cases that omit the fourth member are read against
// kToday.
struct DateCase {
    const char* name;
    std::string text;
    std::optional<QDate> expected; // nullopt: a conversion error
    // Only the year-turn cases set this, to show how the year of a bare day and month is chosen.
    QDate today = kToday;
};

// A case with a date passes only if the parser returns that date without throwing ConversionError.
// A case with nullopt passes only if ConversionError is thrown. Exceptions of other types are not
// caught here.
void Check(const Parser& parse, const DateCase& c)
{
    if (c.expected) {
        try {
            EXPECT_EQ(parse(c.text, c.today), *c.expected) << "'" << c.text << "'";
        } catch (const ConversionError& e) {
            ADD_FAILURE() << "'" << c.text << "' threw: " << e.what();
        }
    } else {
        try {
            const QDate got = parse(c.text, c.today);
            // Prints the unexpected date in ISO form, to show what the parser made of the text.
            ADD_FAILURE() << "'" << c.text << "' gave " << got.toString(Qt::ISODate).toStdString()
                          << " instead of a conversion error";
        } catch (const ConversionError&) {
        }
    }
}

// Uses each case's name as the gtest test name, so the names must be unique identifiers.
std::string NameOf(const ::testing::TestParamInfo<DateCase>& info)
{
    return info.param.name;
}

QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Returns the ConversionError message, or "(no error)" when parsing succeeds, so tests can check
// which part of the text the message quotes.
std::string ErrorOf(const Parser& parse, std::string_view text)
{
    try {
        parse(text, kToday);
    } catch (const ConversionError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// ---- year-month-day, comma -------------------------------------------------

class IsoDates : public ::testing::TestWithParam<DateCase> {};
TEST_P(IsoDates, Parse)
{
    Check(ParseIsoPostDate, GetParam());
}

// The text must hold a comma. What precedes it is split on '-', and the first three pieces are
// year, month and day, with further pieces ignored. Each piece may start with spaces or a sign but
// must end with its digits, and the year must lie from 1 to 9999; it is taken as written. Traced:
// "2010-12-, x" splits into "2010" and "12" because the empty piece after the last hyphen is
// dropped, so two pieces give an error.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, IsoDates,
    ::testing::Values(
        DateCase{"WithTime", "2011-03-05,  8:32PM EST", D(2011, 3, 5)},
        DateCase{"December", "2010-12-07, 10:15PM EST", D(2010, 12, 7)},
        DateCase{"NoComma", "2010-12-07", std::nullopt}, DateCase{"TwoPieces", "2010-12, x", std::nullopt},
        DateCase{"TrailingHyphenGivesTwoPieces", "2010-12-, x", std::nullopt},
        DateCase{"ExtraPiecesIgnored", "2010-12-07-99, x", D(2010, 12, 7)}, DateCase{"Empty", "", std::nullopt},
        DateCase{"LeadingSpacesSkipped", "  2010- 12-  7,", D(2010, 12, 7)},
        DateCase{"SignsAllowed", "+2010-+12-07,", D(2010, 12, 7)},
        DateCase{"TrailingBlank", "2010 -12-07, x", std::nullopt},
        DateCase{"TabNotSkipped", "2010-12-\t7, x", std::nullopt},
        DateCase{"LeadingMinusGivesEmptyYear", "-2010-12-07, x", std::nullopt},
        DateCase{"Month13", "2010-13-07, x", std::nullopt}, DateCase{"Day0", "2010-12-00, x", std::nullopt},
        DateCase{"NotALeapYear", "2011-02-29, x", std::nullopt}, DateCase{"LeapYear", "2012-02-29, x", D(2012, 2, 29)},
        DateCase{"Year1900NotLeap", "1900-02-29, x", std::nullopt}, DateCase{"Year0", "0-01-01, x", std::nullopt},
        DateCase{"Year10000", "10000-01-01, x", std::nullopt}, DateCase{"Year9999", "9999-12-31, x", D(9999, 12, 31)},
        DateCase{"TwoDigitYearNotWidened", "11-03-05, x", D(11, 3, 5)},
        DateCase{"Overflow", "2011-03-99999999999, x", std::nullopt},
        DateCase{"LetterAfterDigits", "2011-03-05x, x", std::nullopt}),
    NameOf);

TEST(IsoDates, ErrorNamesTheText)
{
    // The message quotes the piece that failed, including its trailing blank.
    EXPECT_NE(ErrorOf(ParseIsoPostDate, "2011-03-5 , x").find("'5 '"), std::string::npos);
    EXPECT_NE(ErrorOf(ParseIsoPostDate, "2011-1x-05, x").find("'1x'"), std::string::npos);
    // For a well-formed but impossible date, or for text without a comma, the message quotes the
    // whole text.
    EXPECT_NE(ErrorOf(ParseIsoPostDate, "2011-02-30, x").find("'2011-02-30, x'"), std::string::npos);
    EXPECT_NE(ErrorOf(ParseIsoPostDate, "2011-03-05").find("'2011-03-05'"), std::string::npos);
}

// ---- English month name, day, comma, year --------------------------------------

class EnglishDates : public ::testing::TestWithParam<DateCase> {};
TEST_P(EnglishDates, Parse)
{
    Check(ParseEnglishPostDate, GetParam());
}

// The lowest-numbered English month name found is deleted wherever it occurs, matching case. The
// rest is trimmed and split at the comma: the day comes before it, and the year is four bytes
// starting two after it. With no month the result is today. A name written in other cases counts
// as found but is not deleted, so the day piece fails. Traced: in "May 3, 2011 March", March (3)
// beats May (5), so "May 3" is left as the day text and fails.
INSTANTIATE_TEST_SUITE_P(Toolkit, EnglishDates,
                         ::testing::Values(DateCase{"WithTime", "March 16, 2011 9:13 AM", D(2011, 3, 16)},
                                           DateCase{"December", "December 7, 2010", D(2010, 12, 7)},
                                           DateCase{"LowerCaseNameFoundNotDeleted", "december 7, 2010", std::nullopt},
                                           DateCase{"UpperCaseNameFoundNotDeleted", "MARCH 16, 2011", std::nullopt},
                                           DateCase{"Empty", "", kToday},
                                           DateCase{"NoMonth", "Posted yesterday", kToday},
                                           DateCase{"WeekdayFirst", "Wednesday, March 16, 2011", std::nullopt},
                                           DateCase{"NoComma", "16 March 2011", std::nullopt},
                                           DateCase{"YearIsExactlyFourBytes", "December 7, 20101", D(2010, 12, 7)},
                                           DateCase{"YearStartsTwoAfterComma", "December 7,2011", D(11, 12, 7)},
                                           DateCase{"ShortYear", "December 7, 20", D(20, 12, 7)},
                                           DateCase{"NothingAfterComma", "December 7,", std::nullopt},
                                           DateCase{"LowestMonthWins", "March 3, 2011 May", D(2011, 3, 3)},
                                           DateCase{"LowestMonthWinsNotLeftmost", "May 3, 2011 March", std::nullopt},
                                           DateCase{"EveryOccurrenceDeleted", "March 3, 2011March", D(2011, 3, 3)},
                                           DateCase{"SurroundingBlanks", " \tJune  7, 2010\r\n", D(2010, 6, 7)},
                                           DateCase{"ImpossibleDay", "February 29, 2011", std::nullopt},
                                           DateCase{"DayZero", "April 0, 2011", std::nullopt}),
                         NameOf);

TEST(EnglishDates, ErrorNamesTheDayText)
{
    // Deleting "March" leaves "Wednesday" before the first comma as the day text.
    EXPECT_NE(ErrorOf(ParseEnglishPostDate, "Wednesday, March 16, 2011").find("'Wednesday'"), std::string::npos);
}

// ---- oggi / ieri / day and Italian month -----------------------------------------

class ItalianDates : public ::testing::TestWithParam<DateCase> {};
TEST_P(ItalianDates, Parse)
{
    Check(ParseItalianPostDate, GetParam());
}

// After trimming, a whole text equal to "oggi" or "ieri", compared without case, gives today or
// the day before. Otherwise the text must be a day number followed by a capitalised Italian month
// name. Anything else, including extra words, a year or a lower-case name, falls back to today. A
// recognised day and month that form no real date throw.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, ItalianDates,
    ::testing::Values(DateCase{"Today", "  OGGI ", kToday}, DateCase{"Yesterday", "ieri", kToday.addDays(-1)},
                      DateCase{"YesterdayCapitalised", "Ieri", kToday.addDays(-1)},
                      DateCase{"YesterdayAcrossYear", "ieri", D(2010, 12, 31), D(2011, 1, 1)},
                      DateCase{"WordMustBeWholeText", "ieri 10:30", kToday},
                      DateCase{"DayAndMonthStillToComeIsLastYears", "7 Dicembre", D(2010, 12, 7)},
                      DateCase{"March", "12 Marzo", D(2011, 3, 12)}, DateCase{"MonthAlone", "Dicembre", kToday},
                      DateCase{"Empty", "", kToday}, DateCase{"LowerCaseNameNotDeleted", "12 marzo", kToday},
                      DateCase{"YearSpoilsDay", "12 Marzo 2010", kToday},
                      DateCase{"ImpossibleDay", "31 Febbraio", std::nullopt},
                      DateCase{"ThirtyFirstOfApril", "31 Aprile", std::nullopt},
                      DateCase{"DayZero", "0 Marzo", std::nullopt}, DateCase{"NegativeDay", "-7 Marzo", std::nullopt},
                      DateCase{"TwoMonthsGiveToday", "5 Marzo Gennaio", kToday},
                      DateCase{"EnglishMonthIsNoMonth", "12 March", kToday}),
    NameOf);

// A day and month is the latest such date on or before today: this year's,
// or last year's while this year's is still to come; 29 February is the
// latest leap day, however far back.
class ItalianDatesAtTheTurnOfTheYear : public ::testing::TestWithParam<DateCase> {};
TEST_P(ItalianDatesAtTheTurnOfTheYear, Parse)
{
    Check(ParseItalianPostDate, GetParam());
}

// Traced: "2 Gennaio" read on the first of January is still to come, so it is last year's. "29
// Febbraio" read early in 2104 goes back to 2096, because 2100 has no leap day. Days that no year
// has, such as "30 Febbraio", throw whatever today is.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, ItalianDatesAtTheTurnOfTheYear,
    ::testing::Values(DateCase{"LateDecemberReadEarlyJanuary", "28 Dicembre", D(2010, 12, 28), D(2011, 1, 2)},
                      DateCase{"NewYearsEveReadOnNewYearsDay", "31 Dicembre", D(2010, 12, 31), D(2011, 1, 1)},
                      DateCase{"TodayIsThisYears", "1 Gennaio", D(2011, 1, 1), D(2011, 1, 1)},
                      DateCase{"TomorrowIsLastYears", "2 Gennaio", D(2010, 1, 2), D(2011, 1, 1)},
                      DateCase{"StillToComeInLateDecember", "28 Dicembre", D(2010, 12, 28), D(2011, 12, 20)},
                      DateCase{"EarlierInLateDecember", "19 Dicembre", D(2011, 12, 19), D(2011, 12, 31)},
                      DateCase{"LastDayOfTheYear", "31 Dicembre", D(2011, 12, 31), D(2011, 12, 31)},
                      DateCase{"LeapDayOfLastYear", "29 Febbraio", D(2024, 2, 29), D(2025, 1, 5)},
                      DateCase{"LeapDayJustPast", "29 Febbraio", D(2024, 2, 29), D(2024, 3, 1)},
                      DateCase{"LeapDayIsToday", "29 Febbraio", D(2024, 2, 29), D(2024, 2, 29)},
                      DateCase{"LeapDayStillToComeGoesBackFourYears", "29 Febbraio", D(2020, 2, 29), D(2024, 2, 28)},
                      DateCase{"LeapDayInYearWithout", "29 Febbraio", D(2020, 2, 29), D(2023, 6, 1)},
                      DateCase{"LeapDayAcrossCenturyWithoutOne", "29 Febbraio", D(2096, 2, 29), D(2104, 1, 5)},
                      DateCase{"TwentyEighthOfFebruary", "28 Febbraio", D(2024, 2, 28), D(2025, 1, 5)},
                      DateCase{"NeverValidDayFails", "30 Febbraio", std::nullopt, D(2024, 6, 1)},
                      DateCase{"NeverValidDayFailsInJanuary", "31 Aprile", std::nullopt, D(2011, 1, 2)},
                      DateCase{"YesterdayOnNewYearsDay", "ieri", D(2010, 12, 31), D(2011, 1, 1)}),
    NameOf);

// ---- day/month/year ------------------------------------------------------------

class SlashDates : public ::testing::TestWithParam<DateCase> {};
TEST_P(SlashDates, Parse)
{
    Check(ParseSlashPostDate, GetParam());
}

// The text is split on '/' into day, month and year, with extra pieces ignored. When a piece is
// missing, or does not read as a number with at most leading spaces and a sign, the result is
// today. When all three pieces read but form no valid date, such as year 0, year 10000 or a
// negative month, ConversionError is thrown. For example, "05/03/2011 10:30" falls back to today
// because its year piece has trailing text.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, SlashDates,
    ::testing::Values(
        DateCase{"Plain", "05/03/2011", D(2011, 3, 5)}, DateCase{"TwoDigitYearNotWidened", "5/3/11", D(11, 3, 5)},
        DateCase{"TimeSpoilsYear", "05/03/2011 10:30", kToday}, DateCase{"ImpossibleDate", "31/04/2011", std::nullopt},
        DateCase{"December", "07/12/2010", D(2010, 12, 7)}, DateCase{"Hyphens", "07-12-2010", kToday},
        DateCase{"ExtraPiecesIgnored", "07/12/2010/x", D(2010, 12, 7)},
        DateCase{"TrailingSlash", "07/12/2010/", D(2010, 12, 7)}, DateCase{"NotALeapYear", "29/02/2011", std::nullopt},
        DateCase{"Empty", "", kToday}, DateCase{"OnlySlashes", "//", kToday},
        DateCase{"LeadingSpacesSkipped", " 5/ 3/  2011", D(2011, 3, 5)}, DateCase{"TrailingBlank", "5 /3/2011", kToday},
        DateCase{"DayZero", "00/03/2011", std::nullopt}, DateCase{"YearZero", "05/03/0", std::nullopt},
        DateCase{"Year10000", "05/03/10000", std::nullopt}, DateCase{"NegativeMonth", "+5/-3/2011", std::nullopt},
        DateCase{"Month13", "05/13/2011", std::nullopt}),
    NameOf);

TEST(SlashDates, ErrorNamesTheText)
{
    // For an impossible date, the message quotes the whole text.
    EXPECT_NE(ErrorOf(ParseSlashPostDate, "31/04/2011").find("'31/04/2011'"), std::string::npos);
}

// The month names are the parsers' own: the locale's names, which the date
// edits' calendars show, stay as they were.
TEST(PostDates, LocaleMonthNamesUntouched)
{
    // Takes a snapshot of the default locale's twelve month names, in both the format and
    // standalone forms.
    const QLocale locale;
    QStringList before;
    for (int m = 1; m <= 12; ++m)
        before << locale.monthName(m) << locale.standaloneMonthName(m);
    // Parses once with each name set, so any change the parsers made to the locale would show.
    ParseItalianPostDate("7 Dicembre", kToday);
    ParseEnglishPostDate("December 7, 2010", kToday);
    QStringList after;
    for (int m = 1; m <= 12; ++m)
        after << QLocale().monthName(m) << QLocale().standaloneMonthName(m);
    EXPECT_EQ(before, after);
}
