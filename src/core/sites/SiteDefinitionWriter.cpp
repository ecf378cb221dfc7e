#include "core/sites/SiteDefinitionWriter.h"

#include "core/toolkit/JsonText.h"

#include <QChar>

#include <utility>
#include <vector>

namespace tessaly {

namespace {

// A key and its value as JSON text, in the order written.
using Members = std::vector<std::pair<std::string, std::string>>;

std::string Quoted(const std::string& utf8)
{
    return JsonString(utf8);
}

std::string Quoted(const QString& text)
{
    return Quoted(text.toStdString());
}

// An object over several lines; `indent` is the indentation of its braces.
std::string Block(const Members& members, int indent)
{
    if (members.empty())
        return "{}";
    const std::string inner(std::size_t(indent) + 2, ' ');
    std::string out = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        out += inner + Quoted(members[i].first) + ": " + members[i].second;
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + std::string(std::size_t(indent), ' ') + "}";
}

// An object on one line, for field rules: { "css": "time", "attr": "datetime" }.
std::string Inline(const Members& members)
{
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += (i == 0 ? " " : ", ") + Quoted(members[i].first) + ": " + members[i].second;
    return out + " }";
}

std::string List(const std::vector<std::string>& values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? "" : ", ") + Quoted(values[i]);
    return out + "]";
}

std::string List(const QStringList& values)
{
    std::vector<std::string> utf8;
    for (const QString& value : values)
        utf8.push_back(value.toStdString());
    return List(utf8);
}

void AddSelector(Members& members, const char* key, const Selector& css)
{
    if (css)
        members.emplace_back(key, Quoted(css->Text()));
}

std::string Rule(const FieldRule& rule)
{
    const FieldRule plain;
    const bool onlyCss = rule.attr.empty() && !rule.all && rule.join == plain.join && !rule.regex;
    if (onlyCss)
        return Quoted(rule.css->Text());
    Members members{{"css", Quoted(rule.css->Text())}};
    if (!rule.attr.empty())
        members.emplace_back("attr", Quoted(rule.attr));
    if (rule.all)
        members.emplace_back("all", "true");
    // The separator is written whenever it matters to a reader: with "all",
    // even when it is the default, so the file shows what goes between.
    if (rule.all || rule.join != plain.join)
        members.emplace_back("join", Quoted(rule.join));
    if (rule.regex)
        members.emplace_back("regex", Quoted(rule.regex->pattern()));
    return Inline(members);
}

// The locale as the loader reads it back: its name ("de_DE"), or, for a
// locale the name does not single out (a script of its language), the
// codes of language, script and territory ("sr_Latn_RS").
QString LocaleName(const QLocale& locale)
{
    const QString name = locale.name();
    if (QLocale(name) == locale)
        return name;
    return QLocale::languageToCode(locale.language()) + QLatin1Char('_') + QLocale::scriptToCode(locale.script()) +
           QLatin1Char('_') + QLocale::territoryToCode(locale.territory());
}

// Letters that have no canonical decomposition into a base letter and
// marks, spelled with the letters a person types for them.
QString SpellOut(const QString& name)
{
    static const std::pair<char16_t, const char*> kSpellings[] = {
        {u'ß', "ss"}, {u'ẞ', "SS"}, {u'æ', "ae"}, {u'Æ', "AE"}, {u'œ', "oe"}, {u'Œ', "OE"}, {u'ø', "o"},
        {u'Ø', "O"},  {u'ł', "l"},  {u'Ł', "L"},  {u'đ', "d"},  {u'Đ', "D"},  {u'ð', "d"},  {u'Ð', "D"},
        {u'þ', "th"}, {u'Þ', "TH"}, {u'ı', "i"},  {u'ħ', "h"},  {u'Ħ', "H"},
    };
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char* spelling = nullptr;
        for (const auto& [letter, spelled] : kSpellings)
            if (c.unicode() == letter)
                spelling = spelled;
        if (spelling)
            out += QLatin1String(spelling);
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray WriteSiteDefinition(const SiteDefinition& def, QDate taught)
{
    Members top{{"tessaly-site", "1"}};
    if (taught.isValid())
        top.emplace_back("_comment", Quoted("Taught in Tessaly on " + taught.toString(Qt::ISODate).toStdString()));
    top.emplace_back("key", Quoted(def.key));
    top.emplace_back("name", Quoted(def.name));
    top.emplace_back("home", Quoted(def.home));
    if (!def.region.empty())
        top.emplace_back("region", Quoted(def.region));

    Members listing;
    AddSelector(listing, "ready", def.listing.ready);
    AddSelector(listing, "ads", def.listing.ads);
    AddSelector(listing, "next", def.listing.next);
    top.emplace_back("listing", Block(listing, 2));

    Members details;
    AddSelector(details, "ready", def.details.ready);
    Members fields;
    for (std::size_t i = 0; i < kDefinedFieldNames.size(); ++i) {
        const std::optional<FieldRule>& rule = def.details.fields[i];
        if (rule && rule->css)
            fields.emplace_back(kDefinedFieldNames[i], Rule(*rule));
    }
    details.emplace_back("fields", Block(fields, 4));
    if (!def.details.contacts.empty()) {
        std::vector<std::string> contacts;
        for (const Selector& css : def.details.contacts)
            if (css)
                contacts.push_back(css->Text());
        details.emplace_back("contacts", List(contacts));
    }
    top.emplace_back("details", Block(details, 2));

    const SiteDefinition::Dates& date = def.date;
    Members dates;
    if (!date.formats.isEmpty())
        dates.emplace_back("formats", List(date.formats));
    if (date.locale.language() != QLocale::C)
        dates.emplace_back("locale", Quoted(LocaleName(date.locale)));
    if (!date.today.isEmpty())
        dates.emplace_back("today", List(date.today));
    if (!date.yesterday.isEmpty())
        dates.emplace_back("yesterday", List(date.yesterday));
    if (!dates.empty())
        top.emplace_back("date", Block(dates, 2));

    return QByteArray::fromStdString(Block(top, 0) + "\n");
}

std::string SiteKeyFromName(const QString& name)
{
    const QString decomposed = SpellOut(name).normalized(QString::NormalizationForm_KD);
    std::string key;
    bool gap = false;
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        const char16_t lower = c.toLower().unicode();
        const bool usable = (lower >= u'a' && lower <= u'z') || (lower >= u'0' && lower <= u'9');
        if (!usable) {
            gap = true;
            continue;
        }
        if (gap && !key.empty())
            key += '-';
        gap = false;
        key += char(lower);
    }
    // The loader's limit; a cut may leave a dash at the end.
    constexpr std::size_t kLongestKey = 40;
    if (key.size() > kLongestKey)
        key.resize(kLongestKey);
    while (!key.empty() && key.back() == '-')
        key.pop_back();
    return key;
}

} // namespace tessaly
