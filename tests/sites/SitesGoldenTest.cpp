// Golden files per site: every page under tests/sites/data/<site key>/ goes
// through that site's adapter, and the result is compared with the expected
// file next to the page. The sites defined as data that come with Tessaly
// take part like the built-in ones (their expected files are compared as
// JSON, as tessaly-extract --check compares them). See
// tests/sites/data/README.md for the layout and for regenerating the
// expected files.
#include "core/intake/LeadRecord.h"
#include "core/sites/DefinitionCheck.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/MarkupHelpers.h"
#include "TestClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <ostream>
#include <string>
#include <vector>

using namespace tessaly;
using tessaly::testing::TestClock;

namespace {

const QString kDataDir = QStringLiteral(TESSALY_GOLDEN_DATA_DIR);
// A listing page's first line names the address the browser showed it at;
// the next-page rule cuts its base from it.
const std::string kAddressLineStart = "<!-- address: ";
const std::string kAddressLineEnd = " -->\n";

struct GoldenCase {
    std::string siteKey;
    bool listing = false; // a listing page (else a details page)
    QString input;        // the page file
    QString expected;     // the expected-output file next to it

    std::string Name() const
    {
        std::string name =
            siteKey + "_" + (listing ? "listing" : "details") + "_" + QFileInfo(input).completeBaseName().toStdString();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

// gtest names a failing case by this.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.input.toStdString();
}

// The shipped definitions, loaded once before the first case is found.
void LoadShippedDefinitions()
{
    static const bool loaded = [] {
        const std::vector<DefinitionProblem> problems = SiteRegistry::LoadDefinitions({TESSALY_SHIPPED_SITES_DIR});
        for (const DefinitionProblem& problem : problems)
            ADD_FAILURE() << problem.Message();
        return true;
    }();
    (void)loaded;
}

// Every page of the data folder: <key>/listing/*.html and <key>/details/*.html.
std::vector<GoldenCase> FindGoldenCases()
{
    LoadShippedDefinitions();
    std::vector<GoldenCase> cases;
    const QStringList sites = QDir(kDataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& site : sites) {
        for (const bool listing : {true, false}) {
            const QDir folder(kDataDir + QLatin1Char('/') + site +
                              (listing ? QLatin1String("/listing") : QLatin1String("/details")));
            for (const QString& file : folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
                GoldenCase c;
                c.siteKey = site.toStdString();
                c.listing = listing;
                c.input = folder.filePath(file);
                c.expected = folder.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".expected.json"));
                cases.push_back(std::move(c));
            }
        }
    }
    return cases;
}

bool Regenerating()
{
    return qEnvironmentVariable("TESSALY_REGENERATE_GOLDEN") == QLatin1String("1") ||
           QCoreApplication::arguments().contains(QStringLiteral("--regenerate"));
}

std::string ReadFile(const QString& path, bool* ok = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll().toStdString() : std::string();
}

// A JSON string literal (quotes included), escaped as QJsonDocument does.
std::string Json(const std::string& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string JsonBool(bool value)
{
    return value ? "true" : "false";
}

// What intake's date step would make of the Date Posted text, on the tests'
// fixed day: the date, "undated" (the step does not run), "no date" (an
// invalid date: the ad passes undated too) or the conversion error.
std::string PostDateOutcome(const SiteAdapter& site, const std::string& text)
{
    if (!site.HasPostDate(text))
        return "undated";
    try {
        const QDate date = site.ReadPostDate(text, TestClock().Today());
        return date.isValid() ? date.toString(Qt::ISODate).toStdString() : "no date";
    } catch (const ConversionError& e) {
        return std::string("error: ") + e.what();
    }
}

// The details parse as an ordered JSON object: the eight fields under their
// column captions, then the date reading.
std::string DetailsOutput(const SiteAdapter& site, const std::string& page)
{
    LeadRecord record;
    site.ParseDetailsPage(page, record);
    const auto fields = record.Fields();
    std::string out = "{\n";
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += "  " + Json(kLeadColumnCaptions[i]) + ": " + Json(fields[i]) + ",\n";
    out += "  \"Post date read on " + TestClock().Today().toString(Qt::ISODate).toStdString() +
           "\": " + Json(PostDateOutcome(site, record.DatePosted)) + "\n}\n";
    return out;
}

// The listing parse: completeness, the details links in walk order and the
// next-page decision for the page at its address.
std::string ListingOutput(const SiteAdapter& site, const std::string& address, const std::string& page)
{
    std::string out = "{\n  \"complete\": " + JsonBool(site.IsListingPageComplete(page)) + ",\n  \"links\": [";
    const std::vector<std::string> links = site.ListingLinks(page);
    for (std::size_t i = 0; i < links.size(); ++i)
        out += (i ? ",\n    " : "\n    ") + Json(links[i]);
    out += links.empty() ? "],\n" : "\n  ],\n";
    const NextPageChoice next = site.FindNextPage(page, address);
    out += "  \"nextPage\": {\n    \"lastPage\": " + JsonBool(next.lastPage) + ",\n    \"link\": " + Json(next.link) +
           ",\n    \"base\": " + Json(next.base) + "\n  }\n}\n";
    return out;
}

// Splits a listing input into its address line and the page proper.
bool SplitListingInput(const std::string& input, std::string& address, std::string& page)
{
    if (input.rfind(kAddressLineStart, 0) != 0)
        return false;
    const std::size_t end = input.find(kAddressLineEnd);
    if (end == std::string::npos)
        return false;
    address = input.substr(kAddressLineStart.size(), end - kAddressLineStart.size());
    page = input.substr(end + kAddressLineEnd.size());
    return true;
}

class SitesGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(SitesGoldenTest, ParseMatchesTheExpectedFile)
{
    const GoldenCase& c = GetParam();
    const SiteAdapter* site = SiteRegistry::ByKey(c.siteKey);
    ASSERT_NE(site, nullptr) << "tests/sites/data/" << c.siteKey << " is no site of the registry";

    bool read = false;
    const std::string input = ReadFile(c.input, &read);
    ASSERT_TRUE(read) << c.input.toStdString();
    std::string actual;
    const auto* defined = dynamic_cast<const DefinedSite*>(site);
    if (c.listing) {
        std::string address, page;
        ASSERT_TRUE(SplitListingInput(input, address, page)) << c.input.toStdString() << " does not begin with \""
                                                             << kAddressLineStart << "<url>" << kAddressLineEnd << "\"";
        actual = defined ? QJsonDocument(ListingResult(*defined, page, address)).toJson().toStdString()
                         : ListingOutput(*site, address, page);
    } else {
        actual = defined ? QJsonDocument(DetailsResult(*site, input, TestClock().Today())).toJson().toStdString()
                         : DetailsOutput(*site, input);
    }

    if (Regenerating()) {
        QFile out(c.expected);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.expected.toStdString();
        out.write(actual.data(), qint64(actual.size()));
        std::printf("wrote %s\n", qPrintable(QDir(kDataDir).relativeFilePath(c.expected)));
        return;
    }
    bool found = false;
    const std::string expected = ReadFile(c.expected, &found);
    ASSERT_TRUE(found) << "no expected file " << c.expected.toStdString()
                       << "\nrun build/bin/test_sites_golden --regenerate and review the new file; actual output:\n"
                       << actual;
    if (defined) {
        // Compared as JSON: key order and layout are the writer's.
        const QJsonDocument expectedJson = QJsonDocument::fromJson(QByteArray::fromStdString(expected));
        ASSERT_TRUE(expectedJson.isObject()) << c.expected.toStdString() << " is no JSON object";
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(actual)).object(), expectedJson.object())
            << "for " << c.input.toStdString() << "\nactual output:\n"
            << actual;
        return;
    }
    EXPECT_EQ(actual, expected) << "for " << c.input.toStdString() << "\nactual output:\n" << actual;
}

INSTANTIATE_TEST_SUITE_P(Data, SitesGoldenTest, ::testing::ValuesIn(FindGoldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& test) { return test.param.Name(); });

// Every site has golden files of both kinds, and every data folder is a
// site: a new site cannot come without them, a renamed one cannot leave a
// folder behind that nothing reads.
TEST(SitesGoldenCoverageTest, EverySiteHasListingAndDetailsPages)
{
    const std::vector<GoldenCase> cases = FindGoldenCases();
    for (const SiteAdapter* site : SiteRegistry::All()) {
        int listings = 0, details = 0;
        for (const GoldenCase& c : cases)
            if (c.siteKey == site->Key())
                ++(c.listing ? listings : details);
        EXPECT_GT(listings, 0) << site->Key();
        EXPECT_GT(details, 0) << site->Key();
    }
    for (const QString& folder : QDir(kDataDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(SiteRegistry::ByKey(folder.toStdString()), nullptr) << folder.toStdString();
}

// Every real details page carries one of its site's details markers, so a
// challenge sign in it (a captcha on the reply form) never makes it a
// refusal; checked on each golden page with a captcha widget put in.
TEST(SitesGoldenCoverageTest, NoDetailsPageIsTakenForAChallengePage)
{
    for (const GoldenCase& c : FindGoldenCases()) {
        if (c.listing)
            continue;
        const SiteAdapter* site = SiteRegistry::ByKey(c.siteKey);
        ASSERT_NE(site, nullptr) << c.siteKey;
        const std::string page = ReadFile(c.input);
        LeadRecord record;
        EXPECT_TRUE(site->ReadDetails(page + "<div class=\"g-recaptcha\"></div>", record)) << c.input.toStdString();
    }
}

// No page, cut short anywhere, makes a parser fail: the details parser at
// every length, the listing walk and the next-page search from every 7th
// byte on.
TEST(SitesGoldenCoverageTest, TruncatedPagesNeverFail)
{
    for (const GoldenCase& c : FindGoldenCases()) {
        const SiteAdapter* site = SiteRegistry::ByKey(c.siteKey);
        ASSERT_NE(site, nullptr) << c.siteKey;
        const std::string page = ReadFile(c.input);
        SCOPED_TRACE(c.input.toStdString());
        // A defined site parses the whole page as a browser does, which
        // takes more than the built-in sites' scans: two hundred cuts.
        const bool defined = dynamic_cast<const DefinedSite*>(site) != nullptr;
        const std::size_t every = defined ? std::max<std::size_t>(1, page.size() / 200) : 1;
        if (c.listing) {
            for (std::size_t cut = 0; cut <= page.size(); cut += defined ? every : 7) {
                ASSERT_NO_THROW(site->ListingLinks(page.substr(cut))) << cut;
                ASSERT_NO_THROW(site->FindNextPage(page.substr(cut), "http://h/a?b")) << cut;
            }
        } else {
            for (std::size_t cut = 0; cut <= page.size(); cut += every) {
                LeadRecord r;
                ASSERT_NO_THROW(site->ParseDetailsPage(page.substr(0, cut), r)) << cut;
                // Cutting at the very front leaves nothing to read.
                if (cut == 0) {
                    EXPECT_EQ(r.Fields(), LeadRecord{}.Fields());
                }
            }
        }
    }
}

} // namespace
