// The CSV line both exports write for one ad.

#include "core/results/ExportLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly {
namespace {

// A quote inside any field would end it early and shift the later columns.
TEST(ExportLineTest, QuotesEveryFieldTrimsOnlyTheFreeTextOnes)
{
    const ExportFields fields = {
        " for sale ",
        "sf",
        "  Sofa \"almost new\"  ",
        "Say \"hi\"",
        " a.b@example.com,c@example.org ",
        "415-555-0142,(415) 555-0188",
        "<span class=\"d\">12 Marzo</span> ",
        " http://x/1.html",
    };
    EXPECT_EQ(ExportLine(fields), "\"for sale\",\"sf\",\"Sofa \xC2\xA8"
                                  "almost new\xC2\xA8\",\"Say \xC2\xA8hi\xC2\xA8\","
                                  "\" a.b@example.com,c@example.org \",\"415-555-0142,(415) 555-0188\","
                                  "\"<span class=\xC2\xA8"
                                  "d\xC2\xA8>12 Marzo</span> \",\" http://x/1.html\"");
    EXPECT_EQ(ExportLine(ExportFields{}), "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
}

// One field through the line: in Headline (free text, trimmed) and in
// Phones (written with its blanks), the other fields empty.
struct FieldCase {
    const char* name;
    std::string input;
    std::string asFreeText;
    std::string asOther;
};

std::string LineWith(std::size_t index, const std::string& value)
{
    ExportFields fields;
    fields[index] = value;
    return ExportLine(fields);
}

std::string Expected(std::size_t index, const std::string& value)
{
    std::string line;
    for (std::size_t i = 0; i < 8; ++i)
        line += std::string(i ? "," : "") + "\"" + (i == index ? value : "") + "\"";
    return line;
}

void CheckFields(const std::vector<FieldCase>& cases)
{
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineWith(2, c.input), Expected(2, c.asFreeText));
        EXPECT_EQ(LineWith(5, c.input), Expected(5, c.asOther));
    }
}

// Each run of control bytes becomes one space, before trimming; nothing
// after a NUL is lost.
TEST(ExportLineTest, ControlBytesBecomeOneSpacePerRun)
{
    CheckFields({
        {"line feed", "Line1\nLine2", "Line1 Line2", "Line1 Line2"},
        {"CR LF and a blank line", "Line1\r\n\r\nLine2", "Line1 Line2", "Line1 Line2"},
        {"NUL", std::string("Nul\0before", 10), "Nul before", "Nul before"},
        {"tab", "Two\tlines", "Two lines", "Two lines"},
        {"a run beside a blank", "a\x01\x02\x7f b", "a  b", "a  b"},
        {"at the ends", "  \x01x\x1f  ", "x", "   x   "},
        {"DEL alone",
         "a\x7f"
         "b",
         "a b", "a b"},
        {"UTF-8 kept", "caf\xC3\xA9\n\xE2\x82\xAC 5", "caf\xC3\xA9 \xE2\x82\xAC 5", "caf\xC3\xA9 \xE2\x82\xAC 5"},
        {"with a quote", "say \"hi\"\n", "say \xC2\xA8hi\xC2\xA8", "say \xC2\xA8hi\xC2\xA8 "},
        {"only controls", "\r\n\t", "", " "},
    });
}

// A field a spreadsheet would run as a formula gets a leading quote;
// numbers and phone lists do not.
TEST(ExportLineTest, FormulasAreNeutralisedButNumbersAndPhoneListsAreNot)
{
    CheckFields({
        {"equals", "=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\xC2\xA8http://x\xC2\xA8,\xC2\xA8y\xC2\xA8)",
         "'=HYPERLINK(\xC2\xA8http://x\xC2\xA8,\xC2\xA8y\xC2\xA8)"},
        {"plus", "+SUM(A1:A9)", "'+SUM(A1:A9)", "'+SUM(A1:A9)"},
        {"minus", "-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"at", "@SUM(1)", "'@SUM(1)", "'@SUM(1)"},
        {"after blanks", "  =1+1", "'=1+1", "'  =1+1"},
        {"after a tab", "\t=1+1", "'=1+1", "' =1+1"},
        {"after a line break", "\r\n-x", "'-x", "' -x"},
        {"sign alone", "-", "'-", "'-"},
        {"equals alone", "=", "'=", "'="},
        {"phone with letters", "+1 555 CALL NOW", "'+1 555 CALL NOW", "'+1 555 CALL NOW"},
        {"negative number", "-5", "-5", "-5"},
        {"decimal", "-12.50", "-12.50", "-12.50"},
        {"phone", "+1 510 555 0144", "+1 510 555 0144", "+1 510 555 0144"},
        {"phone list", "+39 06 1234567, +1 (510) 555-0144", "+39 06 1234567, +1 (510) 555-0144",
         "+39 06 1234567, +1 (510) 555-0144"},
        {"date with slashes", "-05/03/2011", "-05/03/2011", "-05/03/2011"},
        {"arithmetic only", "-2+3", "-2+3", "-2+3"},
        {"sign later", "1+1", "1+1", "1+1"},
        {"equals later", "a=b", "a=b", "a=b"},
        {"empty", "", "", ""},
    });
}

} // namespace
} // namespace tessaly
