// The page cursor against a plain re-implementation: the cursor remembers
// earlier search answers to stay linear on hostile pages; any sequence of
// cuts, searches, advances and copies must give exactly what fresh searches
// on the remaining text give.
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextScan.h"
#include "TextReference.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace tessaly;

namespace {

constexpr std::size_t npos = std::string::npos;

using reference::NaiveCursor;

// Pieces of the markers the walks use, in several spellings, so that texts
// built from them hold many near-misses and overlapping partial markers.
const std::vector<std::string> kFragments = {"<A href=\"",
                                             "<a HREF=\"",
                                             "\">",
                                             "\"",
                                             ">",
                                             "<",
                                             "<H3>",
                                             "<h3>",
                                             "href=\"",
                                             "HREF=",
                                             "http://",
                                             "HTTP:/",
                                             ".backpage.com",
                                             ".backpage.org",
                                             ".backpage.com/",
                                             "/\"",
                                             "<DIV class=cat>",
                                             "<div class=CAT>",
                                             "x",
                                             "A",
                                             "a",
                                             "h",
                                             "H",
                                             "\xC3\xA9",
                                             "\xC3\x89",
                                             " ",
                                             "aab",
                                             "aaa"};

// More markers (with their case variants) than the cursor has answer slots,
// so forgotten answers are exercised too; the empty marker included, and
// markers alike in size and first bytes.
const std::vector<std::string> kMarkers = {"<A href=\"",
                                           "\">",
                                           "\"",
                                           "<H3>",
                                           "<h3>",
                                           "href=\"",
                                           "http://",
                                           ".backpage.com",
                                           ".backpage.org",
                                           ".backpage.com/",
                                           "/\"",
                                           "<DIV class=cat>",
                                           "<",
                                           ">",
                                           "a",
                                           "H",
                                           "aab",
                                           "\xC3\xA9",
                                           "",
                                           "zzz"};

std::string Describe(const std::vector<std::string>& log)
{
    std::ostringstream out;
    for (const std::string& line : log)
        out << line << "\n";
    return out.str();
}

} // namespace

TEST(TextCursorDifferential, RandomOperationSequencesMatchFreshSearches)
{
    std::mt19937 rng(20240105);
    auto pick = [&](const std::vector<std::string>& from) -> const std::string& { return from[rng() % from.size()]; };
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(rng() % 40);
        for (int i = 0; i < pieces; ++i)
            text += pick(kFragments);
        TextCursor cursor(text);
        NaiveCursor naive{text};
        std::vector<std::string> log{"text: '" + text + "'"};
        for (int step = 0; step < 60; ++step) {
            const unsigned op = rng() % 10;
            if (op < 4) {
                const std::string& start = pick(kMarkers);
                const std::string& end = pick(kMarkers);
                log.push_back("ExtractBetween('" + start + "', '" + end + "')");
                ASSERT_EQ(ExtractBetween(cursor, start, end), naive.ExtractBetween(start, end)) << Describe(log);
            } else if (op < 6) {
                const std::string& marker = pick(kMarkers);
                log.push_back("Find('" + marker + "')");
                ASSERT_EQ(cursor.Find(marker), naive.FindFrom(0, marker, false)) << Describe(log);
                ASSERT_EQ(cursor.Contains(marker), naive.rest.find(marker) != npos) << Describe(log);
            } else if (op < 8) {
                const std::string& marker = pick(kMarkers);
                const std::size_t offset = rng() % (naive.rest.size() + 3);
                const bool ignoreCase = rng() % 2 == 0;
                log.push_back("FindFrom(" + std::to_string(offset) + ", '" + marker + "', " +
                              (ignoreCase ? "nocase" : "exact") + ")");
                ASSERT_EQ(cursor.FindFrom(offset, marker, ignoreCase), naive.FindFrom(offset, marker, ignoreCase))
                    << Describe(log);
            } else if (op == 8) {
                const std::size_t n = rng() % 6;
                log.push_back("Advance(" + std::to_string(n) + ")");
                cursor.Advance(n);
                naive.Advance(n);
            } else {
                // A copy carries the answers learnt so far; both must go on alike.
                log.push_back("copy");
                TextCursor copy = cursor;
                cursor = copy;
            }
            ASSERT_EQ(cursor.Rest(), naive.rest) << Describe(log);
            ASSERT_EQ(cursor.Empty(), naive.rest.empty()) << Describe(log);
        }
    }
}

// Long texts with rare candidates: the case-insensitive search looks for the
// two spellings of a first letter window by window; matches and near-misses
// must be found on both sides of every window boundary.
TEST(TextCursorDifferential, CaseInsensitiveSearchAcrossLongGaps)
{
    std::mt19937 rng(99);
    const std::string needles[] = {"href=", "HREF=\"", "h", "Http://", "ab", "<a"};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = rng() % 3000;
        std::string hay(size, '.');
        const int sprinkles = static_cast<int>(rng() % 6);
        for (int i = 0; i < sprinkles && size > 0; ++i) {
            const std::string& piece = needles[rng() % std::size(needles)];
            const std::size_t at = rng() % size;
            for (std::size_t j = 0; j < piece.size() && at + j < size; ++j)
                hay[at + j] =
                    (rng() % 2) ? piece[j] : static_cast<char>(std::toupper(static_cast<unsigned char>(piece[j])));
        }
        for (const std::string& needle : needles)
            ASSERT_EQ(detail::FindAsciiNoCase(hay, needle), AsciiLower(hay).find(AsciiLower(needle)))
                << "size " << size << " needle '" << needle << "'";
    }
}

// A marker that stops occurring: every later search says so, also after the
// cursor has moved on, and a marker found ahead is found again from nearer.
TEST(TextCursor, RememberedAnswersHoldAsTheCursorMoves)
{
    TextCursor cursor(std::string("<H3>a<H3>b<h3>c href=\"x\" <H3>"));
    EXPECT_EQ(cursor.Find("<H3>"), 0u);
    EXPECT_EQ(ExtractBetween(cursor, "<H3>", "href=\""), "a<H3>b<h3>c ");
    EXPECT_EQ(cursor.Rest(), "href=\"x\" <H3>");
    EXPECT_EQ(cursor.Find("<H3>"), 9u);
    EXPECT_EQ(ExtractBetween(cursor, "href=\"", "\""), "x");
    EXPECT_EQ(cursor.Find("href=\""), TextCursor::npos);
    EXPECT_EQ(cursor.Find("<H3>"), 2u);
    EXPECT_EQ(ExtractBetween(cursor, "<h3>", "href=\""), "");
    EXPECT_TRUE(cursor.Empty());
    EXPECT_FALSE(cursor.Contains("<H3>"));
    EXPECT_TRUE(cursor.Contains(""));
    EXPECT_EQ(cursor.FindFrom(0, "", true), TextCursor::npos);
}
