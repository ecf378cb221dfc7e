#pragma once
// Markup and string helpers every page parser uses. Text is UTF-8 bytes;
// positions, trimming (every byte <= 32) and case folding (ASCII letters
// only) work on bytes.

#include "core/toolkit/TextCursor.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

using StringList = std::vector<std::string>;

// A text that should have been a whole number or a possible date and was not.
// The message names the text that did not convert.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cursor cut: finds startMarker (ASCII case-insensitive) in the cursor's rest;
// if absent returns "" and leaves the cursor alone. Otherwise consumes through
// the start marker, then looks for endMarker (ASCII case-insensitive): found,
// returns the text before it and leaves the cursor AT the end marker; absent,
// returns "" and leaves the cursor just after the start marker.
// Empty markers count as not found.
std::string ExtractBetween(TextCursor& source, std::string_view startMarker, std::string_view endMarker);
// Same on a plain string (the string is rewritten to what is left, a copy
// per call: fine for small texts, page walks use the TextCursor).
std::string ExtractBetween(std::string& source, std::string_view startMarker, std::string_view endMarker);

std::string StripTags(std::string_view text);
// The page text of the harvest's first releases: tags dropped, a blank right
// before a tag or another blank dropped too (so "x <b>y</b>" reads "xy"),
// five named references decoded. Kept as it is for the extraction without
// clean-up; ReadableText is the text as a person reads it.
std::string HtmlToText(std::string_view markup);
std::string DecodeNumericEntities(std::string_view text);

// Character references as a browser reads them, to UTF-8: decimal and
// hexadecimal ones ("&#64;", "&#x40;") and the named ones pages use ("&amp;",
// "&euro;", "&egrave;", "&nbsp;" as a plain blank). A reference that is not
// one (unknown name, no ';', a code that is no character) stays as written.
std::string DecodeCharacterReferences(std::string_view text);
// Markup as a person reads it, on one line: tags gone, the content of
// scripts, styles and comments gone, character references decoded, every
// run of blanks (and a break such as <br>, <p> or <div>) one space between
// words, none at the ends. Inline tags join what they touch ("<b>H</b>i"
// reads "Hi"); a space before or after a tag is kept ("Divano <b>tre</b>"
// reads "Divano tre"). A '<' that starts no tag is text.
std::string ReadableText(std::string_view markup);
std::string CleanWhitespace(std::string_view text);
// Every '"' becomes U+00A8 (bytes C2 A8), then trimmed.
std::string SanitizeCsvField(std::string_view text);
void SplitByChar(char delimiter, std::string_view text, StringList& list);
void SplitByString(std::string_view separator, std::string_view text, StringList& list);
// Cuts text before the first occurrence of marker (case-sensitive).
void CutAtFirst(std::string& text, std::string_view marker);

// Small byte helpers shared by the parsers.
std::string Trim(std::string_view text); // bytes <= 32 at both ends
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// A 32-bit decimal integer: leading spaces skipped, optional sign, then
// digits to the very end; anything else (empty, a trailing blank, out of
// range) is nullopt.
std::optional<int> TryToInt(std::string_view text);
// The same, throwing ConversionError for a text that does not convert.
int ToInt(std::string_view text);

} // namespace tessaly
