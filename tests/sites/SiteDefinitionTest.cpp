// The site definition loader: a good file loads whole, and every kind of bad
// file is refused with one message naming the file, the key and the problem.
#include "core/sites/SiteDefinition.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tessaly {
namespace {

// A complete definition; the refusal cases each break one part of it.
const char kGood[] = R"({
  "$schema": "../site-definition.schema.json",
  "_comment": "notes are allowed",
  "tessaly-site": 1,
  "key": "good-site",
  "name": "Good Site",
  "home": "https://www.example.test/",
  "region": "de",
  "listing": { "ready": "main.results", "ads": "li.ad > a", "next": "a.next" },
  "details": {
    "ready": "article.ad",
    "fields": {
      "Category": { "css": ".crumbs a", "all": true },
      "Location": ".where",
      "Headline": "h1",
      "Description": { "css": ".text", "regex": "^(.*?)( Mehr anzeigen)?$" },
      "Date Posted": { "css": "time", "attr": "DateTime" }
    },
    "contacts": [".text", ".seller"]
  },
  "date": { "formats": ["dd.MM.yyyy"], "locale": "de_DE", "today": ["Heute"], "yesterday": ["Gestern"] }
})";

QJsonObject Good()
{
    // This parses kGood again on every call, so each caller gets its own copy to change.
    return QJsonDocument::fromJson(kGood).object();
}

DefinitionLoad Parse(const QByteArray& json)
{
    // The file name is fixed so the refusal tests can look for "sites/x.json" in each message.
    return ParseSiteDefinition(json, "sites/x.json", SiteRegistry::BuiltInKeys());
}

DefinitionLoad Parse(const QJsonObject& object)
{
    return Parse(QJsonDocument(object).toJson());
}

// Sets the value at a dotted path ("details.fields.Headline"); an undefined
// value removes the key.
QJsonObject With(QJsonObject root, const QStringList& path, const QJsonValue& value)
{
    // The path must not be empty. One key is set, or removed when the value is undefined. Longer
    // paths recurse, and a missing intermediate object is created empty.
    if (path.size() == 1) {
        if (value.isUndefined())
            root.remove(path[0]);
        else
            root.insert(path[0], value);
        return root;
    }
    root.insert(path[0], With(root.value(path[0]).toObject(), path.mid(1), value));
    return root;
}

TEST(SiteDefinitionTest, AGoodFileLoadsWhole)
{
    const DefinitionLoad load = Parse(QByteArray(kGood));
    ASSERT_FALSE(load.problem) << load.problem->Message();
    // Dereferencing is safe here only because the ASSERT above stops the test when loading fails.
    const SiteDefinition& def = *load.definition;
    EXPECT_EQ(def.key, "good-site");
    EXPECT_EQ(def.name, "Good Site");
    EXPECT_EQ(def.home, "https://www.example.test/");
    // The loader upper-cases the region, lower-cases "attr" ("DateTime" becomes "datetime"), and
    // gives an "all" field the join " > " when none is written.
    EXPECT_EQ(def.region, "DE");
    EXPECT_EQ(def.listing.ads->Text(), "li.ad > a");
    ASSERT_TRUE(def.listing.next);
    ASSERT_TRUE(def.Field(DefinedField::Category));
    EXPECT_TRUE(def.Field(DefinedField::Category)->all);
    EXPECT_EQ(def.Field(DefinedField::Category)->join, " > ");
    EXPECT_EQ(def.Field(DefinedField::DatePosted)->attr, "datetime");
    EXPECT_TRUE(def.Field(DefinedField::Description)->regex);
    EXPECT_EQ(def.details.contacts.size(), 2u);
    EXPECT_EQ(def.date.formats, QStringList{QStringLiteral("dd.MM.yyyy")});
    EXPECT_EQ(def.date.locale.language(), QLocale::German);
}

TEST(SiteDefinitionTest, OptionalKeysMayBeLeftOut)
{
    // What remains is the version, key, name, home, listing.ready and ads, and Headline as the
    // only field. The refusal cases show that the version, key, listing, ads and Headline are
    // required.
    QJsonObject minimal = Good();
    minimal.remove(QStringLiteral("region"));
    minimal.remove(QStringLiteral("date"));
    minimal = With(minimal, {"listing", "next"}, QJsonValue::Undefined);
    minimal = With(minimal, {"details", "ready"}, QJsonValue::Undefined);
    minimal = With(minimal, {"details", "contacts"}, QJsonValue::Undefined);
    for (const char* field : {"Category", "Location", "Description", "Date Posted"})
        minimal = With(minimal, {"details", "fields", field}, QJsonValue::Undefined);
    const DefinitionLoad load = Parse(minimal);
    ASSERT_FALSE(load.problem) << load.problem->Message();
    EXPECT_FALSE(load.definition->listing.next);
    EXPECT_FALSE(load.definition->details.ready);
    EXPECT_TRUE(load.definition->date.formats.isEmpty());
    EXPECT_EQ(load.definition->region, "");
}

// One way to break kGood, with what the refusal must say about it.
struct BadCase {
    const char* what;
    QStringList path; // where the good file is broken
    QJsonValue value; // undefined: the key is removed
    const char* key;  // the key the message names
    const char* says; // a part of the problem
};

TEST(SiteDefinitionTest, BadFilesAreRefusedWithFileKeyAndProblem)
{
    // Keys are full dotted paths, and list items are named with an index, as in
    // "details.contacts[1]".
    const BadCase cases[] = {
        {"unknown version", {"tessaly-site"}, 2, "tessaly-site", "version 2 is not known"},
        {"version as text", {"tessaly-site"}, "1", "tessaly-site", "must be the number 1"},
        {"no version", {"tessaly-site"}, QJsonValue::Undefined, "tessaly-site", "missing"},
        {"no key", {"key"}, QJsonValue::Undefined, "key", "missing"},
        {"key with capitals", {"key"}, "Good", "key", "not a site key"},
        {"key with a blank", {"key"}, "good site", "key", "not a site key"},
        {"built-in key", {"key"}, "craigslist", "key", "built-in site"},
        {"key not a string", {"key"}, 7, "key", "must be a string, not a number"},
        {"empty name", {"name"}, "  ", "name", "empty name"},
        {"home not web", {"home"}, "ftp://example.test/", "home", "not an http or https address"},
        {"home relative", {"home"}, "/ads", "home", "not an http or https address"},
        {"region of three", {"region"}, "DEU", "region", "two-letter"},
        {"no listing", {"listing"}, QJsonValue::Undefined, "listing", "missing"},
        {"listing a list", {"listing"}, QJsonArray{}, "listing", "must be an object, not a list"},
        {"no ads", {"listing", "ads"}, QJsonValue::Undefined, "listing.ads", "missing"},
        {"bad ads selector", {"listing", "ads"}, "li..ad", "listing.ads", "does not parse"},
        {"unclosed bracket", {"listing", "ready"}, "main[", "listing.ready", "'[' is not closed"},
        {"typo key", {"listing", "nxt"}, "a", "listing.nxt", "unknown key"},
        {"unknown top key", {"sites"}, 1, "sites", "unknown key"},
        {"no fields", {"details", "fields"}, QJsonValue::Undefined, "details.fields", "missing"},
        {"no headline", {"details", "fields", "Headline"}, QJsonValue::Undefined, "details.fields.Headline", "missing"},
        {"unknown field", {"details", "fields", "Price"}, "b", "details.fields.Price", "unknown key"},
        {"field a number",
         {"details", "fields", "Location"},
         3,
         "details.fields.Location",
         "selector string or an object"},
        {"field without css",
         {"details", "fields", "Location"},
         QJsonObject{{"attr", "title"}},
         "details.fields.Location.css",
         "missing"},
        {"bad regex",
         {"details", "fields", "Location"},
         QJsonObject{{"css", "p"}, {"regex", "(a"}},
         "details.fields.Location.regex",
         "does not parse"},
        {"all not bool",
         {"details", "fields", "Location"},
         QJsonObject{{"css", "p"}, {"all", "yes"}},
         "details.fields.Location.all",
         "true or false"},
        {"unknown field key",
         {"details", "fields", "Location"},
         QJsonObject{{"css", "p"}, {"atr", "x"}},
         "details.fields.Location.atr",
         "unknown key"},
        {"contacts not a list", {"details", "contacts"}, ".text", "details.contacts", "list of strings"},
        {"bad contact selector",
         {"details", "contacts"},
         QJsonArray{".text", "p >"},
         "details.contacts[1]",
         "does not parse"},
        {"unknown locale", {"date", "locale"}, "xx_YY", "date.locale", "not a locale"},
        {"formats not strings", {"date", "formats"}, QJsonArray{1}, "date.formats[0]", "must be a string"},
    };
    for (const BadCase& c : cases) {
        // Each case starts from a fresh Good(), so breakages never pile up across cases.
        const DefinitionLoad load = Parse(With(Good(), c.path, c.value));
        ASSERT_TRUE(load.problem) << c.what;
        // A refused load carries no definition, so a caller never sees half a site.
        EXPECT_FALSE(load.definition) << c.what;
        EXPECT_EQ(load.problem->key, c.key) << c.what;
        EXPECT_NE(load.problem->problem.find(c.says), std::string::npos) << c.what << ": " << load.problem->problem;
        const std::string message = load.problem->Message();
        // Message() must carry both the file name and the key, so a user can find the spot in the
        // file.
        EXPECT_NE(message.find("sites/x.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.key), std::string::npos) << message;
    }
}

TEST(SiteDefinitionTest, FilesThatAreNoDefinition)
{
    const struct {
        const char* what;
        QByteArray text;
        const char* says;
    } cases[] = {
        {"not JSON", "{ \"tessaly-site\": 1,\n  \"key\": }", "not JSON"},
        {"a list", "[1, 2]", "one JSON object"},
        {"empty", "", "not JSON"},
    };
    // These texts are refused before any key is read. Only the problem wording is checked, not the
    // key.
    for (const auto& c : cases) {
        const DefinitionLoad load = Parse(c.text);
        ASSERT_TRUE(load.problem) << c.what;
        EXPECT_NE(load.problem->problem.find(c.says), std::string::npos) << load.problem->Message();
    }
    // The parse error says where, for a file edited by hand.
    EXPECT_NE(Parse(QByteArray("{ \"tessaly-site\": 1,\n  \"key\": }")).problem->problem.find("line 2"),
              std::string::npos);
}

void Write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // An ASSERT inside a void helper returns only from the helper, so the test goes on even after
    // a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

QByteArray Named(const char* key, const char* name)
{
    // The result is kGood with only its key and name replaced, so it loads unless the key clashes.
    return QJsonDocument(With(With(Good(), {"key"}, key), {"name"}, name)).toJson();
}

TEST(SiteDefinitionTest, FoldersLoadInOrderAndABadFileLeavesTheOthers)
{
    // Both folders are deleted when the test ends.
    QTemporaryDir shipped, user;
    ASSERT_TRUE(shipped.isValid() && user.isValid());
    Write(shipped.filePath("a.json"), Named("alpha", "Alpha"));
    Write(shipped.filePath("b.json"), Named("beta", "Beta"));
    // A file that does not parse is refused.
    Write(shipped.filePath("c.json"), "{ broken");
    Write(shipped.filePath("d.json"), Named("alpha", "Alpha twice")); // same folder, same key
    // Only .json files are read: two problems are expected, and none is for notes.txt.
    Write(shipped.filePath("notes.txt"), "not a definition");
    Write(user.filePath("beta.json"), Named("beta", "My Beta")); // the user's copy replaces the shipped one
    Write(user.filePath("gamma.json"), Named("gamma", "Gamma"));

    const std::vector<DefinitionProblem> problems =
        SiteRegistry::LoadDefinitions({shipped.path().toStdString(), user.path().toStdString()});
    // The problems come in file order, c.json before d.json, and the duplicate is refused at
    // "key".
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].file.find("c.json"), std::string::npos);
    EXPECT_NE(problems[1].file.find("d.json"), std::string::npos);
    EXPECT_EQ(problems[1].key, "key");

    const int builtIn = int(SiteRegistry::BuiltInKeys().size());
    // The built-in sites come first, then the defined ones: alpha from a.json (d.json refused),
    // beta from the user folder, and gamma.
    ASSERT_EQ(SiteRegistry::Count(), builtIn + 3);
    EXPECT_STREQ(SiteRegistry::At(builtIn)->Key(), "alpha");
    EXPECT_STREQ(SiteRegistry::At(builtIn)->Name(), "Alpha");
    EXPECT_STREQ(SiteRegistry::At(builtIn + 1)->Name(), "My Beta");
    EXPECT_STREQ(SiteRegistry::At(builtIn + 2)->Key(), "gamma");
    EXPECT_STREQ(SiteRegistry::At(0)->Key(), "craigslist");
    // The pointer is kept so that a later reload can be shown not to invalidate it.
    const SiteAdapter* alpha = SiteRegistry::ByKey("alpha");

    // Loading again replaces the defined sites; a site handed out before
    // stays usable.
    EXPECT_TRUE(SiteRegistry::LoadDefinitions({}).empty());
    // Loading an empty folder list leaves only the built-in sites, so later tests see the registry
    // without defined sites.
    EXPECT_EQ(SiteRegistry::Count(), builtIn);
    // The site handed out before the reload still answers with its old name.
    EXPECT_STREQ(alpha->Name(), "Alpha");
}

} // namespace
} // namespace tessaly
