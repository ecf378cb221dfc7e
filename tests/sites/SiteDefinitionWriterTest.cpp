// Writing a definition back as a file: what ParseSiteDefinition reads from
// the written file is the definition written, and the file reads as one a
// person writes; site keys made from names are keys the loader takes.
#include "core/sites/SiteDefinitionWriter.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

DefinitionLoad Parse(const QByteArray& json)
{
    return ParseSiteDefinition(json, "taught.json", SiteRegistry::BuiltInKeys());
}

SiteDefinition Load(const QByteArray& json)
{
    const DefinitionLoad load = Parse(json);
    if (load.problem)
        ADD_FAILURE() << load.problem->Message() << "\n" << json.toStdString();
    return load.definition.value_or(SiteDefinition{});
}

std::string Text(const Selector& css)
{
    return css ? css->Text() : "<none>";
}

// Every member of two definitions but `file`.
void ExpectSame(const SiteDefinition& written, const SiteDefinition& read)
{
    EXPECT_EQ(read.key, written.key);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.home, written.home);
    EXPECT_EQ(read.region, written.region);
    EXPECT_EQ(Text(read.listing.ready), Text(written.listing.ready));
    EXPECT_EQ(Text(read.listing.ads), Text(written.listing.ads));
    EXPECT_EQ(Text(read.listing.next), Text(written.listing.next));
    EXPECT_EQ(Text(read.details.ready), Text(written.details.ready));
    for (std::size_t i = 0; i < kDefinedFieldNames.size(); ++i) {
        SCOPED_TRACE(kDefinedFieldNames[i]);
        const std::optional<FieldRule>& a = written.details.fields[i];
        const std::optional<FieldRule>& b = read.details.fields[i];
        ASSERT_EQ(a.has_value(), b.has_value());
        if (!a)
            continue;
        EXPECT_EQ(Text(b->css), Text(a->css));
        EXPECT_EQ(b->attr, a->attr);
        EXPECT_EQ(b->all, a->all);
        EXPECT_EQ(b->join, a->join);
        ASSERT_EQ(a->regex.has_value(), b->regex.has_value());
        if (a->regex) {
            EXPECT_EQ(b->regex->pattern(), a->regex->pattern());
            EXPECT_EQ(b->regex->patternOptions(), a->regex->patternOptions());
        }
    }
    ASSERT_EQ(read.details.contacts.size(), written.details.contacts.size());
    for (std::size_t i = 0; i < written.details.contacts.size(); ++i)
        EXPECT_EQ(Text(read.details.contacts[i]), Text(written.details.contacts[i]));
    EXPECT_EQ(read.date.formats, written.date.formats);
    EXPECT_EQ(read.date.locale, written.date.locale) << read.date.locale.name().toStdString();
    EXPECT_EQ(read.date.today, written.date.today);
    EXPECT_EQ(read.date.yesterday, written.date.yesterday);
}

// Everything set, with the texts that need escaping in JSON or that a
// careless writer mangles: quotes and backslashes in selectors and
// expressions, non-ASCII, control characters in a separator.
const char kFull[] = R"x({
  "tessaly-site": 1,
  "key": "markt-ost-2",
  "name": "Märkte \"Ost\" \\ Zürich – 市場",
  "home": "https://www.märkte.test/suche?q=a&b=%22c%22",
  "region": "ch",
  "listing": {
    "ready": "main[data-state=\"ready\"] ul.results",
    "ads": "ul.results > li.ad:not(.ad--promo) a[href^='/anzeige/']",
    "next": "a[rel='next'], a[title=\"Nächste Seite\"]"
  },
  "details": {
    "ready": "article.ad h1",
    "fields": {
      "Category": { "css": ".crumbs li:not(:first-child) a", "all": true },
      "Location": { "css": ".where", "regex": "^Ort:\\s*(.+?)\\s*\\(\\d{4}\\)$" },
      "Headline": "h1",
      "Description": { "css": "script[type='application/ld+json']", "all": true, "join": "\n\t|\u0001",
                       "regex": "\"description\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"" },
      "Date Posted": { "css": "time", "attr": "DateTime" }
    },
    "contacts": [".text", "a[href^=\"tel:\"]", ".seller \u00e9"]
  },
  "date": {
    "formats": ["d. MMMM yyyy", "d 'de' MMMM", "HH:mm 'Uhr'"],
    "locale": "de_CH",
    "today": ["Heute", "Aujourd’hui"],
    "yesterday": ["Gestern"]
  }
})x";

const char kMinimal[] = R"({
  "tessaly-site": 1, "key": "m", "name": "M", "home": "http://m.test",
  "listing": { "ready": "ul", "ads": "li a" },
  "details": { "fields": { "Headline": "h1" } }
})";

TEST(SiteDefinitionWriterTest, WhatIsWrittenReadsBackTheSame)
{
    const struct {
        const char* what;
        QByteArray json;
    } cases[] = {
        {"every key", kFull},
        {"only the required keys", kMinimal},
        {"a date part with only words",
         R"({"tessaly-site": 1, "key": "w", "name": "W", "home": "http://w.test",
             "listing": { "ready": "ul", "ads": "li a" },
             "details": { "fields": { "Headline": { "css": "h1", "join": " > ", "all": false } } },
             "date": { "yesterday": ["Ieri"] } })"},
        {"a join without all, and a locale named by its language only",
         R"({"tessaly-site": 1, "key": "j", "name": "J", "home": "http://j.test",
             "listing": { "ready": "ul", "ads": "li a" },
             "details": { "fields": { "Headline": { "css": "h1", "join": "; " } } },
             "date": { "formats": ["d MMMM yyyy"], "locale": "pl" } })"},
        {"a locale with a script", R"({"tessaly-site": 1, "key": "s", "name": "S", "home": "http://s.test",
             "listing": { "ready": "ul", "ads": "li a" },
             "details": { "fields": { "Headline": "h1" } },
             "date": { "locale": "sr_Latn_RS" } })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SiteDefinition original = Load(c.json);
        const QByteArray written = WriteSiteDefinition(original);
        const SiteDefinition read = Load(written);
        ExpectSame(original, read);
        // And again: a file written from what was read is the same file.
        EXPECT_EQ(WriteSiteDefinition(read).toStdString(), written.toStdString());
    }
}

TEST(SiteDefinitionWriterTest, DatePartsMadeInCodeReadBack)
{
    // The date part as the window sets it from a chosen reading, not read
    // from a file: a QLocale made from codes, the C locale left unwritten.
    SiteDefinition def = Load(kMinimal);
    const struct {
        const char* what;
        QLocale locale;
        QStringList formats;
    } cases[] = {
        {"the C locale with a format", QLocale::c(), {"d/M/yyyy"}},
        {"a locale from codes", QLocale(QLocale::Portuguese, QLocale::Portugal), {"d 'de' MMMM 'de' yyyy"}},
        {"a country that is not the language's own", QLocale(QLocale::English, QLocale::UnitedKingdom), {}},
        {"a script", QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        def.date.locale = c.locale;
        def.date.formats = c.formats;
        const QByteArray written = WriteSiteDefinition(def);
        ExpectSame(def, Load(written));
        EXPECT_EQ(written.contains("\"locale\""), c.locale.language() != QLocale::C);
    }
}

TEST(SiteDefinitionWriterTest, TheFileReadsAsAPersonWritesIt)
{
    const QByteArray written = WriteSiteDefinition(Load(kFull), QDate(2026, 3, 12));
    EXPECT_TRUE(written.endsWith("}\n"));
    EXPECT_TRUE(written.contains("\"_comment\": \"Taught in Tessaly on 2026-03-12\""));
    // The keys in reading order, the note after the version.
    qsizetype last = -1;
    for (const char* key :
         {"tessaly-site", "_comment",    "key",      "name",  "home",    "region",   "listing",  "ready",
          "ads",          "next",        "details",  "ready", "fields",  "Category", "Location", "Headline",
          "Description",  "Date Posted", "contacts", "date",  "formats", "locale",   "today",    "yesterday"}) {
        const qsizetype at = written.indexOf(QByteArray("\"") + key + "\": ", last + 1);
        EXPECT_GT(at, last) << key << " out of order in\n" << written.toStdString();
        last = at;
    }
    EXPECT_TRUE(written.contains("\"locale\": \"de_CH\""));
    // Indented by two at each level; a selector-only rule is its selector,
    // the others one line each.
    EXPECT_TRUE(written.contains("\n  \"listing\": {\n    \"ready\": ")) << written.toStdString();
    EXPECT_TRUE(written.contains("\n      \"Headline\": \"h1\",\n"));
    EXPECT_TRUE(
        written.contains(R"("Category": { "css": ".crumbs li:not(:first-child) a", "all": true, "join": " > " })"));
    EXPECT_TRUE(written.contains(R"("Date Posted": { "css": "time", "attr": "datetime" })"));
    // Strict JSON for any tool, not only Qt's lenient reader: control
    // characters (the separator's tab and U+0001) escaped, line breaks
    // only between lines.
    EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](char c) { return c != '\n' && c >= 0 && c < 0x20; }));
    EXPECT_TRUE(written.contains(R"("join": "\n\t|\u0001")")) << written.toStdString();
    // Non-ASCII as UTF-8, not as escapes.
    EXPECT_TRUE(written.contains(QStringLiteral("Zürich – 市場").toUtf8()));
    EXPECT_TRUE(written.contains(QStringLiteral("Aujourd’hui").toUtf8()));

    // The optional keys of a minimal definition are not written at all, and
    // no note without a date.
    const QByteArray minimal = WriteSiteDefinition(Load(kMinimal));
    for (const char* key : {"_comment", "region", "next", "contacts", "date", "locale", "\"ready\": null"})
        EXPECT_FALSE(minimal.contains(key)) << key << " in\n" << minimal.toStdString();
    EXPECT_TRUE(minimal.contains("\"ready\": \"ul\""));
}

TEST(SiteDefinitionWriterTest, SiteKeysFromNames)
{
    const struct {
        QString name;
        std::string key;
    } cases[] = {
        {"Kleinanzeigen", "kleinanzeigen"},
        {"Subito.it", "subito-it"},
        {"  Le Bon  Coin ", "le-bon-coin"},
        {"--Annonces__Gratuites!!", "annonces-gratuites"},
        {"Café Börse", "cafe-borse"},
        {"Straße 24/7", "strasse-24-7"},
        {"Łódź Ogłoszenia", "lodz-ogloszenia"},
        {"Ærø Œuvres", "aero-oeuvres"},
        // Decomposed already: a base letter and a combining accent.
        {QStringLiteral("Cafe\u0301 e\u0308"), "cafe-e"},
        // Compatibility forms: full-width letters, a ligature, a superscript.
        {QStringLiteral("\uFF37\uFF45\uFF42 \uFB01ne m\u00B2"), "web-fine-m2"},
        {"Авито Avito", "avito"},
        {"Авито", ""},
        {"", ""},
        {"!!! ??", ""},
        // Cut at the loader's 40 characters, with no dash left at the end.
        {QString(39, QLatin1Char('a')) + " b c", std::string(39, 'a')},
        {QString(45, QLatin1Char('X')), std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        const std::string key = SiteKeyFromName(c.name);
        EXPECT_EQ(key, c.key) << c.name.toStdString();
        if (key.empty())
            continue;
        // The loader takes it.
        QByteArray json = kMinimal;
        json.replace("\"key\": \"m\"", QByteArray("\"key\": \"") + QByteArray::fromStdString(key) + "\"");
        const DefinitionLoad load = Parse(json);
        EXPECT_FALSE(load.problem) << load.problem->Message();
    }
}

} // namespace
} // namespace tessaly
