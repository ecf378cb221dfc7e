// Markup and string helpers: the page cursor, tag stripping, markup to text,
// entity decoding, splitting and clean-up.
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextScan.h"
#include "TextReference.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessaly;

namespace {

// Seeds the output list with a "stale" entry, so each expectation also shows that SplitByChar
// replaces the list's earlier contents instead of appending to them. For example, SplitChar(',',
// "") must come back as an empty list, not {"stale"}.
StringList SplitChar(char delimiter, std::string_view text)
{
    StringList list{"stale"};
    SplitByChar(delimiter, text, list);
    return list;
}

// Uses the same seeding for SplitByString, which differs on edge cases: an empty text yields one
// empty piece here, but an empty list from SplitByChar.
StringList SplitString(std::string_view separator, std::string_view text)
{
    StringList list{"stale"};
    SplitByString(separator, text, list);
    return list;
}

} // namespace

// ---- ExtractBetween --------------------------------------------------------

struct CutCase {
    // Becomes the gtest parameter name through the instantiation's lambda, so it must be unique
    // and made only of letters and digits.
    const char* name;
    std::string source;
    std::string start;
    std::string end;
    // What ExtractBetween returns: the text between the first start marker and the first end
    // marker after it, or "" when either marker is missing.
    std::string result;
    // The text left after the call, in the cursor or in the rewritten string; on success it begins
    // with the end marker itself.
    std::string rest;
};

class ExtractBetweenCases : public ::testing::TestWithParam<CutCase> {};

// Runs each case through both overloads, the TextCursor one and the in-place std::string one. The
// two must agree on the returned piece and on how much of the source they consume.
TEST_P(ExtractBetweenCases, CursorAndStringAgree)
{
    const CutCase& c = GetParam();
    TextCursor cursor(c.source);
    EXPECT_EQ(ExtractBetween(cursor, c.start, c.end), c.result);
    EXPECT_EQ(cursor.Rest(), c.rest);

    std::string source = c.source;
    EXPECT_EQ(ExtractBetween(source, c.start, c.end), c.result);
    EXPECT_EQ(source, c.rest);
}

// The cases fix the rules: markers match with ASCII case folded, a missing or empty start marker
// consumes nothing, and a missing end marker still consumes through the start marker. Traced for
// MarkerOverlapsItself: "aab" matches "aaab" only at offset 1, so the start marker ends at 4; "x"
// is then not found and the rest is empty.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, ExtractBetweenCases,
    ::testing::Values(
        CutCase{"MarkersInOtherCase", "xx<b>Hello</B>yy", "<B>", "</b>", "Hello", "</B>yy"},
        CutCase{"StartMissingChangesNothing", "xx<b>Hello</b>yy", "<i>", "</b>", "", "xx<b>Hello</b>yy"},
        CutCase{"EndMissingKeepsTextAfterStart", "xx<b>Hello", "<b>", "</b>", "", "Hello"},
        CutCase{"StartAtVeryEnd", "Hello<b>", "<b>", "</b>", "", ""},
        CutCase{"EmptyResultBetweenAdjacentMarkers", "a<b></b>c", "<b>", "</b>", "", "</b>c"},
        CutCase{"EmptyStartMarkerIsNotFound", "abc", "", "c", "", "abc"},
        CutCase{"EmptyEndMarkerIsNotFound", "abc", "a", "", "", "bc"}, CutCase{"EmptySource", "", "a", "b", "", ""},
        CutCase{"FirstOccurrenceWins", "<p>1</p><p>2</p>", "<P>", "</P>", "1", "</p><p>2</p>"},
        CutCase{"EndSearchedOnlyAfterStart", "</b>x<b>y</b>", "<b>", "</b>", "y", "</b>"},
        CutCase{"MarkerStartingWithLetter", "Posted: DATE: 2011-03-05\n", "date: ", "\n", "2011-03-05", "\n"},
        CutCase{"MarkerLongerThanSource", "ab", "abc", "x", "", "ab"},
        CutCase{"MarkerOverlapsItself", "aaab", "aab", "x", "", ""},
        // Only ASCII letters fold: 'é' (C3 A9) and 'É' (C3 89) differ.
        CutCase{"NonAsciiBytesMatchExactly", "<\xC3\x89t\xC3\xA9>x</\xC3\xA9t\xC3\xA9>", "<\xC3\xA9T\xC3\xA9>", "<", "",
                "<\xC3\x89t\xC3\xA9>x</\xC3\xA9t\xC3\xA9>"},
        CutCase{"NonAsciiExactByteFound", "<\xC3\xA9t\xC3\xA9>x</a>", "<\xC3\xA9T\xC3\xA9>", "</A>", "x", "</a>"},
        // '@' (64) and '`' (96) are 32 apart like 'A'/'a' but are not letters.
        CutCase{"NonLettersDoNotFold", "[x]{y}`z`", "{", "`", "y}", "`z`"},
        CutCase{"AtIsNotBacktick", "a`b@c", "@", "c", "", "c"}),
    [](const ::testing::TestParamInfo<CutCase>& test) { return std::string(test.param.name); });

// Walks a row of cells in which the last cell has no closing tag.
TEST(ExtractBetween, EndMarkerStaysAtHeadForTheNextCall)
{
    TextCursor cursor(std::string("<td>a</td><td>b</td><td>c"));
    EXPECT_EQ(ExtractBetween(cursor, "<td>", "</td>"), "a");
    EXPECT_EQ(cursor.Rest(), "</td><td>b</td><td>c");
    // The end marker left at the head serves as the next start marker.
    EXPECT_EQ(ExtractBetween(cursor, "</td>", "</td>"), "<td>b");
    // The third cell's start marker is found but no end follows it, so the call returns "" and
    // still drops everything through "<td>", leaving "c".
    EXPECT_EQ(ExtractBetween(cursor, "<td>", "</td>"), "");
    EXPECT_EQ(cursor.Rest(), "c");
    // No start marker remains now, so the cursor stays where it was.
    EXPECT_EQ(ExtractBetween(cursor, "<td>", "</td>"), "");
    EXPECT_EQ(cursor.Rest(), "c");
}

// Fifty items have an upper-case opening tag and a lower-case closing tag and are searched with
// the opposite spellings, so every match relies on case folding. The cursor and the string must
// advance in step.
TEST(ExtractBetween, RepeatedCallsWalkThePage)
{
    std::string page = "<ul>";
    for (int i = 0; i < 50; ++i)
        page += "<LI class=x>item " + std::to_string(i) + "</li>\n";
    page += "</ul>";
    TextCursor cursor(page);
    std::string plain = page;
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ExtractBetween(cursor, "<li class=X>", "</LI>"), "item " + std::to_string(i));
        EXPECT_EQ(ExtractBetween(plain, "<li class=X>", "</LI>"), "item " + std::to_string(i));
    }
    // After the fiftieth item, only its end marker and the list close remain, so a further call
    // finds no start marker and consumes nothing.
    EXPECT_EQ(ExtractBetween(cursor, "<li class=X>", "</LI>"), "");
    EXPECT_EQ(cursor.Rest(), "</li>\n</ul>");
    EXPECT_EQ(plain, "</li>\n</ul>");
}

// The case-insensitive search against a plain lower-casing reference.
TEST(ExtractBetween, CaseInsensitiveSearchMatchesReference)
{
    // The fixed seed keeps the 20000 random cases the same on every run.
    std::mt19937 rng(7);
    // Holds letters in both cases, the pairs '@'/'`' and '['/'{' that differ by 32 without being
    // letters, and the two bytes of a multi-byte character, which may only match byte for byte.
    const std::string alphabet = "aAbB<>@`[{\xC3\xA9";
    auto randomText = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(alphabet[rng() % alphabet.size()]);
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string hay = randomText(rng() % 24);
        // Needles of 0 to 3 bytes meet haystacks of 0 to 23 bytes, so empty needles and needles
        // longer than the haystack both occur often.
        const std::string needle = randomText(rng() % 4);
        // An empty needle counts as not found, where std::string::find would answer 0; this
        // matches the empty-marker cases of ExtractBetween.
        const std::size_t expected = needle.empty() ? std::string::npos : AsciiLower(hay).find(AsciiLower(needle));
        ASSERT_EQ(detail::FindAsciiNoCase(hay, needle), expected) << "'" << hay << "' / '" << needle << "'";
    }
}

// ---- StripTags ---------------------------------------------------------------

TEST(StripTags, Examples)
{
    // A '>' outside any tag is kept as plain text, unlike in HtmlToText.
    EXPECT_EQ(StripTags("a > b <i>c</i>"), "a > b c");
    EXPECT_EQ(StripTags("plain text > with gt"), "plain text > with gt");
    EXPECT_EQ(StripTags(""), "");
    // Line breaks and indentation between tags survive, and "&amp;" is not decoded.
    EXPECT_EQ(StripTags("<p>one</p>\n  <p>two &amp; three</p>"), "one\n  two &amp; three");
    // A tag runs from a '<' to the first '>' after it. The second '<' in "a<b<c>d" lies inside
    // that tag, so only "a" and "d" remain.
    EXPECT_EQ(StripTags("a<b<c>d"), "ad");
    EXPECT_EQ(StripTags("<a href=\"x\"><img src=y></a>"), "");
}

TEST(StripTags, UnclosedTagTerminatesAndKeepsTextBefore)
{
    // A '<' with no later '>' swallows the rest of the text, while the text before it stays.
    EXPECT_EQ(StripTags("before <i>x</i> after <unclosed"), "before x after ");
    EXPECT_EQ(StripTags("<"), "");
    // A long run of '<' with no '>' forms one unclosed tag and yields nothing.
    EXPECT_EQ(StripTags(std::string(100000, '<')), "");
}

// ---- HtmlToText --------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

class HtmlToTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(HtmlToTextCases, Converts)
{
    EXPECT_EQ(HtmlToText(GetParam().input), GetParam().expected);
}

// HtmlToText drops tags and any bare '>', and decodes exactly five entities, once and
// case-sensitively. Traced for SpaceRule: the blank before "<b>" is dropped, the two blanks before
// "z" become one, and the trailing line break goes, giving "xy z". A line break between text
// becomes one space unless a space already sits next to it. NUL bytes and multi-byte characters
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, HtmlToTextCases,
    ::testing::Values(
        TextCase{"Empty", "", ""}, TextCase{"SpaceRule", "x <b>y</b>  z\r\n", "xy z"},
        TextCase{"RawGreaterThanDropped", "a > b", "a  b"}, TextCase{"TrailingSpaceKept", "abc ", "abc "},
        TextCase{"LeadingSpaceKept", " abc", " abc"}, TextCase{"UnclosedTagDropsRest", "abc<def ghi", "abc"},
        TextCase{"DoublyEscapedOnceOnly", "&amp;quot;", "&quot;"}, TextCase{"DoubleAmpLt", "&amp;lt;", "&lt;"},
        TextCase{"FiveEntities", "&quot;q&quot; &apos;a&apos; &gt; &lt; &amp;", "\"q\" 'a' > < &"},
        TextCase{"EntitiesCaseSensitive", "&AMP; &Quot;", "&AMP; &Quot;"},
        TextCase{"LineBreakBetweenTextIsOneSpace", "a\r\nb<br\n>c", "a bc"},
        TextCase{"LineBreakBeforeATagIsASpace", "Line1\n<br>Line2", "Line1 Line2"},
        TextCase{"LineBreakInATagDropped", "a<br\n>b", "ab"},
        TextCase{"LineBreaksAtTheEndsDropped", "\r\nabc\r\n", "abc"},
        TextCase{"LineBreakNextToAKeptSpaceAddsNone", "a\n b", "a b"}, TextCase{"TabKeptBeforeText", "a\tb", "a\tb"},
        TextCase{"TabBeforeSpaceDropped", "a\t b", "a b"},
        TextCase{"SpaceBeforeLineBreakGivesOneSpace", "a \nb", "a b"},
        TextCase{"SpaceBeforeTagDropped", "a <br>b", "ab"}, TextCase{"SpaceInTagDropped", "<a href = x>t</a>", "t"},
        TextCase{"SpaceBeforeGreaterKept", "a >b", "a b"},
        TextCase{"KeepsTextAfterNul", std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
        TextCase{"SpaceBeforeNulKept", std::string("ab \0cd", 6), std::string("ab \0cd", 6)},
        TextCase{"Utf8Untouched", "caf\xC3\xA9 <b>cr\xC3\xA8me</b>",
                 "caf\xC3\xA9"
                 "cr\xC3\xA8me"}),
    [](const ::testing::TestParamInfo<TextCase>& test) { return std::string(test.param.name); });

// ---- ReadableText --------------------------------------------------------------

class ReadableTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadableTextCases, ReadsAsAPerson)
{
    EXPECT_EQ(ReadableText(GetParam().input), GetParam().expected);
}

// Unlike HtmlToText, ReadableText keeps blanks next to tags, turns line-break and paragraph tags
// into a space, removes script, style and comment bodies, and decodes numeric and named
// references. Every run of blanks, "&nbsp;" included, collapses to one space, and the ends are
// trimmed. References that name no valid character, such as "&#0;" or "&#xD800;", stay as text, as
// does a '<' that starts no tag.
INSTANTIATE_TEST_SUITE_P(
    Toolkit, ReadableTextCases,
    ::testing::Values(TextCase{"Empty", "", ""},
                      TextCase{"SpaceBeforeATagKept", "Divano <b>tre posti</b> &amp; pouf", "Divano tre posti & pouf"},
                      TextCase{"SpaceAfterATagKept", "<i>come</i> nuovo", "come nuovo"},
                      TextCase{"InlineTagJoins", "<b>H</b>ello", "Hello"},
                      TextCase{"LineBreakTagSeparates", "Line1<br>Line2<p>Line3</p>Line4", "Line1 Line2 Line3 Line4"},
                      TextCase{"BlanksCollapse", "  a \t\r\n  b&nbsp;&nbsp;c\xC2\xA0 d  ", "a b c d"},
                      TextCase{"ScriptsStylesCommentsGone",
                               "a<script>var p = '555-0142';</script> b<style>p{}</style> c<!-- x@y.com --> d",
                               "a b c d"},
                      TextCase{"DecodedTagIsText", "&lt;b&gt; stays", "<b> stays"},
                      TextCase{"AmpersandDecodedOnce", "&amp;lt;", "&lt;"},
                      TextCase{"NumericReferences", "me&#64;example.com &#x33;&#x30;5", "me@example.com 305"},
                      TextCase{"NamedAccents", "Citt&agrave; &euro; 150", "Citt\xC3\xA0 \xE2\x82\xAC 150"},
                      TextCase{"UnknownReferenceStays", "&bogus; &#0; &#xD800; &", "&bogus; &#0; &#xD800; &"},
                      TextCase{"LessThanThatStartsNoTag", "a < b and 3<4", "a < b and 3<4"},
                      TextCase{"GreaterThanIsText", "a > b", "a > b"},
                      TextCase{"UnclosedTagDropsRest", "abc <def ghi", "abc"},
                      TextCase{"Utf8Untouched", "caf\xC3\xA9 <b>cr\xC3\xA8me</b>", "caf\xC3\xA9 cr\xC3\xA8me"}),
    [](const ::testing::TestParamInfo<TextCase>& test) { return std::string(test.param.name); });

// ---- DecodeNumericEntities ---------------------------------------------------

TEST(DecodeNumericEntities, Examples)
{
    // The examples bound what decodes: decimal codes from 33 ('!') to 125 ('}'), written without
    // leading zeros and closed by ';'. The codes 32, 126 and 1065, hex forms, and an unterminated
    // "&#65" stay as they are.
    EXPECT_EQ(DecodeNumericEntities("&#65;"), "A");
    EXPECT_EQ(DecodeNumericEntities("&#32;"), "&#32;");
    EXPECT_EQ(DecodeNumericEntities("&#126;"), "&#126;");
    EXPECT_EQ(DecodeNumericEntities("&#065;"), "&#065;");
    EXPECT_EQ(DecodeNumericEntities("&#x27;"), "&#x27;");
    EXPECT_EQ(DecodeNumericEntities("&#33;&#125;&#39;"), "!}'");
    EXPECT_EQ(DecodeNumericEntities("john&#64;example.com"), "john@example.com");
    EXPECT_EQ(DecodeNumericEntities(""), "");
    EXPECT_EQ(DecodeNumericEntities("&#65"), "&#65");
    EXPECT_EQ(DecodeNumericEntities("&#1065;"), "&#1065;");
}

// Codes are decoded in ascending order across the whole string. A reference formed by an earlier
// decode is therefore decoded only if its code is higher than the code that formed it.
TEST(DecodeNumericEntities, AscendingCascade)
{
    // '&' (38) produces '&#65;', decoded later at 65.
    EXPECT_EQ(DecodeNumericEntities("&#38;#65;"), "A");
    // ... but a produced reference to a lower code stays: 35 < 38.
    EXPECT_EQ(DecodeNumericEntities("&#38;#35;"), "&#35;");
    // A produced reference to the same code is not decoded again.
    EXPECT_EQ(DecodeNumericEntities("&#38;#38;"), "&#38;");
    // Decoding "&#53;" to '5' forms "&#53;" again; that code is not revisited, so the new
    // reference stays.
    EXPECT_EQ(DecodeNumericEntities("&#&#53;3;"), "&#53;");
    // '3' (51) completes '&#53;' which is decoded at 53.
    EXPECT_EQ(DecodeNumericEntities("&#5&#51;;"), "5");
    // '5' (53) completes '&#35;' -- code 35 is past.
    EXPECT_EQ(DecodeNumericEntities("&#3&#53;;"), "&#35;");
    // Two steps: ';' at 59 completes '&#60;' ('<'), which is decoded at 60.
    EXPECT_EQ(DecodeNumericEntities("&#60&#59;"), "<");
}

// The linear decoder against the code-by-code reference: random bytes of
// the reference alphabet, and random strings of reference pieces, where
// decoded bytes complete further references in chains.
TEST(DecodeNumericEntities, SameAsEveryCodeInTurn)
{
    // The fixed seed lets a failing string printed by the assertion be reproduced.
    std::mt19937 rng(11);
    // '&', '#' and ';' appear three times each, so random strings often contain complete and
    // partial references.
    const std::string alphabet = "&&&###;;;0123456789a";
    for (int round = 0; round < 50000; ++round) {
        std::string s;
        const std::size_t n = rng() % 20;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(alphabet[rng() % alphabet.size()]);
        // The namespace is spelled out to tell the library function from the reference function of
        // the same name.
        ASSERT_EQ(tessaly::DecodeNumericEntities(s), reference::DecodeNumericEntities(s)) << s;
    }
    // The pieces include references to '&' (38), '#' (35), ';' (59) and several digits, plus bare
    // fragments. Decoding one piece therefore often completes a reference that spans its
    // neighbours.
    const std::vector<std::string> pieces = {
        "&#38;", "&#35;", "&#59;", "&#", "&",  "#",   ";",   "&#48;", "&#49;", "&#51;",  "&#53;",  "&#54;", "&#57;",
        "1",     "2",     "5",     "6",  "12", "&#1", "&#6", "&#64;", "&#0",   "&#125;", "&#126;", "x"};
    for (int round = 0; round < 50000; ++round) {
        std::string s;
        const std::size_t n = rng() % 16;
        for (std::size_t i = 0; i < n; ++i)
            s += pieces[rng() % pieces.size()];
        ASSERT_EQ(tessaly::DecodeNumericEntities(s), reference::DecodeNumericEntities(s)) << s;
    }
    // For each code n from 125 down to 20, "&#38;#n;" forms "&#n;" at code 38, next to a ready
    // "&#n;". Codes above 38 are decoded later and codes below it are not, while codes under 33
    // are not decoded at all.
    std::string crafted;
    for (int n = 125; n >= 20; --n)
        crafted += "&#38;#" + std::to_string(n) + ";&#" + std::to_string(n) + ";";
    EXPECT_EQ(tessaly::DecodeNumericEntities(crafted), reference::DecodeNumericEntities(crafted));
}

// ---- CleanWhitespace, SanitizeCsvField, Trim ----------------------------------

TEST(CleanWhitespace, RemovesBreaksDecodesGtTrims)
{
    // Tabs, carriage returns and line feeds are removed rather than turned into spaces, "&gt;"
    // becomes '>', and the ends are trimmed.
    EXPECT_EQ(CleanWhitespace("\t Cars &gt; Trucks\r\n  "), "Cars > Trucks");
    EXPECT_EQ(CleanWhitespace("a\tb\nc\rd"), "abcd");
    // "&gt;" is the only entity handled and "&amp;" is not decoded first, so this text comes back
    // unchanged.
    EXPECT_EQ(CleanWhitespace("&amp;gt; &lt;"), "&amp;gt; &lt;");
    EXPECT_EQ(CleanWhitespace(""), "");
}

TEST(SanitizeCsvField, QuotesBecomeDiaeresis)
{
    // The blanks around the field are trimmed, and each double quote becomes the two bytes C2 A8,
    // one pair per quote.
    EXPECT_EQ(SanitizeCsvField("  \"word\"  "), "\xC2\xA8word\xC2\xA8");
    EXPECT_EQ(SanitizeCsvField("say \"\"hi\"\""), "say \xC2\xA8\xC2\xA8hi\xC2\xA8\xC2\xA8");
    // Control bytes at the ends are trimmed just like spaces.
    EXPECT_EQ(SanitizeCsvField("\x01\x1f no quotes \t"), "no quotes");
}

TEST(Trim, EveryByteUpTo32AtBothEnds)
{
    // The text is built with an explicit length so that the leading NUL is part of it. Trimming
    // from the right stops at 0x7f, which is above 32, so the 0x1f before it stays.
    EXPECT_EQ(Trim(std::string("\0\x01\t\n \x20x y\x1f\x7f", 11)), "x y\x1f\x7f");
    EXPECT_EQ(Trim("\x7f"), "\x7f");
    EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0"); // bytes above 127 stay
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(AsciiCase, OnlyAsciiLettersChange)
{
    // Only a-z and A-Z change; the neighbours '@', '[', '`' and '{' and the bytes of a multi-byte
    // character stay as they are.
    EXPECT_EQ(AsciiUpper("abz@[`{\xC3\xA9"), "ABZ@[`{\xC3\xA9");
    EXPECT_EQ(AsciiLower("ABZ@[`{\xC3\x89"), "abz@[`{\xC3\x89");
}

TEST(ReplaceAll, LeftToRightWithoutRescan)
{
    // Matches are taken left to right, and the inserted text is not searched again. "aaaa" holds
    // two matches of "aa", and each becomes "a".
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "a"), "aa");
    // An empty search string leaves the text unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    // The first three dots are removed; the remaining two are too few to match.
    EXPECT_EQ(ReplaceAll("a.....b", "...", ""), "a..b");
    EXPECT_EQ(ReplaceAll("", "x", "y"), "");
}

// ---- splitting and cutting ---------------------------------------------------

TEST(SplitByChar, Examples)
{
    // A trailing delimiter adds no empty piece, but inner and leading delimiters do, and an empty
    // text gives an empty list.
    EXPECT_EQ(SplitChar(',', "a,,b,"), (StringList{"a", "", "b"}));
    EXPECT_EQ(SplitChar(',', ",a"), (StringList{"", "a"}));
    EXPECT_EQ(SplitChar(',', ""), StringList{});
    EXPECT_EQ(SplitChar('-', "2010-12-07"), (StringList{"2010", "12", "07"}));
    // A lone delimiter gives one empty piece: the leading piece is kept while the trailing one is
    // dropped.
    EXPECT_EQ(SplitChar('/', "/"), (StringList{""}));
    EXPECT_EQ(SplitChar('/', "abc"), (StringList{"abc"}));
}

TEST(SplitByString, Examples)
{
    // SplitByString, unlike SplitByChar, keeps a trailing empty piece.
    EXPECT_EQ(SplitString(">", "a>b"), (StringList{"a", "b"}));
    EXPECT_EQ(SplitString(">", "a>"), (StringList{"a", ""}));
    EXPECT_EQ(SplitString(">", ">a > b"), (StringList{"", "a ", " b"}));
    EXPECT_EQ(SplitString(">", "no separator"), (StringList{"no separator"}));
    EXPECT_EQ(SplitString(">", ""), (StringList{""}));
    // An empty separator leaves the whole text as a single piece.
    EXPECT_EQ(SplitString("", "a>b"), (StringList{"a>b"}));
    // Matching is case-sensitive, so "<BR>" stays inside a piece, and the two trailing separators
    // give two empty pieces.
    EXPECT_EQ(SplitString("<br>", "one<br>two<BR>three<br><br>"), (StringList{"one", "two<BR>three", "", ""}));
}

// CutAtFirst truncates the string in place, just before the first exact match.
TEST(CutAtFirst, CutsBeforeFirstCaseSensitiveOccurrence)
{
    std::string text = "Nice car - $500 - (Boston)";
    CutAtFirst(text, " - ");
    EXPECT_EQ(text, "Nice car");

    text = "abc";
    // "abc" holds no exact "B", so nothing changes; an empty marker changes nothing either.
    CutAtFirst(text, "B");
    EXPECT_EQ(text, "abc");
    CutAtFirst(text, "");
    EXPECT_EQ(text, "abc");
    // A match at offset 0 leaves an empty string.
    CutAtFirst(text, "a");
    EXPECT_EQ(text, "");
}
