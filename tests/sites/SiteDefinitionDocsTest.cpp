// Keeps the documentation of site definitions in step with the loader:
// every complete definition in docs/site-definitions.md loads, and the JSON
// Schema in docs/site-definition.schema.json knows the keys the loader
// knows, requires the keys the loader requires and accepts the keys,
// regions and home addresses the loader accepts. The loader's side is found
// by asking it (a key it does not know is refused with the keys it knows; a
// key it needs is refused when missing), never copied from its source.
#include "core/sites/SiteDefinition.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace tessaly;

namespace {

// The folder holding the documentation comes from the build through the TESSALY_DOCS_DIR macro, so
// the tests read the same files that are shipped.
const QString kDocsDir = QStringLiteral(TESSALY_DOCS_DIR);

QByteArray ReadDoc(const QString& name)
{
    QFile file(kDocsDir + QLatin1Char('/') + name);
    // A file that cannot be opened reads as an empty array, so the failure shows up later:
    // CompleteDefinitions finds no blocks, or the schema does not parse in SetUp.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One fenced block, with the 1-based line of its opening fence so a failing load can point into
// the Markdown file.
struct CodeBlock {
    int line = 0; // where its fence is
    QByteArray text;
};

// The ```json blocks of a Markdown text.
std::vector<CodeBlock> JsonBlocks(const QByteArray& markdown)
{
    std::vector<CodeBlock> blocks;
    const QList<QByteArray> lines = markdown.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line is trimmed first, so an indented fence still counts. Only a bare "```json"
        // opens a block; "```" alone or another language tag does not.
        if (lines[i].trimmed() != "```json")
            continue;
        CodeBlock block{int(i + 1), {}};
        // This loop leaves i on the closing fence, and the outer ++i then steps past it. A block
        // with no closing fence takes the rest of the file.
        for (++i; i < lines.size() && lines[i].trimmed() != "```"; ++i)
            block.text += lines[i] + '\n';
        blocks.push_back(block);
    }
    return blocks;
}

// Only blocks that contain the quoted version key "tessaly-site" count as complete; fragments that
// show part of a definition are skipped.
std::vector<CodeBlock> CompleteDefinitions()
{
    std::vector<CodeBlock> complete;
    for (const CodeBlock& block : JsonBlocks(ReadDoc(QStringLiteral("site-definitions.md"))))
        if (block.text.contains("\"tessaly-site\""))
            complete.push_back(block);
    return complete;
}

std::optional<DefinitionProblem> Problem(const QJsonObject& definition)
{
    // The object is serialised and loaded with the built-in keys reserved, exactly as a file would
    // be. "probe.json" only shows up in messages, and the result is empty when the loader accepts.
    return ParseSiteDefinition(QJsonDocument(definition).toJson(), "probe.json", SiteRegistry::BuiltInKeys()).problem;
}

// The object at a dotted path ("details.fields"), changed by `change`.
QJsonObject Changed(QJsonObject object, QStringList path, const std::function<void(QJsonObject&)>& change)
{
    // The path is walked recursively and each level is put back as a copy, so the caller's object
    // is left alone. A missing or non-object value on the way becomes an empty object that
    // `change` then fills. For example, {"date"} on a definition without "date" inserts a new
    // object.
    if (path.isEmpty()) {
        change(object);
        return object;
    }
    const QString first = path.takeFirst();
    object.insert(first, Changed(object.value(first).toObject(), path, change));
    return object;
}

QJsonObject At(QJsonObject object, const QStringList& path)
{
    // Missing keys give empty objects, so a path the definition lacks answers "contains" with
    // false.
    for (const QString& key : path)
        object = object.value(key).toObject();
    return object;
}

std::string Joined(const QStringList& path, const QString& key)
{
    // This builds the dotted name the loader uses for a key. {"details","fields"} with "x-probe"
    // gives "details.fields.x-probe", and an empty path gives just "x-probe".
    return (path.isEmpty() ? key : path.join(QLatin1Char('.')) + QLatin1Char('.') + key).toStdString();
}

std::set<std::string> Names(const QStringList& list)
{
    // These are sets, so key lists compare without regard to order or repeats.
    std::set<std::string> names;
    for (const QString& name : list)
        names.insert(name.toStdString());
    return names;
}

// A definition from the documentation that loads, with every object the
// loader reads present: "date", and one field written as an object.
QJsonObject BaseDefinition()
{
    const std::vector<CodeBlock> blocks = CompleteDefinitions();
    // With no complete definition this is an empty object, and SetUp's load check judges it.
    QJsonObject base = blocks.empty() ? QJsonObject() : QJsonDocument::fromJson(blocks.front().text).object();
    // An empty "date" object is added so that the "date" entry in kObjects probes an object that
    // is really present.
    if (!base.contains(QStringLiteral("date")))
        base.insert(QStringLiteral("date"), QJsonObject());
    // "Category" is replaced by its object form with a css selector, so the probe path
    // details.fields.Category reaches the keys of a field object and not a plain string.
    return Changed(base, {QStringLiteral("details"), QStringLiteral("fields")}, [](QJsonObject& fields) {
        fields.insert(QStringLiteral("Category"), QJsonObject{{QStringLiteral("css"), QStringLiteral("h1")}});
    });
}

class SchemaTest : public ::testing::Test {
protected:
    // An ASSERT failure here stops the test. Every probe afterwards changes base_ in one place, so
    // base_ itself must load, or a refusal would say nothing about the changed key.
    void SetUp() override
    {
        QJsonParseError error{};
        schema_ = QJsonDocument::fromJson(ReadDoc(QStringLiteral("site-definition.schema.json")), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        base_ = BaseDefinition();
        // The message expression runs only when the assertion fails, which is when Problem returns
        // a value.
        ASSERT_FALSE(Problem(base_)) << Problem(base_)->Message();
    }

    // A schema node with its "$ref" (to "#/$defs/...") followed.
    QJsonObject Resolved(QJsonObject node) const
    {
        // References may chain, so this loops until the node has no "$ref". The 8 is the length of
        // "#/$defs/". A name not found in "$defs" resolves to an empty object, which ends the
        // loop.
        while (node.contains(QStringLiteral("$ref"))) {
            const QString ref = node.value(QStringLiteral("$ref")).toString();
            EXPECT_TRUE(ref.startsWith(QLatin1String("#/$defs/"))) << ref.toStdString();
            node = schema_.value(QStringLiteral("$defs")).toObject().value(ref.mid(8)).toObject();
        }
        return node;
    }

    // The schema of the object at a definition path; a field's object form
    // for a path into details.fields.
    QJsonObject SchemaAt(const QStringList& path) const
    {
        // For each key, the walk goes into "properties" and resolves the result. Where the node
        // offers "oneOf" choices, it takes the one typed "object", the last such one if several
        // are. This is how details.fields.Category lands on a field's object form even when a
        // string form is also allowed.
        QJsonObject node = schema_;
        for (const QString& key : path) {
            node = Resolved(node.value(QStringLiteral("properties")).toObject().value(key).toObject());
            for (const QJsonValue& choice : node.value(QStringLiteral("oneOf")).toArray())
                if (Resolved(choice.toObject()).value(QStringLiteral("type")) == QStringLiteral("object"))
                    node = Resolved(choice.toObject());
        }
        return node;
    }

    QJsonObject schema_;
    QJsonObject base_;
};

// The objects of a definition, as dotted paths.
const QStringList kObjects[] = {{},
                                {QStringLiteral("listing")},
                                {QStringLiteral("details")},
                                {QStringLiteral("details"), QStringLiteral("fields")},
                                {QStringLiteral("details"), QStringLiteral("fields"), QStringLiteral("Category")},
                                {QStringLiteral("date")}};

TEST(SiteDefinitionDocsTest, EveryCompleteDefinitionInTheDocsLoads)
{
    // An empty list fails the test outright, so a document that loses every complete example
    // cannot pass by having nothing to check.
    const std::vector<CodeBlock> blocks = CompleteDefinitions();
    ASSERT_FALSE(blocks.empty()) << "docs/site-definitions.md shows no complete definition";
    for (const CodeBlock& block : blocks) {
        const std::string where = "docs/site-definitions.md line " + std::to_string(block.line);
        // The where string names the Markdown line of the fence, so a failure points at the
        // example in the documentation.
        const DefinitionLoad load = ParseSiteDefinition(block.text, where, SiteRegistry::BuiltInKeys());
        EXPECT_FALSE(load.problem) << load.problem->Message();
    }
}

TEST_F(SchemaTest, KnowsTheKeysTheLoaderKnows)
{
    // The schema must declare draft 2020-12. The checks below read its keywords with that
    // dialect's meaning.
    EXPECT_EQ(schema_.value(QStringLiteral("$schema")).toString(),
              QStringLiteral("https://json-schema.org/draft/2020-12/schema"));
    for (const QStringList& path : kObjects) {
        SCOPED_TRACE("object \"" + path.join(QLatin1Char('.')).toStdString() + "\"");
        // The loader names the keys it knows when it refuses one it does not.
        const QString probe = QStringLiteral("x-probe");
        // Inserting an unknown key must be refused at its full dotted name. The refusal text
        // carries the known keys after "known here: ", so the loader's own list is read from its
        // message.
        const std::optional<DefinitionProblem> refusal =
            Problem(Changed(base_, path, [&](QJsonObject& o) { o.insert(probe, 1); }));
        ASSERT_TRUE(refusal);
        ASSERT_EQ(refusal->key, Joined(path, probe));
        const QString text = QString::fromStdString(refusal->problem);
        const qsizetype listStart = text.indexOf(QLatin1String("known here: "));
        ASSERT_GE(listStart, 0) << refusal->problem;
        QStringList loaderKnows;
        // Every double-quoted word after the marker is taken as a known key. The static keeps the
        // pattern from being compiled again for each object.
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch& m : quoted.globalMatch(text.mid(listStart)))
            loaderKnows << m.captured(1);

        const QJsonObject node = SchemaAt(path);
        QStringList schemaKnows = node.value(QStringLiteral("properties")).toObject().keys();
        // Each object's schema must list "$schema" among its properties, but the loader does not
        // name it as a known key, so it is removed before the two lists are compared.
        EXPECT_TRUE(schemaKnows.removeOne(QStringLiteral("$schema"))) << "no \"$schema\" note";
        EXPECT_EQ(Names(schemaKnows), Names(loaderKnows));

        // Required: the keys whose absence the loader refuses at that key.
        QStringList loaderNeeds;
        // A known key counts as required only if it is present in base_ and removing it is refused
        // at that same dotted key. A key missing from base_, or whose removal fails somewhere
        // else, is not counted.
        for (const QString& key : loaderKnows) {
            const std::optional<DefinitionProblem> missing =
                Problem(Changed(base_, path, [&](QJsonObject& o) { o.remove(key); }));
            if (At(base_, path).contains(key) && missing && missing->key == Joined(path, key))
                loaderNeeds << key;
        }
        QStringList schemaNeeds;
        for (const QJsonValue& key : node.value(QStringLiteral("required")).toArray())
            schemaNeeds << key.toString();
        EXPECT_EQ(Names(schemaNeeds), Names(loaderNeeds));

        // Notes: accepted by both; anything else refused by both.
        const QJsonValue additional = node.value(QStringLiteral("additionalProperties"));
        // "additionalProperties" must be literally false, so the schema refuses unknown keys just
        // as the loader does.
        EXPECT_TRUE(additional.isBool() && !additional.toBool()) << "unknown keys are not refused";
        const QStringList patterns = node.value(QStringLiteral("patternProperties")).toObject().keys();
        // Each note name must load and must match at least one "patternProperties" regex.
        // QRegularExpression searches without anchoring, as a JSON Schema "pattern" does.
        for (const QString& note : {QStringLiteral("_note"), QStringLiteral("comment"), QStringLiteral("comments")}) {
            EXPECT_FALSE(Problem(Changed(base_, path, [&](QJsonObject& o) { o.insert(note, QStringLiteral("x")); })))
                << note.toStdString();
            bool matched = false;
            for (const QString& pattern : patterns)
                matched = matched || QRegularExpression(pattern).match(note).hasMatch();
            EXPECT_TRUE(matched) << note.toStdString();
        }
        // A "$schema" key is accepted in every object, even with a number as its value.
        EXPECT_FALSE(Problem(Changed(base_, path, [](QJsonObject& o) { o.insert(QStringLiteral("$schema"), 1); })));
    }
}

// The schema's "pattern" for a top-level string, and the loader, give the
// same verdict on each value.
void ExpectSameVerdicts(const QJsonObject& base, const QJsonObject& property, const QString& key,
                        const QStringList& values)
{
    // The schema's verdict is: the "pattern" matches and the value is not in "not.enum". A
    // property with no pattern gets an empty regex, which matches everything.
    const QRegularExpression pattern(property.value(QStringLiteral("pattern")).toString());
    ASSERT_TRUE(pattern.isValid()) << key.toStdString();
    std::set<QString> excluded;
    for (const QJsonValue& value :
         property.value(QStringLiteral("not")).toObject().value(QStringLiteral("enum")).toArray())
        excluded.insert(value.toString());
    for (const QString& value : values) {
        // Each value goes into a fresh copy of base, so exactly one key differs from a definition
        // that loads.
        QJsonObject definition = base;
        definition.insert(key, value);
        const std::optional<DefinitionProblem> problem = Problem(definition);
        const bool loaderAccepts = !problem;
        const bool schemaAccepts = pattern.match(value).hasMatch() && !excluded.count(value);
        EXPECT_EQ(schemaAccepts, loaderAccepts)
            << key.toStdString() << " \"" << value.toStdString() << "\": " << (problem ? problem->Message() : "");
    }
}

TEST_F(SchemaTest, AcceptsTheKeysRegionsAndAddressesTheLoaderAccepts)
{
    const QJsonObject properties = schema_.value(QStringLiteral("properties")).toObject();

    // The built-in sites' keys, which no definition may take.
    std::set<std::string> reserved;
    // The schema excludes the built-in sites' keys through "not.enum" on "key", and that list must
    // equal the registry's reserved keys.
    for (const QJsonValue& key : properties.value(QStringLiteral("key"))
                                     .toObject()
                                     .value(QStringLiteral("not"))
                                     .toObject()
                                     .value(QStringLiteral("enum"))
                                     .toArray())
        reserved.insert(key.toString().toStdString());
    const ReservedKeys builtIn = SiteRegistry::BuiltInKeys();
    EXPECT_EQ(reserved, std::set<std::string>(builtIn.begin(), builtIn.end()));

    // These probe case, blanks, an underscore, non-ASCII letters, the empty string, and lengths 40
    // and 41 on either side of a length limit.
    QStringList keys = {QStringLiteral("bazaar"),      QStringLiteral("my-site-2"),   QStringLiteral("9"),
                        QStringLiteral("-"),           QStringLiteral("My-Site"),     QStringLiteral("my site"),
                        QStringLiteral("my_site"),     QStringLiteral("märkte"),      QStringLiteral(""),
                        QString(40, QLatin1Char('a')), QString(41, QLatin1Char('a')), QStringLiteral(" bazaar")};
    // Adding the built-in keys tests the exclusion list as well as the pattern.
    for (const std::string& key : builtIn)
        keys << QString::fromStdString(key);
    ExpectSameVerdicts(base_, properties.value(QStringLiteral("key")).toObject(), QStringLiteral("key"), keys);

    // These probe lower case, padding, lengths of three, one and zero, a digit, non-ASCII letters
    // and an inner blank.
    ExpectSameVerdicts(base_, properties.value(QStringLiteral("region")).toObject(), QStringLiteral("region"),
                       {QStringLiteral("DE"), QStringLiteral("it"), QStringLiteral(" US "), QStringLiteral("DEU"),
                        QStringLiteral("D"), QStringLiteral(""), QStringLiteral("D1"), QStringLiteral("ÄÖ"),
                        QStringLiteral("d e")});

    // These probe scheme case, a port and path, padding, a missing or foreign scheme, an empty
    // host, a missing "//", a blank in the host and the empty string.
    ExpectSameVerdicts(base_, properties.value(QStringLiteral("home")).toObject(), QStringLiteral("home"),
                       {QStringLiteral("https://www.example.com/"), QStringLiteral("http://127.0.0.1:8780/bazaar/"),
                        QStringLiteral("HTTPS://Example.com"), QStringLiteral(" https://example.com/a?b=c "),
                        QStringLiteral("www.example.com"), QStringLiteral("ftp://example.com/"),
                        QStringLiteral("http://"), QStringLiteral("http:///path"), QStringLiteral("https:example.com"),
                        QStringLiteral("https://exa mple.com/"), QStringLiteral("")});
}

} // namespace
