#include "core/sites/DateReadingGuess.h"

#include "core/sites/DefinedSite.h"
#include "core/toolkit/MarkupHelpers.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tessaly {

namespace {

// The formats tried, in the order preferred among readings that read the
// same dates. `d` and `M` read one or two digits ("3" and "03") and `dd`
// and `MM` only two, so only the former are here: a padded twin would read
// the same dates and never be offered. A time after the date needs no
// format of its own: the reader tries the leading words of a text, so
// "d.M.yyyy" reads "12.03.2026 14:32" and "MMM d, yyyy" reads
// "Dec 12, 2026 at 9:15 PM"; only a time before the date does.
const char* const kFormats[] = {
    // Numbers, day first.
    "d.M.yyyy",
    "d.M.yy",
    "d/M/yyyy",
    "d/M/yy",
    "d-M-yyyy",
    "d-M-yy",
    // Numbers, month first.
    "M/d/yyyy",
    "M/d/yy",
    "M-d-yyyy",
    "M-d-yy",
    // Numbers, year first (with '-' that is ISO 8601, read without formats).
    "yyyy/M/d",
    "yyyy.M.d",
    // Without a year: the latest such day that is not after today.
    "d.M.",
    // A time before the date.
    "H:mm d.M.yyyy",
    "H:mm d/M/yyyy",
    "H:mm M/d/yyyy",
    // Month names, in each language tried.
    "d MMMM yyyy",
    "d MMM yyyy",
    "d. MMMM yyyy",
    "d. MMM yyyy",
    "d 'de' MMMM 'de' yyyy",
    "MMMM d, yyyy",
    "MMM d, yyyy",
    "MMMM d yyyy",
    "MMM d yyyy",
    "d MMMM",
    "d MMM",
    "d. MMMM",
    "d. MMM",
    "d 'de' MMMM",
    "MMMM d",
    "MMM d",
    // A time alone, which the reader takes for today.
    "H:mm",
    "h:mm AP",
};
constexpr int kFormatCount = int(std::size(kFormats));

// The languages tried, in the order preferred among readings that read the
// same dates, with their words for today and yesterday. The reader matches
// the words in any letter case, so one spelling of each is enough; French
// is written with either apostrophe.
struct Language {
    const char* locale;
    std::vector<const char16_t*> today;
    std::vector<const char16_t*> yesterday;
};

const std::vector<Language>& Languages()
{
    static const std::vector<Language> languages = {
        {"en_US", {u"Today"}, {u"Yesterday"}},
        {"en_GB", {u"Today"}, {u"Yesterday"}},
        {"de_DE", {u"Heute"}, {u"Gestern"}},
        {"it_IT", {u"Oggi"}, {u"Ieri"}},
        {"fr_FR", {u"Aujourd'hui", u"Aujourd\u2019hui"}, {u"Hier"}},
        {"es_ES", {u"Hoy"}, {u"Ayer"}},
        {"nl_NL", {u"Vandaag"}, {u"Gisteren"}},
        {"pt_PT", {u"Hoje"}, {u"Ontem"}},
        {"pl_PL", {u"Dzisiaj", u"Dziś"}, {u"Wczoraj"}},
    };
    return languages;
}

QStringList Words(const std::vector<const char16_t*>& words)
{
    QStringList list;
    for (const char16_t* word : words)
        list << QString::fromUtf16(word);
    return list;
}

bool HasNames(int format)
{
    return QString::fromLatin1(kFormats[format]).contains(QLatin1String("MMM"));
}

// The order of day, month and year in a format ("d.M.yyyy" is "dMy"),
// quoted text and day names aside; empty for a time alone.
QString FieldOrder(int format)
{
    const QString text = QString::fromLatin1(kFormats[format]);
    QString order;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')))
            continue;
        qsizetype run = 1;
        while (i + run < text.size() && text[i + run] == c)
            ++run;
        const bool dayName = c == QLatin1Char('d') && run >= 3;
        if (!dayName && !order.contains(c))
            order += c;
        i += run - 1;
    }
    return order;
}

bool HasYear(int format)
{
    return FieldOrder(format).contains(QLatin1Char('y'));
}

// Whether a format may join a reading whose dates are in `order`: a site
// writes day and month in one order, with or without the year, so a
// day-first format never joins a month-first one.
bool FitsOrder(const QString& order, int format)
{
    QString mine = FieldOrder(format);
    mine.remove(QLatin1Char('y'));
    QString theirs = order;
    theirs.remove(QLatin1Char('y'));
    return mine.isEmpty() || theirs.isEmpty() || mine == theirs;
}

// A way to read, as indices into the tables above.
struct Candidate {
    std::vector<int> formats; // empty: ISO 8601
    int language = -1;        // -1: the C locale (numbers only, no words)
    bool words = false;

    auto Tie() const { return std::tie(formats, language, words); }
    bool operator<(const Candidate& other) const { return Tie() < other.Tie(); }

    QString Order() const
    {
        for (int format : formats)
            if (const QString order = FieldOrder(format); !order.isEmpty())
                return order;
        return {};
    }
};

SiteDefinition::Dates SettingsOf(const Candidate& candidate)
{
    SiteDefinition::Dates dates;
    for (int format : candidate.formats)
        dates.formats << QString::fromLatin1(kFormats[format]);
    if (candidate.language >= 0) {
        const Language& language = Languages()[std::size_t(candidate.language)];
        dates.locale = QLocale(QString::fromLatin1(language.locale));
        if (candidate.words) {
            dates.today = Words(language.today);
            dates.yesterday = Words(language.yesterday);
        }
    }
    return dates;
}

using Dates = std::vector<std::optional<QDate>>;

int ReadCount(const Dates& dates)
{
    return int(std::count_if(dates.begin(), dates.end(), [](const std::optional<QDate>& d) { return d.has_value(); }));
}

// Every candidate read once through ReadDates.
class Trials {
public:
    Trials(const std::vector<std::string>& texts, QDate today) : texts_(texts), today_(today) {}

    const Dates& Of(const Candidate& candidate)
    {
        auto it = tried_.find(candidate);
        if (it == tried_.end())
            it = tried_.emplace(candidate, ReadDates(SettingsOf(candidate), texts_, today_)).first;
        return it->second;
    }

private:
    const std::vector<std::string>& texts_;
    QDate today_;
    std::map<Candidate, Dates> tried_;
};

// One format alone, in one language for month names (-1 for the others).
struct Single {
    int format;
    int language;
    Dates dates;
};

bool ReadsAnyOf(const Dates& dates, const std::vector<std::size_t>& texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](std::size_t i) { return dates[i].has_value(); });
}

// A format without a year also reads a text with one, by its leading
// words ("Dec 12" of "Dec 12, 2024"), giving the wrong year. It starts no
// reading of its own when a format with the year, in the same order and
// language, reads one of the texts it reads: that format's reading takes
// it on for the texts without a year.
bool StartsReading(const Single& single, const std::vector<Single>& singles)
{
    if (HasYear(single.format) || FieldOrder(single.format).isEmpty())
        return true;
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < single.dates.size(); ++i)
        if (single.dates[i])
            mine.push_back(i);
    return std::none_of(singles.begin(), singles.end(), [&](const Single& other) {
        return HasYear(other.format) && (other.language == -1 || other.language == single.language) &&
               FitsOrder(FieldOrder(single.format), other.format) && ReadsAnyOf(other.dates, mine);
    });
}

// A reading grown from one start: while some texts are unread, the
// language's words or the format that reads the most more texts is added
// (formats in the reading's order of day and month, names in its
// language). The ISO reading takes words only: any format would end it.
Candidate Grow(Candidate reading, const std::vector<Single>& singles, Trials& trials)
{
    const int languageCount = int(Languages().size());
    while (true) {
        const Dates& dates = trials.Of(reading);
        std::vector<std::size_t> unread;
        for (std::size_t i = 0; i < dates.size(); ++i)
            if (!dates[i])
                unread.push_back(i);
        if (unread.empty())
            return reading;
        int bestCount = ReadCount(dates);
        std::optional<Candidate> best;
        const auto consider = [&](const Candidate& candidate) {
            const int count = ReadCount(trials.Of(candidate));
            if (count > bestCount) {
                bestCount = count;
                best = candidate;
            }
        };
        if (!reading.formats.empty()) {
            const QString order = reading.Order();
            for (const Single& single : singles) {
                if (!ReadsAnyOf(single.dates, unread) || !FitsOrder(order, single.format) ||
                    std::find(reading.formats.begin(), reading.formats.end(), single.format) != reading.formats.end())
                    continue;
                if (single.language >= 0 && reading.language >= 0 && single.language != reading.language)
                    continue;
                Candidate grown = reading;
                grown.formats.push_back(single.format);
                if (single.language >= 0)
                    grown.language = single.language;
                consider(grown);
            }
        }
        if (!reading.words) {
            for (int language = 0; language < languageCount; ++language) {
                if (reading.language >= 0 && language != reading.language)
                    continue;
                Candidate grown = reading;
                grown.words = true;
                grown.language = language;
                consider(grown);
            }
        }
        if (!best)
            return reading;
        reading = *best;
    }
}

struct Ranked {
    Candidate candidate;
    Dates dates;
    int read = 0;
    bool future = false;
    qint64 distance = 0; // days from today, summed over the dates read
};

Ranked Rank(const Candidate& candidate, const Dates& dates, QDate today)
{
    Ranked ranked{candidate, dates};
    for (const std::optional<QDate>& date : dates) {
        if (!date)
            continue;
        ++ranked.read;
        ranked.future = ranked.future || *date > today;
        ranked.distance += std::abs(date->daysTo(today));
    }
    return ranked;
}

// Best first: the most texts read; then no date after today; then dates
// nearest before today; then the simpler reading (fewer formats and words,
// ISO first, then the tables' order). The middle two settle numbers that
// read both ways: "3/4/2026" is 3 April day first and 4 March month first;
// on 10 April both are past and 3 April, a week back, is nearer than
// 4 March, so day first wins; on 10 March, 3 April would be ahead, so
// month first wins. Ads are recent: the reading that puts them nearest
// before today is the likely one, and more texts make the difference
// plainer.
bool Better(const Ranked& a, const Ranked& b)
{
    if (a.read != b.read)
        return a.read > b.read;
    if (a.future != b.future)
        return !a.future;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    const auto complexity = [](const Candidate& c) { return c.formats.size() + (c.words ? 1 : 0); };
    if (complexity(a.candidate) != complexity(b.candidate))
        return complexity(a.candidate) < complexity(b.candidate);
    if (a.candidate.formats.empty() != b.candidate.formats.empty())
        return a.candidate.formats.empty();
    if (a.candidate.language != b.candidate.language)
        return a.candidate.language < b.candidate.language;
    return a.candidate.formats < b.candidate.formats;
}

// Whether every text `reading` reads, `better` reads to the same date: then
// `reading` offers nothing to choose.
bool Covers(const Dates& better, const Dates& reading)
{
    for (std::size_t i = 0; i < reading.size(); ++i)
        if (reading[i] && better[i] != reading[i])
            return false;
    return true;
}

// The language's name in English, with its country when that is not the
// language's main one ("English (United Kingdom)", but "German").
QString LanguageName(const QLocale& locale)
{
    QString name = QLocale::languageToString(locale.language());
    if (QLocale(locale.language()).territory() != locale.territory())
        name += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    return name;
}

} // namespace

QString DateReading::Describe() const
{
    QString text = formats.isEmpty() ? QStringLiteral("ISO 8601") : formats.join(QStringLiteral(" or "));
    if (locale.language() != QLocale::C)
        text += QStringLiteral(" (") + LanguageName(locale) + QLatin1Char(')');
    if (!today.isEmpty() || !yesterday.isEmpty()) {
        QStringList words;
        if (!today.isEmpty())
            words << today.first();
        if (!yesterday.isEmpty())
            words << yesterday.first();
        text += QStringLiteral(", ") + words.join(QLatin1Char('/'));
    }
    return text;
}

SiteDefinition::Dates DateReading::Settings() const
{
    SiteDefinition::Dates settings;
    settings.formats = formats;
    settings.locale = locale;
    settings.today = today;
    settings.yesterday = yesterday;
    return settings;
}

std::vector<std::optional<QDate>> ReadDates(const SiteDefinition::Dates& settings,
                                            const std::vector<std::string>& texts, QDate today)
{
    SiteDefinition def;
    def.date = settings;
    const DefinedSite site(std::move(def));
    std::vector<std::optional<QDate>> dates;
    dates.reserve(texts.size());
    for (const std::string& text : texts) {
        try {
            const QDate date = site.ReadPostDate(text, today);
            dates.push_back(date.isValid() ? std::optional<QDate>(date) : std::nullopt);
        } catch (const ConversionError&) {
            dates.push_back(std::nullopt);
        }
    }
    return dates;
}

std::vector<DateReading> ProposeDateReadings(const std::vector<std::string>& texts, QDate today)
{
    Trials trials(texts, today);

    // Each format alone: numbers and times in the C locale, month names in
    // each language.
    std::vector<Single> singles;
    for (int format = 0; format < kFormatCount; ++format) {
        const int first = HasNames(format) ? 0 : -1;
        const int last = HasNames(format) ? int(Languages().size()) - 1 : -1;
        for (int language = first; language <= last; ++language) {
            const Dates& dates = trials.Of(Candidate{{format}, language, false});
            if (ReadCount(dates) > 0)
                singles.push_back(Single{format, language, dates});
        }
    }

    std::vector<Candidate> readings{Grow(Candidate{}, singles, trials)};
    for (const Single& single : singles)
        if (StartsReading(single, singles))
            readings.push_back(Grow(Candidate{{single.format}, single.language, false}, singles, trials));

    std::vector<Ranked> ranked;
    for (const Candidate& candidate : readings)
        if (const Dates& dates = trials.Of(candidate); ReadCount(dates) > 0)
            ranked.push_back(Rank(candidate, dates, today));
    std::sort(ranked.begin(), ranked.end(), Better);

    std::vector<DateReading> proposed;
    std::vector<const Dates*> kept;
    for (const Ranked& r : ranked) {
        if (proposed.size() == kMostDateReadings)
            break;
        if (std::any_of(kept.begin(), kept.end(), [&](const Dates* better) { return Covers(*better, r.dates); }))
            continue;
        kept.push_back(&r.dates);
        const SiteDefinition::Dates settings = SettingsOf(r.candidate);
        proposed.push_back(DateReading{settings.formats, settings.locale, settings.today, settings.yesterday, r.dates});
    }
    return proposed;
}

} // namespace tessaly
