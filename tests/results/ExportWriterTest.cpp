/*
 * Tests the two CSV writers. WriteExportFile writes a whole ResultsModel at once, as a leading
 * byte mark, the fixed header and one quoted line per row, each ending in CRLF; on failure it
 * keeps any earlier file and fills the optional error text. AutoExportWriter appends one prepared
 * line at a time to a file named from folder, base name and the session's RunStamp, writing mark
 * and header only when it starts the file, and counts each success in ExportedCount. A lead going
 * through LeadIntake with automatic export on reaches the same writer, so both paths are checked
 * for one cleaned line.
 */
#include "core/intake/LeadIntake.h"
#include "core/results/ExportWriter.h"

#include "FileSizeLimit.h"
#include "TestSites.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <string>

#include <sys/resource.h>

using namespace tessaly;

using tessaly::testing::FileSizeLimit;

namespace {

// Every file written here begins with these bytes, before the header.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader =
    "\"Category\",\"Location\",\"Headline\",\"Description\",\"Emails\",\"Phones\",\"Date Posted\",\"Details URL\"\r\n";

// Returns a marker instead of failing, so a missing file shows up as a plain mismatch in
// EXPECT_EQ.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

// The ASSERT leaves only this helper, not the calling test.
void WriteBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

TEST(ExportFileTest, WritesBomHeaderAndOneQuotedLinePerRow)
{
    QTemporaryDir dir;
    ResultsModel model;
    model.AddRow(
        {" Jobs ", "Rome", "Say \"hi\"", "Two\tlines", "a@b.it,c@d.it", "06 1234", "05/03/2024", "http://x/1"});
    // Empty fields are still written as "" so every line keeps eight columns.
    model.AddRow({"", "", "", "", "", "", "", "http://x/2"});
    const QString path = dir.filePath("out.csv");
    QString error;
    ASSERT_TRUE(WriteExportFile(path, model, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), kBom + kHeader +
                                 "\"Jobs\",\"Rome\",\"Say \xC2\xA8hi\xC2\xA8\",\"Two lines\",\"a@b.it,c@d.it\","
                                 "\"06 1234\",\"05/03/2024\",\"http://x/1\"\r\n"
                                 "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"http://x/2\"\r\n");
}

TEST(ExportFileTest, EmptyListGivesTheHeaderOnlyAndReplacesAnOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    // The old content is longer than the new file, so leftover bytes would show if the file were
    // overwritten in place instead of replaced.
    WriteBytes(path, "old content that is longer than the new one, much longer indeed");
    ResultsModel model;
    ASSERT_TRUE(WriteExportFile(path, model));
    EXPECT_EQ(ReadAll(path), kBom + kHeader);
}

TEST(ExportFileTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    WriteBytes(path, "previous export");
    ResultsModel model;
    // 2000 rows with 200-byte descriptions are far over the 64 KiB limit, so the write fails
    // partway.
    for (int i = 0; i < 2000; ++i)
        model.AddRow({"c", "l", "h", std::string(200, 'd'), "", "", "", "http://x/" + std::to_string(i)});
    QString error;
    {
        // The limit lasts only for this block, so the reads after it are not restricted.
        FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(WriteExportFile(path, model, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), "previous export");
    // No temporary or partial file is left next to the kept one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});

    // A missing folder also fails and sets the error.
    EXPECT_FALSE(WriteExportFile(dir.filePath("missing/out.csv"), model, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The manual export and the automatic one (through lead intake, as a run
// hands it over) write the same cleaned line: control bytes as spaces,
// nothing lost after a NUL, formulas neutralised, phone lists untouched.
TEST(ExportFileTest, BothExportsCleanControlBytesAndNeutraliseFormulas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Fields in column order; worked: Category and Emails start with "=" and "@" and get a leading
    // quote, " Rome\r\n" becomes "Rome", the 17-byte Description keeps "after" past the NUL, the
    // phone list and the date are left as they are, and the URL's line feed becomes a trailing
    // space.
    const LeadRecord record{"=cmd|' /C calc'!A0", " Rome\r\n",
                            "Line1\nLine2",       std::string("Nul\0before\tafter", 17),
                            "@evil.example",      "+39 06 1234567, +1 (510) 555-0144",
                            "-05/03/2024",        "http://x/1\n"};
    const std::string line = "\"'=cmd|' /C calc'!A0\",\"Rome\",\"Line1 Line2\",\"Nul before after\","
                             "\"'@evil.example\",\"+39 06 1234567, +1 (510) 555-0144\",\"-05/03/2024\","
                             "\"http://x/1 \"";

    ResultsModel model;
    model.AddRow(record);
    const QString manual = dir.filePath("manual.csv");
    ASSERT_TRUE(WriteExportFile(manual, model));
    EXPECT_EQ(ReadAll(manual), kBom + kHeader + line + "\r\n");

    // The host hands each intake line to a real AutoExportWriter with its own session, so the
    // automatic export ends up on disk.
    struct Sink : IIntakeHost {
        QDate StartDate() override { return {}; }
        QDate EndDate() override { return {}; }
        void AddResultRow(const LeadRecord&) override {}
        void AppendExportLine(const std::string& folder, const std::string& baseName, const std::string& l) override
        {
            EXPECT_TRUE(writer.AppendExportLine(folder, baseName, l, session));
        }
        AutoExportWriter writer;
        HarvestSession session;
    } sink;
    // The run stamp names the file that FilePath builds with the base name "Results".
    sink.session.RunStamp = "run";
    AppSettings settings;
    settings.ExportAutomatic = true;
    settings.ExportFolder = dir.path().toStdString();
    LeadRecord harvested = record;
    LeadIntake intake(sink.session, settings, sink);
    // The lead must count as added; only then is the export line written.
    EXPECT_EQ(intake.IntakeLead(harvested, tessaly::testing::SiteByKey("craigslist")), IntakeOutcome::Added);
    EXPECT_EQ(ReadAll(AutoExportWriter::FilePath(settings.ExportFolder, "Results", "run")),
              kBom + kHeader + line + "\r\n");
}

TEST(ExportedTextTest, CountsInDecimal)
{
    EXPECT_EQ(ExportedText(0), "0 exported items");
    EXPECT_EQ(ExportedText(1), "1 exported items");
    // No digit grouping: 12345 is written as is.
    EXPECT_EQ(ExportedText(12345), "12345 exported items");
}

class AutoExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString();
        // With base name "Results" this stamp gives the file name in RunFile.
        session_.RunStamp = "11-12-2026 14-05-09";
    }
    QString RunFile() const { return dir_.filePath("Results 11-12-2026 14-05-09.csv"); }

    QTemporaryDir dir_;
    std::string folder_;
    HarvestSession session_;
    AutoExportWriter writer_;
};

TEST_F(AutoExportTest, AppendsLineByLineUnderOneHeaderAndCounts)
{
    // Lines arrive already quoted; the writer adds only the CRLF.
    const std::string line1 = "\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"http://1\"";
    const std::string line2 = "\"a2\",\"\",\"\",\"\",\"\",\"\",\"\",\"http://2\"";
    ASSERT_TRUE(writer_.AppendExportLine(folder_, "Results", line1, session_));
    EXPECT_EQ(session_.ExportedCount, 1);
    // On disk before the call returns.
    EXPECT_EQ(ReadAll(RunFile()), kBom + kHeader + line1 + "\r\n");
    ASSERT_TRUE(writer_.AppendExportLine(folder_, "Results", line2, session_));
    EXPECT_EQ(session_.ExportedCount, 2);
    EXPECT_EQ(ReadAll(RunFile()), kBom + kHeader + line1 + "\r\n" + line2 + "\r\n");
}

TEST_F(AutoExportTest, ANewRunStartsANewFile)
{
    ASSERT_TRUE(writer_.AppendExportLine(folder_, "Results", "\"first\"", session_));
    // A new stamp starts a second file with its own mark and header; the count, reset here, then
    // counts only that run's line.
    session_.RunStamp = "11-12-2026 15-00-00";
    session_.ExportedCount = 0;
    ASSERT_TRUE(writer_.AppendExportLine(folder_, "Results", "\"second\"", session_));
    EXPECT_EQ(ReadAll(RunFile()), kBom + kHeader + "\"first\"\r\n");
    EXPECT_EQ(ReadAll(dir_.filePath("Results 11-12-2026 15-00-00.csv")), kBom + kHeader + "\"second\"\r\n");
    EXPECT_EQ(session_.ExportedCount, 1);
}

TEST_F(AutoExportTest, AFileOfTheSameRunIsContinuedWithoutASecondHeader)
{
    WriteBytes(RunFile(), kBom + kHeader + "\"earlier\"\r\n");
    // A fresh writer that has never seen the file still continues it, without writing the header
    // again.
    ASSERT_TRUE(AutoExportWriter().AppendExportLine(folder_, "Results", "\"later\"", session_));
    EXPECT_EQ(ReadAll(RunFile()), kBom + kHeader + "\"earlier\"\r\n\"later\"\r\n");
}

TEST_F(AutoExportTest, AMissingFolderFailsNamingTheFolder)
{
    const std::string notAFolder = dir_.filePath("plain-file").toStdString();
    WriteBytes(QString::fromStdString(notAFolder), "x");
    // A missing folder, a plain file and an empty path each fail, leave the count at zero and name
    // the folder in the error; the missing folder must not be created.
    for (const std::string& folder : {dir_.filePath("missing").toStdString(), notAFolder, std::string()}) {
        SCOPED_TRACE(folder);
        QString error;
        EXPECT_FALSE(writer_.AppendExportLine(folder, "Results", "\"x\"", session_, &error));
        EXPECT_EQ(session_.ExportedCount, 0);
        EXPECT_TRUE(error.contains(QString::fromStdString(folder))) << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath("missing")));
}

TEST_F(AutoExportTest, AFailedAppendLeavesNoHalfLine)
{
    ASSERT_TRUE(writer_.AppendExportLine(folder_, "Results", "\"kept\"", session_));
    const std::string before = ReadAll(RunFile());
    QString error;
    {
        // Only 10 bytes may be added, and the line needs 102 plus CRLF, so the append fails; the
        // file must keep its exact earlier bytes and the count stays 1.
        FileSizeLimit limit(before.size() + 10);
        EXPECT_FALSE(
            writer_.AppendExportLine(folder_, "Results", "\"" + std::string(100, 'z') + "\"", session_, &error));
    }
    EXPECT_TRUE(error.contains(RunFile())) << error.toStdString();
    EXPECT_EQ(session_.ExportedCount, 1);
    EXPECT_EQ(ReadAll(RunFile()), before);
}

} // namespace
