#pragma once
// A classified site described as data: one JSON file per site, written by
// hand from docs/site-definitions.md (the format, version 1, and its JSON
// Schema live there). LoadSiteDefinition reads and checks a file whole:
// every selector compiled, every regular expression and locale checked, so
// a definition that loads cannot fail half-way through a harvest.

#include "core/html/CssSelector.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

using Selector = std::shared_ptr<const CssSelector>;

// How one field's value is taken from a details page.
struct FieldRule {
    Selector css;
    // Take this attribute's value instead of the text.
    std::string attr;
    // Every match, joined by `join`; otherwise the first match only.
    bool all = false;
    std::string join = " > ";
    // Keep the first group of the first match (or the whole match when the
    // expression has no group); a value it does not match becomes empty.
    std::optional<QRegularExpression> regex;
};

// The details fields a definition may name, in the results' column order.
enum class DefinedField { Category, Location, Headline, Description, DatePosted };
inline constexpr std::array<const char*, 5> kDefinedFieldNames = {"Category", "Location", "Headline", "Description",
                                                                  "Date Posted"};

struct SiteDefinition {
    std::string file; // where it was read from
    std::string key;
    std::string name;
    std::string home;
    std::string region; // upper case; empty when not given

    struct Listing {
        Selector ready;
        Selector ads;
        Selector next; // null: every page is the last one
    } listing;

    struct Details {
        Selector ready; // null: no readiness test
        std::array<std::optional<FieldRule>, 5> fields;
        std::vector<Selector> contacts; // empty: the Description's and Headline's elements
    } details;

    struct Dates {
        QStringList formats; // empty: ISO 8601
        QLocale locale = QLocale::c();
        QStringList today;
        QStringList yesterday;
    } date;

    const std::optional<FieldRule>& Field(DefinedField field) const { return details.fields[std::size_t(field)]; }
};

// Why a definition file was refused: the file, the key in it (a dotted
// path such as "listing.ads" or "details.fields.Headline.regex"; empty for
// the file as a whole) and the problem.
struct DefinitionProblem {
    std::string file;
    std::string key;
    std::string problem;

    // One line for the status bar or stderr.
    std::string Message() const;
};

// What loading one file gives: the definition, or the one problem that
// refused it.
struct DefinitionLoad {
    std::optional<SiteDefinition> definition;
    std::optional<DefinitionProblem> problem;
};

// Keys a definition's own key must not take (the built-in sites' keys).
using ReservedKeys = std::vector<std::string>;

DefinitionLoad ParseSiteDefinition(const QByteArray& json, const std::string& file, const ReservedKeys& reserved);
DefinitionLoad LoadSiteDefinition(const std::string& path, const ReservedKeys& reserved);

// The largest definition file read (larger files are refused unread).
inline constexpr qint64 kLargestDefinitionFile = 1024 * 1024;

} // namespace tessaly
