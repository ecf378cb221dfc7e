// Guessing how a site's date texts read: the best reading for texts as
// sites write them, the ranking of numbers that read both ways, and the
// promise every proposal keeps (its dates are what a harvest reads with its
// settings, and it offers something no better proposal does).
#include "core/sites/DateReadingGuess.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using Dates = std::vector<std::optional<QDate>>;

// Prints dates as ISO text in brackets, with "-" for a text left unread: {2026-03-12, none} gives
// "[2026-03-12, -]". Tests compare these strings rather than the vectors, so a failure prints
// readable dates.
std::string Show(const Dates& dates)
{
    std::string text;
    for (const std::optional<QDate>& date : dates)
        text += (text.empty() ? "" : ", ") + (date ? date->toString(Qt::ISODate).toStdString() : std::string("-"));
    return "[" + text + "]";
}

// One line per proposal, its Describe text followed by its dates. Failure messages use it to show
// the whole list of proposals at once.
std::string Show(const std::vector<DateReading>& readings)
{
    std::string text;
    for (const DateReading& r : readings)
        text += "\n  " + r.Describe().toStdString() + " " + Show(r.dates);
    return text;
}

// What every proposal promises, whatever the texts.
void ExpectPromisesKept(const std::vector<DateReading>& readings, const std::vector<std::string>& texts, QDate today)
{
    // A list may be shorter than kMostDateReadings, or empty, but never longer.
    EXPECT_LE(readings.size(), kMostDateReadings);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const DateReading& r = readings[i];
        SCOPED_TRACE(r.Describe().toStdString());
        // An ASSERT here ends the whole test, not just this proposal, because a date count that
        // differs from the text count would make the loops below index past the end.
        ASSERT_EQ(r.dates.size(), texts.size());
        // The proposal's dates must be exactly what ReadDates produces from its own Settings on
        // the same texts and today. So what the panel shows is what a harvest with that setting
        // would read.
        EXPECT_EQ(Show(ReadDates(r.Settings(), texts, today)), Show(r.dates));
        // A proposal that reads none of the texts is not allowed.
        EXPECT_TRUE(std::any_of(r.dates.begin(), r.dates.end(), [](const auto& d) { return d.has_value(); }));
        // Not one that a better reading reads the same on every text it reads.
        for (std::size_t j = 0; j < i; ++j) {
            // same stays true only while every text r reads gets the same date from the earlier
            // reading j. Texts r leaves unread count as agreeing. Example: j reads [A, B] and r
            // reads [A, -]; same ends true and the check fails, since r offers nothing j does not.
            bool same = true;
            for (std::size_t t = 0; t < texts.size(); ++t)
                same = same && (!r.dates[t] || r.dates[t] == readings[j].dates[t]);
            EXPECT_FALSE(same) << "adds nothing to " << readings[j].Describe().toStdString();
        }
    }
}

// Short form for the dates in the case tables below.
QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// One row of the table. Only what, today, texts and best are always checked. formats, locale,
// todayWords and alsoOffered are checked only when set, and alsoOffered only ever looks at
// readings after the first.
struct Case {
    const char* what;
    QDate today;
    std::vector<std::string> texts;
    Dates best; // the best reading's dates; empty: nothing reads the texts
    // nullopt skips the check. An empty list, as in the ISO case, requires the best reading to
    // have no formats at all.
    std::optional<QStringList> formats = std::nullopt;
    const char* locale = nullptr; // the best reading's locale, when it matters
    QStringList todayWords = {};
    // Another reading the list offers, by its date for the first text.
    std::optional<QDate> alsoOffered = std::nullopt;
};

TEST(DateReadingGuessTest, TheBestReadingOfTextsAsSitesWriteThem)
{
    // Marks a text the best reading leaves unread, such as "vor 3 Tagen".
    const std::optional<QDate> none;
    // Numbers that read both ways rank by nearness before today. On 10 April, "3/4/2026" read
    // day-first gives 3 April (7 days back) and month-first gives 4 March. 3 April ranks first,
    // and 4 March must still be offered. On 2 April, 3 April would lie ahead, so 4 March wins.
    const Case cases[] = {
        {"German numbers with Heute and Gestern",
         D(2026, 3, 20),
         {"12.03.2026", "Heute, 14:32", "Gestern", "3.3.2026 um 9:10"},
         {D(2026, 3, 12), D(2026, 3, 20), D(2026, 3, 19), D(2026, 3, 3)},
         QStringList{QStringLiteral("d.M.yyyy")},
         "de_DE",
         {QStringLiteral("Heute")}},
        {"German month names with their dot",
         D(2026, 1, 10),
         {"12. Dez. 2025", "3. Jan. 2026"},
         {D(2025, 12, 12), D(2026, 1, 3)},
         QStringList{QStringLiteral("d. MMM yyyy")},
         "de_DE"},
        {"English month names, a time after some",
         D(2026, 1, 10),
         {"Dec 12, 2025", "Jan 3, 2026", "Jan 9, 2026 at 9:15 PM"},
         {D(2025, 12, 12), D(2026, 1, 3), D(2026, 1, 9)},
         QStringList{QStringLiteral("MMM d, yyyy")},
         "en_US"},
        {"English with and without the year: the year is not lost",
         D(2026, 1, 10),
         {"Dec 12, 2024", "Jan 3", "Today 10:00"},
         {D(2024, 12, 12), D(2026, 1, 3), D(2026, 1, 10)},
         QStringList{QStringLiteral("MMM d, yyyy"), QStringLiteral("MMM d")},
         "en_US",
         {QStringLiteral("Today")}},
        {"Italian short months with a time, oggi and ieri",
         D(2026, 1, 10),
         {"12 dic alle 10:30", "3 gen alle 9:15", "Ieri alle 18:00", "oggi alle 8:05"},
         {D(2025, 12, 12), D(2026, 1, 3), D(2026, 1, 9), D(2026, 1, 10)},
         QStringList{QStringLiteral("d MMM")},
         "it_IT",
         {QStringLiteral("Oggi")}},
        {"Italian with and without the year",
         D(2026, 1, 10),
         {"12 dic 2024", "3 gen"},
         {D(2024, 12, 12), D(2026, 1, 3)},
         QStringList{QStringLiteral("d MMM yyyy"), QStringLiteral("d MMM")},
         "it_IT"},
        {"French long months and hier",
         D(2026, 6, 5),
         {"3 juin 2026", "28 mai 2026", "Hier, 10:00"},
         {D(2026, 6, 3), D(2026, 5, 28), D(2026, 6, 4)},
         std::nullopt,
         "fr_FR"},
        {"Spanish with 'de'",
         D(2026, 6, 5),
         {"3 de junio de 2026", "ayer"},
         {D(2026, 6, 3), D(2026, 6, 4)},
         QStringList{QStringLiteral("d 'de' MMMM 'de' yyyy")},
         "es_ES"},
        {"Polish months in the genitive",
         D(2026, 6, 5),
         {"3 czerwca 2026", "Wczoraj 12:00"},
         {D(2026, 6, 3), D(2026, 6, 4)},
         std::nullopt,
         "pl_PL"},
        {"ISO datetime attributes",
         D(2026, 1, 10),
         {"2026-01-05T10:00:00Z", "2026-01-04T23:30:00+01:00", "2026-01-03"},
         {D(2026, 1, 5), D(2026, 1, 4), D(2026, 1, 3)},
         QStringList{},
         "C"},
        {"3/4/2026 on 10 April: 3 April is nearest before today",
         D(2026, 4, 10),
         {"3/4/2026"},
         {D(2026, 4, 3)},
         QStringList{QStringLiteral("d/M/yyyy")},
         "C",
         {},
         D(2026, 3, 4)},
        {"12/11/2026 on 20 December: 11 December is nearer than 12 November",
         D(2026, 12, 20),
         {"12/11/2026"},
         {D(2026, 12, 11)},
         QStringList{QStringLiteral("M/d/yyyy")},
         "C",
         {},
         D(2026, 11, 12)},
        {"3/4/2026 on 2 April: 3 April would be tomorrow",
         D(2026, 4, 2),
         {"3/4/2026"},
         {D(2026, 3, 4)},
         QStringList{QStringLiteral("M/d/yyyy")},
         "C",
         {},
         D(2026, 4, 3)},
        {"one text only day first reads settles it, even with a date ahead",
         D(2026, 3, 30),
         {"3/4/2026", "25/3/2026"},
         {D(2026, 4, 3), D(2026, 3, 25)},
         QStringList{QStringLiteral("d/M/yyyy")}},
        {"month first with two-digit years",
         D(2026, 4, 10),
         {"4/3/26", "3/28/26"},
         {D(2026, 4, 3), D(2026, 3, 28)},
         QStringList{QStringLiteral("M/d/yy")}},
        {"a time alone for today's ads",
         D(2026, 3, 20),
         {"14:32", "12.03.2026"},
         {D(2026, 3, 20), D(2026, 3, 12)},
         QStringList{QStringLiteral("d.M.yyyy"), QStringLiteral("H:mm")}},
        {"one text nothing reads among German ones",
         D(2026, 3, 20),
         {"12.03.2026", "vor 3 Tagen", "Gestern"},
         {D(2026, 3, 12), none, D(2026, 3, 19)},
         QStringList{QStringLiteral("d.M.yyyy")},
         "de_DE"},
        {"texts nothing reads", D(2026, 3, 20), {"n/a", "Preis auf Anfrage", "", "Sofort"}, {}},
        {"no texts", D(2026, 3, 20), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The promises are checked for every case first, including the ones that expect no
        // proposals.
        const std::vector<DateReading> readings = ProposeDateReadings(c.texts, c.today);
        ExpectPromisesKept(readings, c.texts, c.today);
        // An empty best means nothing may be proposed, and the per-case checks below are skipped.
        if (c.best.empty()) {
            EXPECT_TRUE(readings.empty()) << Show(readings);
            continue;
        }
        // Like any ASSERT here, failing it ends the test and skips the cases still to come.
        ASSERT_FALSE(readings.empty());
        const DateReading& best = readings.front();
        EXPECT_EQ(Show(best.dates), Show(c.best)) << Show(readings);
        if (c.formats) {
            // Joining with " | " compares the formats in order: the one with the year must come
            // before the one without.
            EXPECT_EQ(best.formats.join(QStringLiteral(" | ")).toStdString(),
                      c.formats->join(QStringLiteral(" | ")).toStdString())
                << Show(readings);
        }
        if (c.locale) {
            EXPECT_EQ(best.locale.name().toStdString(), c.locale) << Show(readings);
        }
        if (!c.todayWords.isEmpty()) {
            // Only the today words are compared. Their order matters, because they are joined with
            // '/'.
            EXPECT_EQ(best.today.join(QLatin1Char('/')).toStdString(),
                      c.todayWords.join(QLatin1Char('/')).toStdString())
                << Show(readings);
        }
        if (c.alsoOffered) {
            // The search starts after the first reading, so the best one cannot satisfy it. It
            // matches on the date given for the first text only.
            EXPECT_TRUE(std::any_of(readings.begin() + 1, readings.end(), [&](const DateReading& r) {
                return r.dates.front() == c.alsoOffered;
            })) << Show(readings);
        }
    }
}

// How Describe builds its text. Empty formats read "ISO 8601", and several formats are joined with
// " or ". A non-C locale adds its language name in parentheses, with the country when the locale
// has one. The today word and the list after it follow a comma, joined by '/'.
TEST(DateReadingGuessTest, DescriptionsForPeople)
{
    const struct {
        DateReading reading;
        const char* says;
    } cases[] = {
        {{{}, QLocale::c(), {}, {}, {}}, "ISO 8601"},
        {{{QStringLiteral("d/M/yyyy")}, QLocale::c(), {}, {}, {}}, "d/M/yyyy"},
        {{{QStringLiteral("d.M.yyyy")},
          QLocale(QStringLiteral("de_DE")),
          {QStringLiteral("Heute")},
          {QStringLiteral("Gestern")},
          {}},
         "d.M.yyyy (German), Heute/Gestern"},
        {{{QStringLiteral("d MMM yyyy"), QStringLiteral("d MMM")}, QLocale(QStringLiteral("it_IT")), {}, {}, {}},
         "d MMM yyyy or d MMM (Italian)"},
        {{{QStringLiteral("d MMM yyyy")}, QLocale(QStringLiteral("en_GB")), {}, {}, {}},
         "d MMM yyyy (English (United Kingdom))"},
        {{{}, QLocale(QStringLiteral("fr_FR")), {QStringLiteral("Aujourd'hui")}, {QStringLiteral("Hier")}, {}},
         "ISO 8601 (French), Aujourd'hui/Hier"},
    };
    // The whole description must match exactly, spacing and punctuation included.
    for (const auto& c : cases)
        EXPECT_EQ(c.reading.Describe().toStdString(), c.says);
}

} // namespace
} // namespace tessaly
