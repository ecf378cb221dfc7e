#include "core/results/ExportLine.h"

#include "core/toolkit/MarkupHelpers.h"

#include <string_view>

namespace tessaly {

namespace {

bool IsControl(unsigned char c)
{
    return c < 32 || c == 127;
}

// Each run of control bytes (0-31 and 127: NUL, TAB, CR, LF and the rest)
// becomes one space. A line break inside a field would split the row, a NUL
// cut the text short in many readers. UTF-8 never uses these bytes inside a
// character, so no character is split; C1 controls (U+0080-U+009F) are
// characters, not bytes, and stay.
std::string CollapseControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c))) {
            if (!inRun)
                out.push_back(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        out.push_back(c);
    }
    return out;
}

bool StartsAFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A plain number or a list of phone numbers: nothing but ASCII digits,
// spaces and "+ - ( ) . , /", with at least one digit ("-5", "+1 510 555
// 0144", "+39 06 1234567, +1 (510) 555-0144"). Without letters a
// spreadsheet can at most do arithmetic on such a field, never call a
// function or reach another cell, so it is left as it is.
bool IsNumberOrPhoneList(std::string_view text)
{
    bool digit = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ' ' && c != '+' && c != '-' && c != '(' && c != ')' && c != '.' && c != ',' && c != '/')
            return false;
    }
    return digit;
}

// One field of the line, in this order:
//  1. every run of control bytes becomes one space (CollapseControls);
//  2. the free-text fields (Category, Location, Headline, Description) are
//     trimmed, the others keep their blanks;
//  3. every double quote becomes "¨" (U+00A8), so no field ends early;
//  4. a field whose first byte after trimming is "=", "+", "-", "@", a tab
//     or a carriage return is taken by spreadsheet programs for a formula:
//     it gets a leading "'" (which they show as text and do not evaluate),
//     unless the trimmed field is a plain number or phone list
//     (IsNumberOrPhoneList). The quote goes before any leading blanks.
// A tab or carriage return cannot remain after step 1; they are in the set
// of step 4 because that is the rule spreadsheets need.
std::string ExportField(std::string_view raw, bool freeText)
{
    const std::string collapsed = CollapseControls(raw);
    std::string field = freeText ? SanitizeCsvField(collapsed) : ReplaceAll(collapsed, "\"", "\xC2\xA8");
    const std::string trimmed = Trim(field);
    if (!trimmed.empty() && StartsAFormula(trimmed.front()) && !IsNumberOrPhoneList(trimmed))
        field.insert(field.begin(), '\'');
    return field;
}

} // namespace

std::string ExportFieldText(std::string_view raw, bool freeText)
{
    std::string text = CollapseControls(raw);
    return freeText ? Trim(text) : text;
}

std::string ExportLine(const ExportFields& fields)
{
    // Free-text fields are cleaned and trimmed. The others are written as
    // found, blanks included; only a double quote, which would end the field
    // early and shift every later column (Kijiji date texts can hold tags with
    // quoted attributes), is replaced like in the free-text fields.
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        line += ExportField(fields[i], i < 4);
        line += '"';
    }
    return line;
}

} // namespace tessaly
