// The output of tessaly-harvest: CSV read back, JSON lines, resuming a file
// a killed run left behind, and the progress texts.
#include "cli/LeadOutput.h"
#include "cli/Progress.h"
#include "core/harvest/HarvestController.h"
#include "core/intake/LeadIntake.h"
#include "core/results/ExportLine.h"
#include "core/results/ExportWriter.h"
#include "TestSites.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessaly;
using namespace tessaly::cli;
using tessaly::testing::FileSizeLimit;
using tessaly::testing::SiteByKey;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Builds one complete ad with every field filled; only the details address and the headline vary,
// so tests can tell the lines apart by their address.
LeadRecord Ad(const std::string& url, const std::string& headline = "Oak table")
{
    LeadRecord r;
    r.Category = "furniture";
    r.Location = "san francisco";
    r.Headline = headline;
    r.Description = "Solid oak.";
    r.Emails = "a@example.com,b@example.com";
    r.Phones = "415-555-0142";
    r.DatePosted = "2026-06-17, 10:12AM EST";
    r.DetailsUrl = url;
    return r;
}

// One CSV record exactly as the export writer ends it, line end included, so expected file
// contents can be built by joining these.
std::string Line(const LeadRecord& r)
{
    return ExportLine(r.Fields()) + kExportLineEnd;
}

// A file that cannot be opened reads as a marker text instead of as empty bytes, so a check that
// expects an empty file, such as the new JSON Lines output, fails when the file is missing.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncate drops any earlier content, so the fixture file holds exactly the given bytes.
void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
}

TEST(CsvScanTest, RecordsEndAtALineFeedOutsideQuotes)
{
    // complete is the byte length of the whole records at the front; the bytes of a record cut off
    // after them are not counted. In the third case the quoted a,b takes 5 bytes, the comma 1, the
    // quoted c with its doubled quote 6 and the CR LF 2, giving 14.
    const struct {
        const char* text;
        Records records;
        std::size_t complete;
    } cases[] = {
        {"", {}, 0},
        {"\"a\",\"b\"\r\n", {{"a", "b"}}, 9},
        {"\"a,b\",\"c\"\"d\"\r\n", {{"a,b", "c\"d"}}, 14},
        {"a,,b\n", {{"a", "", "b"}}, 5},
        {"\"two\r\nlines\",\"x\"\r\n\"y\",\"z\"\r\n", {{"two\r\nlines", "x"}, {"y", "z"}}, 27},
        // Cut off: inside a field, inside quotes after a line break, between
        // the carriage return and the line feed.
        {"\"a\",\"b\"\r\n\"c\",\"d", {{"a", "b"}}, 9},
        {"\"a\",\"b\"\r\n\"c\r\n", {{"a", "b"}}, 9},
        {"\"a\",\"b\"\r\n\"c\",\"d\"\r", {{"a", "b"}}, 9},
        {"\"a\"\"\r\n", {}, 0},
    };
    // In the last case the doubled quote is an escaped quote, so the CR LF lies inside a field
    // that is still open and no record is complete.
    for (const auto& c : cases) {
        const CsvScan scan = ScanCsv(c.text);
        EXPECT_EQ(scan.records, c.records) << c.text;
        EXPECT_EQ(scan.completeLength, c.complete) << c.text;
    }
}

TEST(CsvScanTest, ReadsBackWhatTheExportWriterWrites)
{
    LeadRecord r = Ad("http://x/1", "Sofa \"almost new\"");
    r.Description = "first, line";
    // The file start begins with three bytes, the UTF-8 byte order mark, ahead of the header (as
    // the check in the new-file test shows); dropping them leaves the header as the first record.
    const CsvScan scan = ScanCsv(ExportFileStart().substr(3) + Line(r));
    ASSERT_EQ(scan.records.size(), 2u);
    EXPECT_EQ(scan.records[0], (std::vector<std::string>{"Category", "Location", "Headline", "Description", "Emails",
                                                         "Phones", "Date Posted", "Details URL"}));
    ASSERT_EQ(scan.records[1].size(), 8u);
    // The headline's double quotes come back as another character, not as quotes, while the comma
    // in the description stays inside its quoted field.
    EXPECT_EQ(scan.records[1][2], "Sofa \xC2\xA8"
                                  "almost new\xC2\xA8");
    EXPECT_EQ(scan.records[1][3], "first, line");
    EXPECT_EQ(scan.records[1][4], r.Emails);
    EXPECT_EQ(scan.records[1][7], "http://x/1");
}

TEST(ResumeTest, CsvKeepsTheCompleteLinesAndReadsTheirUrls)
{
    const std::string start = ExportFileStart();
    // Exports of earlier versions could carry a line break inside a field.
    const std::string multiLine =
        "\"furniture\",\"sf\",\"Oak\",\"one\r\ntwo\",\"\",\"\",\"2026-06-17\",\"http://x/2\"\r\n";
    const std::string two = Line(Ad("http://x/1")) + multiLine;
    // The first 40 bytes of a third record, with no line end, stand for the line a killed run was
    // in the middle of writing.
    const std::string cut = Line(Ad("http://x/3")).substr(0, 40);
    const struct {
        std::string content;
        std::size_t keep;
        bool needsStart;
        std::vector<std::string> urls;
    } cases[] = {
        {"", 0, true, {}},
        {"\xEF\xBB", 0, true, {}},
        {start.substr(0, 20), 0, true, {}},
        {start, start.size(), false, {}},
        {start + two, start.size() + two.size(), false, {"http://x/1", "http://x/2"}},
        {start + two + cut, start.size() + two.size(), false, {"http://x/1", "http://x/2"}},
        {start + two + "\r\n", start.size() + two.size() + 2, false, {"http://x/1", "http://x/2"}},
        // Cut right after a line break inside a quoted field.
        {start + multiLine.substr(0, multiLine.find("\r\n") + 2), start.size(), false, {}},
    };
    // keepLength is how much of the file is kept; needsStart stays true while not even the whole
    // file start is there (empty, two bytes of the byte order mark, a cut header), and then
    // nothing is kept. A lone CR LF after the records counts as complete, adding 2 bytes and no
    // address; a cut inside a quoted field falls back to the end of the file start.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ResumeState state = ReadForResume(cases[i].content, OutputFormat::Csv);
        ASSERT_TRUE(state.ok) << i << ": " << state.error.toStdString();
        EXPECT_EQ(state.keepLength, cases[i].keep) << i;
        EXPECT_EQ(state.needsStart, cases[i].needsStart) << i;
        EXPECT_EQ(state.detailsUrls, cases[i].urls) << i;
    }
}

TEST(ResumeTest, RefusesFilesItDidNotWrite)
{
    const std::string start = ExportFileStart();
    const struct {
        std::string content;
        OutputFormat format;
        const char* says;
    } cases[] = {
        {"name,phone\r\n", OutputFormat::Csv, "does not begin like an export file"},
        {"\xEF\xBB\xBF\"Name\",\"Phone\"\r\n", OutputFormat::Csv, "not the header line"},
        {start + "\"a\",\"b\"\r\n", OutputFormat::Csv, "record 2 has 2 fields instead of 8"},
        {"{\"details_url\":\"http://x/1\"}\nnot json\n", OutputFormat::JsonLines, "line 2"},
        {"{\"headline\":\"no url\"}\n", OutputFormat::JsonLines, "line 1"},
        {"[\"http://x/1\"]\n", OutputFormat::JsonLines, "line 1"},
    };
    // Each refusal says where it failed: a missing byte order mark, a wrong header, a record of
    // the wrong width (the header counting as record 1), or, for JSON Lines, the number of the
    // line that does not parse, has no details address or is not an object.
    for (const auto& c : cases) {
        const ResumeState state = ReadForResume(c.content, c.format);
        EXPECT_FALSE(state.ok) << c.content;
        EXPECT_TRUE(state.error.contains(QLatin1String(c.says))) << state.error.toStdString();
    }
}

TEST(ResumeTest, JsonLinesDropACutLastLine)
{
    const std::string a = JsonLeadLine(Ad("http://x/1"), QDate(2026, 6, 17), {}) + "\n";
    const std::string b = JsonLeadLine(Ad("http://x/2"), QDate(), {}) + "\n";
    const std::string cut = JsonLeadLine(Ad("http://x/3"), QDate(), {}).substr(0, 30);
    // The empty line between the two ads is kept and counted, giving a.size() + 1 + b.size(), but
    // yields no address; only the cut last line is dropped.
    const ResumeState state = ReadForResume(a + "\n" + b + cut, OutputFormat::JsonLines);
    ASSERT_TRUE(state.ok) << state.error.toStdString();
    EXPECT_EQ(state.keepLength, a.size() + 1 + b.size());
    EXPECT_EQ(state.detailsUrls, (std::vector<std::string>{"http://x/1", "http://x/2"}));

    // A file holding nothing but a cut line keeps nothing.
    const ResumeState empty = ReadForResume(cut, OutputFormat::JsonLines);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.keepLength, 0u);
}

TEST(JsonLineTest, EightFieldsTheDateAndTheContactsAsFoundInOrder)
{
    LeadRecord r = Ad("http://x/1?a=1&b=2");
    r.Headline = "Sofa \"almost new\" \\ caff\xC3\xA8";
    r.Description = "line\r\n\ttab \x01 bad \xFF byte";
    r.Phones = "+14155550142";
    const Contacts asFound{"a@example.com", "415-555-0142,(415) 555 0143"};
    // The record's own emails and phones give the checked lists, while the Contacts argument gives
    // the as-found lists in their own order; the two need not agree.
    const std::string line = JsonLeadLine(r, QDate(2026, 6, 17), asFound);
    // The CR LF and the tab in the description must be escaped, since a raw line feed would split
    // the record over two lines.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.rfind("{\"category\":\"furniture\",\"location\":\"san francisco\",\"headline\":", 0), 0u) << line;
    EXPECT_NE(line.find(",\"emails\":[\"a@example.com\",\"b@example.com\"],\"phones\":[\"+14155550142\"],"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(",\"details_url\":\"http://x/1?a=1&b=2\",\"date\":\"2026-06-17\","
                        "\"emails_as_found\":[\"a@example.com\"],"
                        "\"phones_as_found\":[\"415-555-0142\",\"(415) 555 0143\"]}"),
              std::string::npos)
        << line;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    ASSERT_TRUE(doc.isObject()) << error.errorString().toStdString();
    const QJsonObject o = doc.object();
    // The eight fields plus the date and the two as-found lists make eleven keys.
    EXPECT_EQ(o.size(), 11);
    EXPECT_EQ(o["headline"].toString(), QString::fromUtf8("Sofa \"almost new\" \\ caff\xC3\xA8"));
    // The invalid byte comes back as the Unicode replacement character, while the escaped control
    // characters survive as they were.
    EXPECT_EQ(o["description"].toString(), QString::fromUtf8("line\r\n\ttab \x01 bad \xEF\xBF\xBD byte"));
    EXPECT_EQ(o["date_posted"].toString(), "2026-06-17, 10:12AM EST");

    // An invalid date writes a null date and keeps the key.
    const QJsonObject undated =
        QJsonDocument::fromJson(QByteArray::fromStdString(JsonLeadLine(r, QDate(), {}))).object();
    EXPECT_TRUE(undated["date"].isNull());
    EXPECT_TRUE(undated.contains("date"));
    // Nothing found is an empty list, never a missing key.
    EXPECT_EQ(undated["emails_as_found"].toArray(), QJsonArray());
    EXPECT_EQ(undated["phones_as_found"].toArray(), QJsonArray());
}

// Every contact field becomes a list of its entries, in the same way for
// the checked and the as-found ones.
TEST(JsonLineTest, ContactFieldsBecomeListsOfTheirEntries)
{
    // ContactList splits on commas, trims each entry and drops empty ones, so a field of blanks or
    // a trailing comma adds no entry; non-ASCII text passes through unchanged.
    const struct {
        const char* field;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"  ", {}},
        {"+13056101845", {"+13056101845"}},
        {"+13056101845,+390612345678", {"+13056101845", "+390612345678"}},
        {"305-610-1845, 305.610.1846 ,", {"305-610-1845", "305.610.1846"}},
        {",,a@example.com,,", {"a@example.com"}},
        {" (415) 555 0142 ", {"(415) 555 0142"}},
        {"caff\xC3\xA8@example.it", {"caff\xC3\xA8@example.it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ContactList(c.field), c.entries);
        LeadRecord r = Ad("http://x/1");
        r.Emails = c.field;
        r.Phones = c.field;
        // The same text goes into both checked and both as-found fields, so all four keys must
        // give the same list.
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(JsonLeadLine(r, QDate(), {c.field, c.field}))).object();
        for (const char* key : {"emails", "phones", "emails_as_found", "phones_as_found"}) {
            ASSERT_TRUE(o[key].isArray()) << key;
            const QJsonArray list = o[key].toArray();
            ASSERT_EQ(list.size(), qsizetype(c.entries.size())) << key;
            for (qsizetype i = 0; i < list.size(); ++i)
                EXPECT_EQ(list[i].toString().toStdString(), c.entries[std::size_t(i)]) << key;
        }
    }
}

TEST(JsonLineTest, DateAsTheSitesDateReadingGivesIt)
{
    // The fixed today resolves relative words: the kijiji text ieri gives the day before it.
    const QDate today(2026, 6, 17);
    const struct {
        const char* site;
        const char* text;
        QDate date;
    } cases[] = {
        {"craigslist", "2026-06-15, 10:12AM EST", QDate(2026, 6, 15)},
        {"craigslist", "  ", QDate()},                      // an ad without a date line
        {"craigslist", "2026-13-40, 10:12AM EST", QDate()}, // the parser refuses it
        {"backpage", "June 10, 2026 9:13 AM", QDate(2026, 6, 10)},
        {"kijiji", "ieri", QDate(2026, 6, 16)},
        {"bakeca", "01/06/2026", QDate(2026, 6, 1)},
    };
    // A blank or unreadable text gives an invalid date, not an error.
    for (const auto& c : cases)
        EXPECT_EQ(PostedDate(SiteByKey(c.site), c.text, today), c.date) << c.site << " " << c.text;
}

// Each test gets a temporary folder of its own, removed with the fixture.
class LeadOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST_F(LeadOutputFileTest, NewFileStartsLikeAnExportFileAndReplacesAnOldOne)
{
    const QString path = Path("out.csv");
    WriteFile(path, "old content that must go\r\n");
    {
        LeadOutput out;
        QString error;
        // Opening without resume replaces the old content at once with the file start, before any
        // ad is written.
        ASSERT_TRUE(out.Open(path, OutputFormat::Csv, false, &error)) << error.toStdString();
        EXPECT_EQ(ReadFile(path).toStdString(), ExportFileStart());
        // WriteLine puts the line on disk before it returns, so a read sees it while the output is
        // still open.
        ASSERT_TRUE(out.WriteLine(ExportLine(Ad("http://x/1").Fields()), &error));
        // On disk before the next ad comes.
        EXPECT_EQ(ReadFile(path).toStdString(), ExportFileStart() + Line(Ad("http://x/1")));
    }
    EXPECT_TRUE(
        ReadFile(path).startsWith("\xEF\xBB\xBF\"Category\",\"Location\",\"Headline\",\"Description\",\"Emails\","
                                  "\"Phones\",\"Date Posted\",\"Details URL\"\r\n\"furniture\""));

    LeadOutput jsonl;
    QString error;
    // JSON Lines files have no header, so a new one starts empty.
    ASSERT_TRUE(jsonl.Open(Path("out.jsonl"), OutputFormat::JsonLines, false, &error));
    EXPECT_EQ(ReadFile(Path("out.jsonl")), QByteArray());
}

TEST_F(LeadOutputFileTest, ResumeCutsTheBrokenLineAndAppendsWithoutASecondHeader)
{
    const QString path = Path("out.csv");
    const std::string kept = ExportFileStart() + Line(Ad("http://x/1")) + Line(Ad("http://x/2"));
    // A third record cut to 25 bytes stands for the line a killed run left behind.
    WriteFile(path, kept + Line(Ad("http://x/3")).substr(0, 25));
    LeadOutput out;
    QString error;
    // Resuming cuts the file back to its complete lines, hands back their details addresses, and
    // then appends with no second header.
    ASSERT_TRUE(out.Open(path, OutputFormat::Csv, true, &error)) << error.toStdString();
    EXPECT_EQ(out.ResumedUrls(), (std::vector<std::string>{"http://x/1", "http://x/2"}));
    EXPECT_EQ(ReadFile(path).toStdString(), kept);
    ASSERT_TRUE(out.WriteLine(ExportLine(Ad("http://x/3").Fields()), &error));
    EXPECT_EQ(ReadFile(path).toStdString(), kept + Line(Ad("http://x/3")));

    // A missing file is started as a new one.
    LeadOutput fresh;
    // Resuming a file that does not exist starts it as a new one.
    ASSERT_TRUE(fresh.Open(Path("new.csv"), OutputFormat::Csv, true, &error));
    EXPECT_TRUE(fresh.ResumedUrls().empty());
    EXPECT_EQ(ReadFile(Path("new.csv")).toStdString(), ExportFileStart());
}

TEST_F(LeadOutputFileTest, RefusedResumeLeavesTheFileAlone)
{
    const QString path = Path("contacts.csv");
    WriteFile(path, "name,phone\r\nann,555");
    LeadOutput out;
    QString error;
    // A refused resume fails the open with an error naming the file and writes nothing to it.
    EXPECT_FALSE(out.Open(path, OutputFormat::Csv, true, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(ReadFile(path), QByteArray("name,phone\r\nann,555"));
}

TEST_F(LeadOutputFileTest, UnwritablePlacesAndFailedWritesAreReported)
{
    LeadOutput missingFolder;
    QString error;
    // Opening under a folder that does not exist fails, and the folder is not created.
    EXPECT_FALSE(missingFolder.Open(Path("no/such/folder/out.csv"), OutputFormat::Csv, false, &error));
    EXPECT_TRUE(error.contains("no/such/folder/out.csv")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(Path("no")));

    // A write that fails half-way leaves no part of its line behind.
    const QString path = Path("full.jsonl");
    LeadOutput out;
    ASSERT_TRUE(out.Open(path, OutputFormat::JsonLines, false, &error));
    const std::string first = JsonLeadLine(Ad("http://x/1"), QDate(), {});
    ASSERT_TRUE(out.WriteLine(first, &error));
    {
        // The limit leaves room for the first line, its line feed and 40 bytes more, so the second
        // line cannot fit whole; the failed write must take its part back, leaving the file ending
        // after the first line.
        FileSizeLimit limit(first.size() + 1 + 40);
        EXPECT_FALSE(out.WriteLine(JsonLeadLine(Ad("http://x/2"), QDate(), {}), &error));
    }
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(ReadFile(path).toStdString(), first + "\n");
    // Once the limit is gone the same output keeps working, and the next line follows straight
    // after the first.
    ASSERT_TRUE(out.WriteLine(JsonLeadLine(Ad("http://x/3"), QDate(), {}), &error)) << error.toStdString();
    EXPECT_EQ(ReadFile(path).toStdString(), first + "\n" + JsonLeadLine(Ad("http://x/3"), QDate(), {}) + "\n");
}

TEST(ProgressTextTest, StatusAndSummaryCountWhatHappened)
{
    RunCounts c;
    // Elapsed time is given in milliseconds: 2500 shows as 0:02, 72000 as 1:12 and 3723000 as
    // 1:02:03, hours appearing only from one hour on. With no listing page read yet the status
    // says it is waiting.
    EXPECT_EQ(StatusLine(c, 2500),
              "waiting for the first listing page | 0 ads seen | 0 rows written | 0 errors | 0:02");
    c.pages = 2;
    c.adsSeen = 15;
    c.rowsWritten = 1;
    c.errors = 1;
    // A count of one takes the singular, as in 1 row written and 1 error.
    EXPECT_EQ(StatusLine(c, 72000), "listing page 2 | 15 ads seen | 1 row written | 1 error | 1:12");
    c.alreadyThere = 4;
    EXPECT_EQ(SummaryText(c, 3723000),
              "2 listing pages, 15 ads seen, 1 row written, 4 already in the output, 1 error, 1:02:03");
    c.pages = 1;
    c.adsSeen = 1;
    // With one page and one ad every noun in the summary is singular.
    EXPECT_EQ(SummaryText(c, 0), "1 listing page, 1 ad seen, 1 row written, 4 already in the output, 1 error, 0:00");
    c.unreadableDates = 2;
    // The count of ads with an unreadable date appears only once it is above zero, just before the
    // time.
    EXPECT_EQ(SummaryText(c, 0), "1 listing page, 1 ad seen, 1 row written, 4 already in the output, 1 error, "
                                 "2 kept with an unreadable date, 0:00");
}

} // namespace
