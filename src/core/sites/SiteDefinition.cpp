/*
 * Reads one hand-written site definition file into a SiteDefinition, checking every value before
 * the definition is accepted. LoadSiteDefinition refuses a file that cannot be opened or is too
 * large. ParseSiteDefinition refuses bytes that are not one JSON object, then passes the root
 * object to Read. Read walks the keys in a fixed order through a Reader, whose helpers each check
 * one value and throw a Refusal naming its dotted key path. The first Refusal unwinds to
 * ParseSiteDefinition and becomes the single DefinitionProblem of the DefinitionLoad; otherwise
 * the load holds the definition.
 */
#include "core/sites/SiteDefinition.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include <algorithm>
#include <set>

namespace tessaly {

namespace {

// Thrown inside the reader, caught at the top: the first problem refuses
// the file.
struct Refusal {
    // The dotted path of the refused key, built with Join, which becomes DefinitionProblem::key.
    std::string key;
    std::string problem;
};

std::string Quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

// Names a value's JSON type in the words the refusals use; any other type, such as an undefined
// value, reads as "nothing".
std::string JsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "true or false";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a string";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "nothing";
    }
}

// Line and column of a byte offset, for the parse error of a file people
// edit by hand.
std::string Where(const QByteArray& json, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        if (json[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string Join(const std::string& path, const std::string& key)
{
    // Root keys have an empty path, so "key" stays "key", while "listing" and "ads" give
    // "listing.ads".
    return path.empty() ? key : path + "." + key;
}

// Notes a definition may carry besides its keys: the schema reference and
// keys that start with '_' or "comment".
bool IsNoteKey(const QString& key)
{
    return key == QLatin1String("$schema") || key.startsWith(QLatin1Char('_')) ||
           key.startsWith(QLatin1String("comment"));
}

class Reader {
public:
    // Refuses the first key, in the object's iteration order, that is neither a note nor in
    // `known`; the message lists the known names, e.g. {"ready", "ads"} gives "ready", "ads".
    void Unknown(const QJsonObject& object, const std::string& path, std::initializer_list<const char*> known)
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (IsNoteKey(it.key()))
                continue;
            const bool isKnown =
                std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == QLatin1String(k); });
            if (!isKnown) {
                std::string names;
                for (const char* k : known)
                    names += names.empty() ? std::string("\"") + k + "\"" : std::string(", \"") + k + "\"";
                throw Refusal{Join(path, it.key().toStdString()), "unknown key (known here: " + names + ")"};
            }
        }
    }

    // An absent optional object comes back empty, so later lookups in it find nothing and Unknown
    // passes it; this is how an absent "date" yields the defaults.
    QJsonObject Object(const QJsonObject& parent, const std::string& path, const char* key, bool required)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined()) {
            if (required)
                throw Refusal{Join(path, key), "missing (an object is needed)"};
            return {};
        }
        if (!value.isObject())
            throw Refusal{Join(path, key), "must be an object, not " + JsonTypeName(value)};
        return value.toObject();
    }

    // The text is returned untrimmed; the callers that need it trimmed do that themselves.
    std::optional<QString> String(const QJsonObject& parent, const std::string& path, const char* key, bool required)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined()) {
            if (required)
                throw Refusal{Join(path, key), "missing (a string is needed)"};
            return std::nullopt;
        }
        if (!value.isString())
            throw Refusal{Join(path, key), "must be a string, not " + JsonTypeName(value)};
        return value.toString();
    }

    // An absent list is empty; each entry is trimmed, and a blank entry is refused with its index,
    // e.g. "date.formats[2]".
    QStringList Strings(const QJsonObject& parent, const std::string& path, const char* key)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined())
            return {};
        if (!value.isArray())
            throw Refusal{Join(path, key), "must be a list of strings, not " + JsonTypeName(value)};
        QStringList list;
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isString() || array[i].toString().trimmed().isEmpty())
                throw Refusal{Join(path, key) + "[" + std::to_string(i) + "]",
                              array[i].isString() ? "an empty string"
                                                  : "must be a string, not " + JsonTypeName(array[i])};
            list << array[i].toString().trimmed();
        }
        return list;
    }

    // `key` is already the full path; a null selector from Compile means it failed and `problem`
    // says why.
    Selector Css(const QString& text, const std::string& key)
    {
        std::string problem;
        Selector selector = CssSelector::Compile(text.toStdString(), &problem);
        if (!selector)
            throw Refusal{key, "the selector " + Quoted(text) + " does not parse: " + problem};
        return selector;
    }

    // An absent optional selector gives a null Selector, which the definition reads as "not given"
    // (e.g. listing.next).
    Selector CssAt(const QJsonObject& parent, const std::string& path, const char* key, bool required)
    {
        const std::optional<QString> text = String(parent, path, key, required);
        return text ? Css(*text, Join(path, key)) : nullptr;
    }

    // A bare string is a rule with only a selector; the object form requires "css". "attr" is
    // trimmed and lower-cased, "join" is kept exactly as written, and an absent "join" leaves the
    // default " > ".
    FieldRule Field(const QJsonValue& value, const std::string& path)
    {
        FieldRule rule;
        if (value.isString()) {
            rule.css = Css(value.toString(), path);
            return rule;
        }
        if (!value.isObject())
            throw Refusal{path, "must be a selector string or an object with \"css\", not " + JsonTypeName(value)};
        const QJsonObject object = value.toObject();
        Unknown(object, path, {"css", "attr", "all", "join", "regex"});
        rule.css = CssAt(object, path, "css", true);
        if (const std::optional<QString> attr = String(object, path, "attr", false)) {
            if (attr->trimmed().isEmpty())
                throw Refusal{Join(path, "attr"), "an empty attribute name"};
            rule.attr = attr->trimmed().toLower().toStdString();
        }
        const QJsonValue all = object.value(QLatin1String("all"));
        if (!all.isUndefined() && !all.isBool())
            throw Refusal{Join(path, "all"), "must be true or false, not " + JsonTypeName(all)};
        // toBool(false) yields false when "all" is absent; the check above has already refused any
        // other type.
        rule.all = all.toBool(false);
        if (const std::optional<QString> join = String(object, path, "join", false))
            rule.join = join->toStdString();
        if (const std::optional<QString> pattern = String(object, path, "regex", false)) {
            QRegularExpression regex(*pattern, QRegularExpression::UseUnicodePropertiesOption);
            if (!regex.isValid())
                throw Refusal{Join(path, "regex"), "the regular expression " + Quoted(*pattern) +
                                                       " does not parse: " + regex.errorString().toStdString() +
                                                       " at offset " + std::to_string(regex.patternErrorOffset())};
            // Validity is tested first, and an empty pattern is valid, so it only reaches this
            // test.
            if (pattern->isEmpty())
                throw Refusal{Join(path, "regex"), "an empty regular expression"};
            rule.regex = regex;
        }
        return rule;
    }
};

// Only a–z, 0–9 and '-', 1 to 40 characters; where dashes stand is not checked, so "-a--" passes.
bool IsValidKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 40)
        return false;
    for (const QChar c : key)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('-')))
            return false;
    return true;
}

// The checks run in a fixed order, so a file with several problems reports the first: version,
// unknown root keys, key, name, home, region, listing, details, date.
SiteDefinition Read(const QJsonObject& root, const std::string& file, const ReservedKeys& reserved)
{
    Reader r;
    SiteDefinition def;
    def.file = file;

    const QJsonValue version = root.value(QLatin1String("tessaly-site"));
    if (version.isUndefined())
        throw Refusal{"tessaly-site", "missing: a site definition starts with \"tessaly-site\": 1"};
    if (!version.isDouble())
        throw Refusal{"tessaly-site", "must be the number 1, not " + JsonTypeName(version)};
    // The version is compared as a number; only 1 is read, and 1.5 is refused as "version 1.5".
    if (version.toDouble() != 1.0)
        throw Refusal{"tessaly-site", "version " + QString::number(version.toDouble()).toStdString() +
                                          " is not known to this Tessaly (it reads version 1)"};
    // Unknown root keys are checked after the version, so a file of another version reports its
    // version rather than its keys.
    r.Unknown(root, "", {"tessaly-site", "key", "name", "home", "region", "listing", "details", "date"});

    // With required set, String throws when "key" is absent, so the dereference always has a
    // value. The key is not trimmed, so surrounding spaces fail IsValidKey.
    const QString key = *r.String(root, "", "key", true);
    if (!IsValidKey(key))
        throw Refusal{"key", Quoted(key) + " is not a site key (lower-case letters, digits and '-', at most 40)"};
    if (std::find(reserved.begin(), reserved.end(), key.toStdString()) != reserved.end())
        throw Refusal{"key", Quoted(key) + " is the key of a built-in site"};
    def.key = key.toStdString();

    const QString name = r.String(root, "", "name", true)->trimmed();
    if (name.isEmpty())
        throw Refusal{"name", "an empty name"};
    def.name = name.toStdString();

    const QString home = r.String(root, "", "home", true)->trimmed();
    // Strict parsing plus an http or https scheme and a host: "example.org" without a scheme has
    // no host or scheme and is refused.
    const QUrl homeUrl(home, QUrl::StrictMode);
    if (!homeUrl.isValid() ||
        (homeUrl.scheme() != QLatin1String("http") && homeUrl.scheme() != QLatin1String("https")) ||
        homeUrl.host().isEmpty())
        throw Refusal{"home", Quoted(home) + " is not an http or https address"};
    def.home = home.toStdString();

    if (const std::optional<QString> region = r.String(root, "", "region", false)) {
        // Trimmed and upper-cased first: "de" is stored as "DE". Both characters must be ASCII
        // letters, so "dé" is refused.
        const QString code = region->trimmed().toUpper();
        const bool letters = code.size() == 2 && code[0].isLetter() && code[1].isLetter() && code[0].unicode() < 128 &&
                             code[1].unicode() < 128;
        if (!letters)
            throw Refusal{"region", Quoted(*region) + " is not a two-letter ISO 3166 country code"};
        def.region = code.toStdString();
    }

    const QJsonObject listing = r.Object(root, "", "listing", true);
    r.Unknown(listing, "listing", {"ready", "ads", "next"});
    def.listing.ready = r.CssAt(listing, "listing", "ready", true);
    def.listing.ads = r.CssAt(listing, "listing", "ads", true);
    def.listing.next = r.CssAt(listing, "listing", "next", false);

    const QJsonObject details = r.Object(root, "", "details", true);
    r.Unknown(details, "details", {"ready", "fields", "contacts"});
    def.details.ready = r.CssAt(details, "details", "ready", false);
    const QJsonObject fields = r.Object(details, "details", "fields", true);
    // Each name is looked up by index, so def.details.fields[i] lines up with the DefinedField
    // order used by Field().
    r.Unknown(fields, "details.fields", {"Category", "Location", "Headline", "Description", "Date Posted"});
    for (std::size_t i = 0; i < kDefinedFieldNames.size(); ++i) {
        const QJsonValue value = fields.value(QLatin1String(kDefinedFieldNames[i]));
        if (!value.isUndefined())
            def.details.fields[i] = r.Field(value, std::string("details.fields.") + kDefinedFieldNames[i]);
    }
    // "fields" may be present and still lack a Headline; that is refused here.
    if (!def.Field(DefinedField::Headline))
        throw Refusal{"details.fields.Headline", "missing (every ad needs a headline)"};
    const QStringList contacts = r.Strings(details, "details", "contacts");
    for (qsizetype i = 0; i < contacts.size(); ++i)
        def.details.contacts.push_back(r.Css(contacts[i], "details.contacts[" + std::to_string(i) + "]"));

    // When "date" is absent, the empty object makes every list empty and leaves the locale at C.
    const QJsonObject date = r.Object(root, "", "date", false);
    r.Unknown(date, "date", {"formats", "locale", "today", "yesterday"});
    def.date.formats = r.Strings(date, "date", "formats");
    if (const std::optional<QString> locale = r.String(date, "date", "locale", false)) {
        // QLocale falls back to the C language for a name it does not know, so any name other than
        // a literal "C" that resolves to C is refused, e.g. "xx".
        const QLocale read(*locale);
        const bool isC = locale->trimmed() == QLatin1String("C");
        if (!isC && read.language() == QLocale::C)
            throw Refusal{"date.locale", Quoted(*locale) + " is not a locale (write it as \"de_DE\" or \"it\")"};
        def.date.locale = read;
    }
    def.date.today = r.Strings(date, "date", "today");
    def.date.yesterday = r.Strings(date, "date", "yesterday");
    return def;
}

} // namespace

// E.g. file a.json, key "listing.ads", problem "missing" gives: Site definition a.json refused at
// "listing.ads": missing. An empty key leaves out the "at" part.
std::string DefinitionProblem::Message() const
{
    std::string text = "Site definition " + file + " refused";
    if (!key.empty())
        text += " at \"" + key + "\"";
    return text + ": " + problem;
}

DefinitionLoad ParseSiteDefinition(const QByteArray& json, const std::string& file, const ReservedKeys& reserved)
{
    DefinitionLoad load;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A syntax error is reported with the line and column from Where rather than the raw byte
    // offset.
    if (error.error != QJsonParseError::NoError) {
        load.problem = DefinitionProblem{
            file, "", "not JSON: " + error.errorString().toStdString() + " at " + Where(json, error.offset)};
        return load;
    }
    // Valid JSON that is not an object, such as a top-level list, is refused as a whole with an
    // empty key.
    if (!document.isObject()) {
        load.problem = DefinitionProblem{file, "", "not a site definition: the file must hold one JSON object"};
        return load;
    }
    // Only a Refusal is caught, so each load holds either a definition or a problem, never both.
    try {
        load.definition = Read(document.object(), file, reserved);
    } catch (const Refusal& refusal) {
        load.problem = DefinitionProblem{file, refusal.key, refusal.problem};
    }
    return load;
}

DefinitionLoad LoadSiteDefinition(const std::string& path, const ReservedKeys& reserved)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        DefinitionLoad load;
        load.problem = DefinitionProblem{path, "", "cannot be read: " + file.errorString().toStdString()};
        return load;
    }
    // The size is checked after opening but before reading, so a file over the limit is never read
    // into memory. The given path serves as the file name in every problem.
    if (file.size() > kLargestDefinitionFile) {
        DefinitionLoad load;
        load.problem = DefinitionProblem{path, "", "too large for a site definition (more than 1 MB)"};
        return load;
    }
    return ParseSiteDefinition(file.readAll(), path, reserved);
}

} // namespace tessaly
