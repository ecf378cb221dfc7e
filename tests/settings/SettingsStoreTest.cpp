/*
 * Tests for loading, saving and locating the settings file, in which each key is one line holding
 * the value between an opening and a closing tag. The fixture gives every test its own temporary
 * settings.dat, and the tests fill it with Write, inspect it with Read and parse it with Load,
 * which starts from a fresh AppSettings. LoadSettings searches for the keys in a fixed order with
 * a cursor that only moves forward, so a key stored in front of one read before it is not found,
 * and many tests build their files in that order. Two local readers limited to the first ten or
 * eleven keys check that a file saved here still gives them the same fields, and that a file cut
 * back to their length reloads here with the newer fields at their defaults.
 */
#include "core/settings/SettingsStore.h"
#include "core/toolkit/DesktopHelpers.h"
#include "core/toolkit/MarkupHelpers.h"
#include "core/toolkit/TextCursor.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <map>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tessaly;

using tessaly::testing::FileSizeLimit;

namespace {

// The ten first keys in the order the loader searches for them; SaveSettings writes them in this
// order and then eDelayBetweenAds and cLeadCleanUp.
const char* const kKeys[] = {"rUseProxy", "rNoProxy",        "rAuthentification", "eHost",        "ePort", "eUserName",
                             "ePassword", "cExportManually", "cExportAutomatic",  "eExportFolder"};

// One stored line with a CRLF ending, as SaveSettings writes it; Line("ePort", "81") gives the
// port tags around 81 followed by \r\n.
std::string Line(const std::string& key, const std::string& value)
{
    return "<%%" + key + "%%>" + value + "<%%/" + key + "%%>\r\n";
}

// A file in the stored order; keys missing from `values` are left out.
std::string FileText(const std::map<std::string, std::string>& values)
{
    std::string text;
    // Walking kKeys rather than the map keeps the stored order; the map's own order is
    // alphabetical and would put cExportManually ahead of rUseProxy, where the loader would no
    // longer find rUseProxy.
    for (const char* key : kKeys) {
        auto it = values.find(key);
        if (it != values.end())
            text += Line(key, it->second);
    }
    return text;
}

// Each test gets a fresh QTemporaryDir, which is removed with its files when the fixture is
// destroyed, so no test sees another's file.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("settings.dat").toStdString();
    }
    // Opening WriteOnly truncates, so the bytes replace the whole file; an ASSERT here leaves only
    // this helper, not the calling test.
    void Write(const std::string& bytes)
    {
        QFile f(QString::fromStdString(path_));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    // A marker string on a failed open makes comparisons against expected contents fail visibly,
    // even where an empty file is expected.
    std::string Read() const
    {
        QFile f(QString::fromStdString(path_));
        if (!f.open(QIODevice::ReadOnly))
            return "<unreadable>";
        return f.readAll().toStdString();
    }
    AppSettings Load()
    {
        AppSettings s;
        LoadSettings(s, path_);
        return s;
    }

    QTemporaryDir dir_;
    std::string path_;
};

// The record is preset to non-default values to show that LoadSettings resets every field when the
// file is absent, and that loading never creates the file.
TEST_F(SettingsStoreTest, WithoutFileTheDefaultsApplyAndNoFileIsCreated)
{
    AppSettings s;
    s.UseProxy = true; // a record that held other values is reset
    s.Host = "old";
    LoadSettings(s, path_);
    EXPECT_FALSE(s.UseProxy);
    EXPECT_TRUE(s.NoProxy);
    EXPECT_FALSE(s.UseProxyAuthentication);
    EXPECT_EQ(s.Host, "");
    EXPECT_EQ(s.Port, "");
    EXPECT_EQ(s.UserName, "");
    EXPECT_EQ(s.Password, "");
    EXPECT_TRUE(s.ExportManually);
    EXPECT_FALSE(s.ExportAutomatic);
    EXPECT_EQ(s.ExportFolder, GetMyDocumentsFolder());
    EXPECT_EQ(ModeText(s), "Mode: Manual Export");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
}

// Only ExportManually decides the text: both combinations of the automatic flag are tried against
// the opposite manual flag.
TEST_F(SettingsStoreTest, ModeTextFollowsExportManually)
{
    AppSettings s;
    s.ExportManually = false;
    s.ExportAutomatic = false; // the automatic flag plays no part
    EXPECT_EQ(ModeText(s), "Mode: Automatic Export");
    s.ExportManually = true;
    s.ExportAutomatic = true;
    EXPECT_EQ(ModeText(s), "Mode: Manual Export");
}

// One stored value with the expected result for a flag whose fallback is false and for flags whose
// fallback is true; the second column serves both cExportManually and cLeadCleanUp.
struct FlagCase {
    std::string value;
    bool authentification; // fallback false
    bool exportManually;   // fallback true, as the lead clean-up's
};

// Any number parses, zero to false and anything else to true, including a fraction written with
// the locale's separator, so "0.01" gives true; True and False match in any letter case;
// everything else takes the field's fallback, so "junk" gives false and true.
TEST_F(SettingsStoreTest, FlagValuesConvertOrTakeTheFieldsFallback)
{
    const QString point = QLocale::system().decimalPoint();
    const std::string sep = point.toStdString();
    // The decimal separator comes from the system locale, so the cases are built from it, and the
    // other separator gives a value that must not parse as a number.
    const std::string otherSep = sep == "." ? "," : ".";
    const FlagCase cases[] = {
        {"-1", true, true},
        {"0", false, false},
        {"1", true, true},
        {"2", true, true},
        {"-7", true, true},
        {"00", false, false},
        {"1" + sep + "5", true, true},
        {"0" + sep + "0", false, false},
        {"0" + sep + "01", true, true},
        {"1E3", true, true},
        {"True", true, true},
        {"tRUE", true, true},
        {"TRUE", true, true},
        {"False", false, false},
        {"fALSE", false, false},
        {"", false, true},
        {"yes", false, true},
        {"junk", false, true},
        {"1" + otherSep + "5", false, true},
        {"-", false, true},
        {"1e", false, true},
        {"True1", false, true},
    };
    for (const FlagCase& c : cases) {
        // cLeadCleanUp goes after the two stored keys, and the loader still finds it there
        // although the other keys are missing from the file.
        Write(FileText({{"rAuthentification", c.value}, {"cExportManually", c.value}}) + Line("cLeadCleanUp", c.value));
        const AppSettings s = Load();
        EXPECT_EQ(s.UseProxyAuthentication, c.authentification) << "value '" << c.value << "'";
        EXPECT_EQ(s.ExportManually, c.exportManually) << "value '" << c.value << "'";
        EXPECT_EQ(s.CleanUpLeads, c.exportManually) << "value '" << c.value << "'";
    }
}

// When UseProxy parses false, NoProxy is set true whatever is stored; when it is true, NoProxy
// keeps its parsed value with fallback false, so "-1" with "junk" gives true and false.
TEST_F(SettingsStoreTest, NoProxyIsForcedTrueOnlyWithoutProxy)
{
    struct Case {
        std::string useProxy, noProxy;
        bool expectUse, expectNo;
    } cases[] = {
        {"0", "0", false, true},       {"-1", "-1", true, true},    {"-1", "0", true, false},
        {"junk", "junk", false, true}, {"-1", "junk", true, false},
    };
    for (const Case& c : cases) {
        Write(FileText({{"rUseProxy", c.useProxy}, {"rNoProxy", c.noProxy}}));
        const AppSettings s = Load();
        EXPECT_EQ(s.UseProxy, c.expectUse) << c.useProxy << "/" << c.noProxy;
        EXPECT_EQ(s.NoProxy, c.expectNo) << c.useProxy << "/" << c.noProxy;
    }
}

// Blankness is judged on the trimmed value, and the control byte in "\t \x01" counts as blank too;
// a value that is not blank is kept with its spaces.
TEST_F(SettingsStoreTest, BlankExportFolderBecomesTheDocumentsFolderOthersStayUntrimmed)
{
    struct Case {
        std::string stored, expected;
    } cases[] = {
        {"   ", GetMyDocumentsFolder()},  {"", GetMyDocumentsFolder()},     {"\t \x01", GetMyDocumentsFolder()},
        {" /data/leads", " /data/leads"}, {"/data/leads ", "/data/leads "},
    };
    for (const Case& c : cases) {
        Write(FileText({{"eExportFolder", c.stored}}));
        EXPECT_EQ(Load().ExportFolder, c.expected) << "'" << c.stored << "'";
    }
}

// Opening and closing tags match whatever their letter case, even when the two differ, as in the
// host line.
TEST_F(SettingsStoreTest, TagsMatchInAnyLetterCase)
{
    Write("<%%RUSEPROXY%%>-1<%%/RUSEPROXY%%>\r\n<%%EHOST%%>proxy.example<%%/ehost%%>\r\n"
          "<%%ePort%%>3128<%%/EPORT%%>\r\n");
    const AppSettings s = Load();
    EXPECT_TRUE(s.UseProxy);
    EXPECT_EQ(s.Host, "proxy.example");
    EXPECT_EQ(s.Port, "3128");
}

TEST_F(SettingsStoreTest, AKeyStoredBeforeOneReadEarlierIsLost)
{
    // The folder line first: the cursor has passed it by the time the folder
    // is read, so only the folder falls back.
    const std::string all = FileText({{"rUseProxy", "-1"},
                                      {"rNoProxy", "0"},
                                      {"rAuthentification", "-1"},
                                      {"eHost", "h"},
                                      {"ePort", "8080"},
                                      {"eUserName", "u"},
                                      {"ePassword", "p"},
                                      {"cExportManually", "0"},
                                      {"cExportAutomatic", "-1"}});
    Write(Line("eExportFolder", "/srv/out") + all);
    const AppSettings s = Load();
    EXPECT_EQ(s.ExportFolder, GetMyDocumentsFolder());
    EXPECT_TRUE(s.UseProxy);
    EXPECT_FALSE(s.NoProxy);
    EXPECT_TRUE(s.UseProxyAuthentication);
    EXPECT_EQ(s.Host, "h");
    EXPECT_EQ(s.Port, "8080");
    EXPECT_EQ(s.UserName, "u");
    EXPECT_EQ(s.Password, "p");
    EXPECT_FALSE(s.ExportManually);
    EXPECT_TRUE(s.ExportAutomatic);

    // Host after port: port is read, host is not.
    Write(Line("ePort", "81") + Line("eHost", "late"));
    const AppSettings t = Load();
    // eHost is searched first and found after the ePort line, which moves the cursor past it, so
    // the later search for ePort finds nothing and the port stays empty.
    EXPECT_EQ(t.Host, "late");
    EXPECT_EQ(t.Port, "");
}

// The host's unmatched opening tag gives an empty value without consuming the lines after it, so
// port and user name are still found.
TEST_F(SettingsStoreTest, MissingEndTagGivesAnEmptyValueAndReadingGoesOn)
{
    Write("<%%eHost%%>dangling\r\n" + Line("ePort", "9000") + Line("eUserName", "me"));
    const AppSettings s = Load();
    EXPECT_EQ(s.Host, "");
    EXPECT_EQ(s.Port, "9000");
    EXPECT_EQ(s.UserName, "me");
}

// Values are bounded by their tags, so LF-only line endings give the same fields as CRLF.
TEST_F(SettingsStoreTest, LinesWithoutCarriageReturnsLoadTheSame)
{
    Write("<%%rUseProxy%%>-1<%%/rUseProxy%%>\n<%%eHost%%>h<%%/eHost%%>\n");
    const AppSettings s = Load();
    EXPECT_TRUE(s.UseProxy);
    EXPECT_EQ(s.Host, "h");
}

// Flags are written as -1 or 0, the delay in decimal, and strings as given, one line per field in
// the fixed order with CRLF endings.
TEST_F(SettingsStoreTest, SaveWritesTheTwelveLinesByteForByte)
{
    AppSettings s;
    s.UseProxy = true;
    s.NoProxy = false;
    s.UseProxyAuthentication = true;
    s.Host = "proxy.local";
    s.Port = "3128";
    s.UserName = "ann";
    s.Password = "s3cr3t";
    s.ExportManually = false;
    s.ExportAutomatic = true;
    s.ExportFolder = "/home/ann/leads";
    s.DelayBetweenAdsMs = 2500;
    s.CleanUpLeads = false;
    QString error;
    ASSERT_TRUE(SaveSettings(s, path_, &error)) << error.toStdString();
    EXPECT_EQ(Read(), "<%%rUseProxy%%>-1<%%/rUseProxy%%>\r\n"
                      "<%%rNoProxy%%>0<%%/rNoProxy%%>\r\n"
                      "<%%rAuthentification%%>-1<%%/rAuthentification%%>\r\n"
                      "<%%eHost%%>proxy.local<%%/eHost%%>\r\n"
                      "<%%ePort%%>3128<%%/ePort%%>\r\n"
                      "<%%eUserName%%>ann<%%/eUserName%%>\r\n"
                      "<%%ePassword%%>s3cr3t<%%/ePassword%%>\r\n"
                      "<%%cExportManually%%>0<%%/cExportManually%%>\r\n"
                      "<%%cExportAutomatic%%>-1<%%/cExportAutomatic%%>\r\n"
                      "<%%eExportFolder%%>/home/ann/leads<%%/eExportFolder%%>\r\n"
                      "<%%eDelayBetweenAds%%>2500<%%/eDelayBetweenAds%%>\r\n"
                      "<%%cLeadCleanUp%%>0<%%/cLeadCleanUp%%>\r\n");
    // Only the last line changes when the clean-up flag is turned on.
    s.CleanUpLeads = true;
    ASSERT_TRUE(SaveSettings(s, path_, &error)) << error.toStdString();
    EXPECT_TRUE(Read().ends_with("<%%cLeadCleanUp%%>-1<%%/cLeadCleanUp%%>\r\n")) << Read();
}

// The strings carry leading and trailing blanks, a tab and a non-ASCII letter, all of which must
// survive untrimmed; no flag set has UseProxy false with NoProxy false, which the loader would
// turn into true.
TEST_F(SettingsStoreTest, SaveThenLoadGivesBackEveryField)
{
    const bool flagSets[][5] = {
        {false, true, false, true, false},
        {true, false, true, false, true},
        {true, true, true, true, true},
    };
    for (const auto& f : flagSets) {
        AppSettings s;
        s.UseProxy = f[0];
        s.NoProxy = f[1];
        s.UseProxyAuthentication = f[2];
        s.ExportManually = f[3];
        s.ExportAutomatic = f[4];
        s.Host = "  host with blanks ";
        s.Port = " 80";
        s.UserName = "user\t";
        s.Password = " p@ss wörd ";
        s.ExportFolder = " /tmp/out ";
        s.DelayBetweenAdsMs = f[0] ? 750 : 0;
        s.CleanUpLeads = f[1];
        ASSERT_TRUE(SaveSettings(s, path_));
        const AppSettings t = Load();
        EXPECT_EQ(t.UseProxy, s.UseProxy);
        EXPECT_EQ(t.NoProxy, s.NoProxy);
        EXPECT_EQ(t.UseProxyAuthentication, s.UseProxyAuthentication);
        EXPECT_EQ(t.Host, s.Host);
        EXPECT_EQ(t.Port, s.Port);
        EXPECT_EQ(t.UserName, s.UserName);
        EXPECT_EQ(t.Password, s.Password);
        EXPECT_EQ(t.ExportManually, s.ExportManually);
        EXPECT_EQ(t.ExportAutomatic, s.ExportAutomatic);
        EXPECT_EQ(t.ExportFolder, s.ExportFolder);
        EXPECT_EQ(t.DelayBetweenAdsMs, s.DelayBetweenAdsMs);
        EXPECT_EQ(t.CleanUpLeads, s.CleanUpLeads);
    }
}

// The stored password makes the mode matter; the old file is given group and other read rights
// first, so the check covers a file being replaced as well as a new one.
TEST_F(SettingsStoreTest, TheFileIsReadableByItsOwnerOnly)
{
    // Also when it replaces a file that others could read.
    Write("old");
    QFile::setPermissions(QString::fromStdString(path_), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
    AppSettings s;
    s.Password = "secret";
    ASSERT_TRUE(SaveSettings(s, path_));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A 4000-byte host cannot fit under the 1024-byte limit, so the save must fail; the inner block
// confines the limit object to that one call, before the file is read back.
TEST_F(SettingsStoreTest, AFailedSaveKeepsTheOldFileWhole)
{
    const std::string old = FileText({{"eHost", "kept"}});
    Write(old);
    AppSettings s;
    s.Host = std::string(4000, 'x');
    QString error;
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(SaveSettings(s, path_, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(), old);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"settings.dat"});
}

// A parent folder that does not exist makes the save fail and fills the error text.
TEST_F(SettingsStoreTest, SaveIntoAMissingFolderFailsWithAReason)
{
    QString error;
    EXPECT_FALSE(SaveSettings(AppSettings{}, dir_.filePath("no/such/folder/settings.dat").toStdString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- the eleventh line: the delay between ads -----------------------------------

// The reading routine of the releases that knew ten lines, kept verbatim as
// the reference of what an older program makes of a newer file.
AppSettings LoadWithTheTenLineReader(const std::string& path)
{
    // Mirrors LoadSettings for the first ten keys only, with the same fallbacks and search order,
    // and never looks past the folder line; the defaults are set before the open, so a missing
    // file keeps them.
    AppSettings s;
    s.ExportManually = true;
    s.ExportFolder = GetMyDocumentsFolder();
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        TextCursor text(std::string(bytes.constData(), std::size_t(bytes.size())));
        // Each call searches from where the previous match ended, which is what loses a key stored
        // ahead of one already read.
        auto next = [&text](const char* key) {
            return ExtractBetween(text, std::string("<%%") + key + "%%>", std::string("<%%/") + key + "%%>");
        };
        s.UseProxy = ParseSettingsFlag(next("rUseProxy"), false);
        s.NoProxy = ParseSettingsFlag(next("rNoProxy"), false);
        if (!s.UseProxy)
            s.NoProxy = true;
        s.UseProxyAuthentication = ParseSettingsFlag(next("rAuthentification"), false);
        s.Host = next("eHost");
        s.Port = next("ePort");
        s.UserName = next("eUserName");
        s.Password = next("ePassword");
        s.ExportManually = ParseSettingsFlag(next("cExportManually"), true);
        s.ExportAutomatic = ParseSettingsFlag(next("cExportAutomatic"), false);
        s.ExportFolder = next("eExportFolder");
        if (Trim(s.ExportFolder).empty())
            s.ExportFolder = GetMyDocumentsFolder();
    }
    return s;
}

// The delay and clean-up fields are left out, since a reader limited to ten keys never sets them.
void ExpectSameTenFields(const AppSettings& a, const AppSettings& b)
{
    EXPECT_EQ(a.UseProxy, b.UseProxy);
    EXPECT_EQ(a.NoProxy, b.NoProxy);
    EXPECT_EQ(a.UseProxyAuthentication, b.UseProxyAuthentication);
    EXPECT_EQ(a.Host, b.Host);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.UserName, b.UserName);
    EXPECT_EQ(a.Password, b.Password);
    EXPECT_EQ(a.ExportManually, b.ExportManually);
    EXPECT_EQ(a.ExportAutomatic, b.ExportAutomatic);
    EXPECT_EQ(a.ExportFolder, b.ExportFolder);
}

// Every field except CleanUpLeads differs from its default; the host's surrounding spaces show
// values are kept untrimmed, and these strings match the file written in the next test.
AppSettings Unusual()
{
    AppSettings s;
    s.UseProxy = true;
    s.NoProxy = false;
    s.UseProxyAuthentication = true;
    s.Host = " proxy.lan ";
    s.Port = "3128";
    s.UserName = "ann";
    s.Password = "p w";
    s.ExportManually = false;
    s.ExportAutomatic = true;
    s.ExportFolder = "/srv/leads";
    s.DelayBetweenAdsMs = 1500;
    return s;
}

// With no line for them, the delay falls to 0 and the clean-up to On.
TEST_F(SettingsStoreTest, ATenLineFileLoadsWithoutDelay)
{
    Write(FileText({{"rUseProxy", "-1"},
                    {"rNoProxy", "0"},
                    {"rAuthentification", "-1"},
                    {"eHost", " proxy.lan "},
                    {"ePort", "3128"},
                    {"eUserName", "ann"},
                    {"ePassword", "p w"},
                    {"cExportManually", "0"},
                    {"cExportAutomatic", "-1"},
                    {"eExportFolder", "/srv/leads"}}));
    const AppSettings loaded = Load();
    ExpectSameTenFields(loaded, Unusual());
    EXPECT_EQ(loaded.DelayBetweenAdsMs, 0);
    EXPECT_TRUE(loaded.CleanUpLeads);
}

TEST_F(SettingsStoreTest, TheTenLineReaderReadsAnElevenLineFileAsBefore)
{
    const AppSettings s = Unusual();
    ASSERT_TRUE(SaveSettings(s, path_));
    const std::string eleven = Read();
    // The saved file must contain the delay line, or the next checks would not show the ten-key
    // reader passing over it.
    ASSERT_NE(eleven.find("<%%eDelayBetweenAds%%>1500<%%/eDelayBetweenAds%%>\r\n"), std::string::npos);

    const AppSettings byOldReader = LoadWithTheTenLineReader(path_);
    ExpectSameTenFields(byOldReader, s);

    // The same file cut after its tenth line reads the same to it.
    Write(eleven.substr(0, eleven.find("<%%eDelayBetweenAds")));
    ExpectSameTenFields(LoadWithTheTenLineReader(path_), byOldReader);

    // And a file the old program saves after the new one (ten lines again)
    // brings the delay back to 0 here, with the rest intact.
    const AppSettings reloaded = Load();
    ExpectSameTenFields(reloaded, s);
    EXPECT_EQ(reloaded.DelayBetweenAdsMs, 0);
}

// Only plain digits, optionally with surrounding spaces, from 0 to 600000 are accepted; a sign,
// exponent, suffix, out-of-range or overflowing value gives 0, so "600001" and "99999999999" both
// give 0.
TEST_F(SettingsStoreTest, DelayValuesConvertOrGiveZero)
{
    const std::pair<std::string, int> cases[] = {
        {"2500", 2500}, {" 300 ", 300}, {"0", 0}, {"600000", 600000}, {"600001", 0}, {"-5", 0},
        {"+5", 0},      {"1e3", 0},     {"", 0},  {"abc", 0},         {"12ms", 0},   {"99999999999", 0},
    };
    for (const auto& [value, expected] : cases) {
        // The delay line goes after the folder line, where the loader searches for it next.
        Write(FileText({{"eExportFolder", "/srv"}}) + Line("eDelayBetweenAds", value));
        EXPECT_EQ(Load().DelayBetweenAdsMs, expected) << "value '" << value << "'";
        EXPECT_EQ(ParseDelayMs(value), expected) << "value '" << value << "'";
    }
    // The delay line is read after the folder, like every other key in
    // stored order: in front of the folder it is lost.
    Write(Line("eDelayBetweenAds", "400") + FileText({{"eExportFolder", "/srv"}}));
    EXPECT_EQ(Load().DelayBetweenAdsMs, 0);
}

// ---- the twelfth line: the lead clean-up ----------------------------------------

// The reading routine of the releases that knew eleven lines (the ten, then
// the delay), kept as it was (the documents folder asked for directly) as
// the reference of what they make of a newer file.
AppSettings LoadWithTheElevenLineReader(const std::string& path)
{
    // Like the ten-key reader, with the delay read after the folder; it never looks for
    // cLeadCleanUp.
    AppSettings s;
    s.ExportManually = true;
    s.ExportFolder = GetMyDocumentsFolder();
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        TextCursor text(std::string(bytes.constData(), std::size_t(bytes.size())));
        auto next = [&text](const char* key) {
            return ExtractBetween(text, std::string("<%%") + key + "%%>", std::string("<%%/") + key + "%%>");
        };
        s.UseProxy = ParseSettingsFlag(next("rUseProxy"), false);
        s.NoProxy = ParseSettingsFlag(next("rNoProxy"), false);
        if (!s.UseProxy)
            s.NoProxy = true;
        s.UseProxyAuthentication = ParseSettingsFlag(next("rAuthentification"), false);
        s.Host = next("eHost");
        s.Port = next("ePort");
        s.UserName = next("eUserName");
        s.Password = next("ePassword");
        s.ExportManually = ParseSettingsFlag(next("cExportManually"), true);
        s.ExportAutomatic = ParseSettingsFlag(next("cExportAutomatic"), false);
        s.ExportFolder = next("eExportFolder");
        if (Trim(s.ExportFolder).empty())
            s.ExportFolder = GetMyDocumentsFolder();
        s.DelayBetweenAdsMs = ParseDelayMs(next("eDelayBetweenAds"));
    }
    return s;
}

// Files ending after the folder or after the delay, with CRLF or LF endings, all load the clean-up
// as On and the delay as stored or 0.
TEST_F(SettingsStoreTest, OlderFilesLoadWithTheCleanUpOn)
{
    const std::string tenLines = FileText({{"rUseProxy", "-1"},
                                           {"rNoProxy", "0"},
                                           {"rAuthentification", "-1"},
                                           {"eHost", " proxy.lan "},
                                           {"ePort", "3128"},
                                           {"eUserName", "ann"},
                                           {"ePassword", "p w"},
                                           {"cExportManually", "0"},
                                           {"cExportAutomatic", "-1"},
                                           {"eExportFolder", "/srv/leads"}});
    const struct {
        const char* what;
        std::string file;
        int delay;
    } cases[] = {
        {"ten lines", tenLines, 0},
        {"eleven lines", tenLines + Line("eDelayBetweenAds", "1500"), 1500},
        {"eleven lines without carriage returns", ReplaceAll(tenLines + Line("eDelayBetweenAds", "1500"), "\r\n", "\n"),
         1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        const AppSettings loaded = Load();
        ExpectSameTenFields(loaded, Unusual());
        EXPECT_EQ(loaded.DelayBetweenAdsMs, c.delay);
        EXPECT_TRUE(loaded.CleanUpLeads);
    }
}

TEST_F(SettingsStoreTest, TheElevenLineReaderReadsATwelveLineFileAsBefore)
{
    AppSettings s = Unusual();
    s.CleanUpLeads = false;
    ASSERT_TRUE(SaveSettings(s, path_));
    const std::string twelve = Read();
    // The clean-up is saved off so that its line reads 0 and differs from the default.
    const std::size_t cleanUpLine = twelve.find("<%%cLeadCleanUp%%>0<%%/cLeadCleanUp%%>\r\n");
    ASSERT_NE(cleanUpLine, std::string::npos);
    // The clean-up line must be the very last, so readers that stop after the delay never reach
    // it.
    ASSERT_EQ(cleanUpLine + std::strlen("<%%cLeadCleanUp%%>0<%%/cLeadCleanUp%%>\r\n"), twelve.size());

    const AppSettings byOldReader = LoadWithTheElevenLineReader(path_);
    ExpectSameTenFields(byOldReader, s);
    EXPECT_EQ(byOldReader.DelayBetweenAdsMs, s.DelayBetweenAdsMs);
    ExpectSameTenFields(LoadWithTheTenLineReader(path_), s);

    // The same file cut before its twelfth line, as the old program saves
    // it again, reads the same to the old reader; here the clean-up is back
    // to On, the rest intact.
    Write(twelve.substr(0, cleanUpLine));
    const AppSettings cut = LoadWithTheElevenLineReader(path_);
    ExpectSameTenFields(cut, byOldReader);
    EXPECT_EQ(cut.DelayBetweenAdsMs, byOldReader.DelayBetweenAdsMs);
    const AppSettings reloaded = Load();
    ExpectSameTenFields(reloaded, s);
    EXPECT_EQ(reloaded.DelayBetweenAdsMs, s.DelayBetweenAdsMs);
    EXPECT_TRUE(reloaded.CleanUpLeads);

    // Like every key, the line is read in stored order: in front of the
    // delay it is lost, and the clean-up stays On.
    Write(Line("cLeadCleanUp", "0") + FileText({{"eExportFolder", "/srv"}}) + Line("eDelayBetweenAds", "5"));
    EXPECT_TRUE(Load().CleanUpLeads);
}

// TESSALY_SETTINGS_DIR decides the folder when set; once unset, the file goes beside the
// executable.
TEST(SettingsFilePathTest, EnvironmentOverridesTheExecutablesFolder)
{
    QTemporaryDir dir;
    qputenv("TESSALY_SETTINGS_DIR", dir.path().toUtf8());
    EXPECT_EQ(SettingsFilePath(), dir.filePath("settings.dat").toStdString());
    qunsetenv("TESSALY_SETTINGS_DIR");
    // The test's own folder is writable, so the file sits beside the executable.
    EXPECT_EQ(SettingsFilePath(), QDir(QCoreApplication::applicationDirPath()).filePath("settings.dat").toStdString());
}

} // namespace
