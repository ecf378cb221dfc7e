// The CSV line both exports write for one ad.

#include "ExportLine.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(ExportLine(fields),
              "\"for sale\",\"sf\",\"Sofa \xC2\xA8" "almost new\xC2\xA8\",\"Say \xC2\xA8hi\xC2\xA8\","
              "\" a.b@example.com,c@example.org \",\"415-555-0142,(415) 555-0188\","
              "\"<span class=\xC2\xA8" "d\xC2\xA8>12 Marzo</span> \",\" http://x/1.html\"");
    EXPECT_EQ(ExportLine(ExportFields{}), "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
}

} // namespace
} // namespace tessaly
