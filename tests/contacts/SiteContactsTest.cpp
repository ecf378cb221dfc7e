// Where each built-in site's contacts are looked for (a small page per site
// with contacts inside and outside the ad's own parts), and the parse
// without clean-up, which must read every golden page exactly as the
// first releases did.
#include "core/sites/DetailsSteps.h"
#include "core/sites/SiteRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

using namespace tessaly;

namespace {

const QString kWhereDir = QStringLiteral(TESSALY_CONTACTS_DATA_DIR "/where");
const QString kAsFoundDir = QStringLiteral(TESSALY_CONTACTS_DATA_DIR "/as-found");
const QString kGoldenDir = QStringLiteral(TESSALY_GOLDEN_DATA_DIR);

std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

const SiteAdapter& Site(const char* key)
{
    const SiteAdapter* site = SiteRegistry::ByKey(key);
    if (!site)
        throw std::invalid_argument(key);
    return *site;
}

struct WhereCase {
    const char* site;
    const char* detailsUrl;
    const char* headline;
    const char* emails;
    const char* phones;
};

void PrintTo(const WhereCase& c, std::ostream* os)
{
    *os << c.site;
}

class ContactsWhereTheSiteShowsThem : public ::testing::TestWithParam<WhereCase> {};

// Each page also carries contacts of the site itself and numbers that are
// no phone numbers (in scripts, headers, flag links, footers, the posting
// id line, a price, a date): none of them is taken.
TEST_P(ContactsWhereTheSiteShowsThem, AreTakenFromTheAdsOwnParts)
{
    const WhereCase& c = GetParam();
    const std::string page = ReadFile(kWhereDir + QLatin1Char('/') + QLatin1String(c.site) + QStringLiteral(".html"));
    ASSERT_FALSE(page.empty()) << c.site;
    LeadRecord record;
    record.DetailsUrl = c.detailsUrl;
    Site(c.site).ParseDetailsPage(page, record);
    EXPECT_EQ(record.Headline, c.headline);
    EXPECT_EQ(record.Emails, c.emails);
    EXPECT_EQ(record.Phones, c.phones);
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactsWhereTheSiteShowsThem,
    ::testing::Values(
        // Reply line above the date line, a disguised number, an
        // entity-encoded and a spelled-out address (the same one), a tel: link.
        WhereCase{"craigslist", "http://sfbay.craigslist.org/sfc/fuo/2095410009.html", "Oak table",
                  "sale-4kq2m-2095410009@craigslist.org,oak.owner@example.com", "+14155550142,+14155550188"},
        // Reply line, a number in the headline, starred and letter-I numbers.
        WhereCase{"backpage", "http://sf.backpage.com/FurnitureForSale/leather-recliner/3100009",
                  "Leather recliner - 415-555-0142", "recliner@example.org,r@example.net",
                  "+14155550142,+14155550177,+14155550188"},
        // The number behind the "show number" button first, Italian spelled
        // digits, an address in Italian words and again in the reply line.
        WhereCase{"kijiji", "http://www.kijiji.it/annunci/milano/divano-11223399", "Divano tre posti & pouf",
                  "divano@libero.it", "+393475550101,+393475550102"},
        // A nested title, a date, digits one by one, the "Tel." cell.
        WhereCase{"bakeca", "http://milano.bakeca.it/dettaglio/arredamento/divano-4455199",
                  "Divano angolare come nuovo", "anna.verdi@example.it", "+39023456789,+393475550303"}),
    [](const ::testing::TestParamInfo<WhereCase>& test) { return std::string(test.param.site); });

// The parse without clean-up against the expected results of the golden
// pages as the first releases read them (data/as-found/<site>/<page>.json).
TEST(ParseWithoutCleanUp, ReadsEveryGoldenPageAsTheFirstReleases)
{
    int compared = 0;
    for (const char* key : {"craigslist", "backpage", "kijiji", "bakeca"}) {
        const QDir expectedDir(kAsFoundDir + QLatin1Char('/') + QLatin1String(key));
        for (const QString& file : expectedDir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            SCOPED_TRACE(std::string(key) + "/" + file.toStdString());
            const QString base = file.chopped(5);
            const std::string page = ReadFile(kGoldenDir + QLatin1Char('/') + QLatin1String(key) +
                                              QStringLiteral("/details/") + base + QStringLiteral(".html"));
            ASSERT_FALSE(page.empty());
            const QJsonObject expected =
                QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(expectedDir.filePath(file)))).object();
            LeadRecord record;
            ParseDetailsPage(Site(key), page, record, LeadCleanUp::Off);
            const auto fields = record.Fields();
            for (std::size_t i = 0; i < fields.size(); ++i)
                EXPECT_EQ(fields[i], expected.value(QLatin1String(kLeadColumnCaptions[i])).toString().toStdString())
                    << kLeadColumnCaptions[i];
            ++compared;
        }
    }
    // Every golden details page of the four sites has its expected file.
    EXPECT_EQ(compared, 18);
}

// A fetched page read with either clean-up also gives the contacts as the
// first releases found them: with clean-up from a second parse, without
// from the record itself.
TEST(ParseWithoutCleanUp, ReadDetailsGivesTheContactsAsFoundEitherWay)
{
    int compared = 0;
    for (const char* key : {"craigslist", "backpage", "kijiji", "bakeca"}) {
        const QDir expectedDir(kAsFoundDir + QLatin1Char('/') + QLatin1String(key));
        for (const QString& file : expectedDir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            SCOPED_TRACE(std::string(key) + "/" + file.toStdString());
            const std::string page = ReadFile(kGoldenDir + QLatin1Char('/') + QLatin1String(key) +
                                              QStringLiteral("/details/") + file.chopped(5) + QStringLiteral(".html"));
            const QJsonObject expected =
                QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(expectedDir.filePath(file)))).object();
            const std::string emails = expected.value(QLatin1String("Emails")).toString().toStdString();
            const std::string phones = expected.value(QLatin1String("Phones")).toString().toStdString();
            for (const LeadCleanUp cleanUp : {LeadCleanUp::On, LeadCleanUp::Off}) {
                LeadRecord record;
                Contacts asFound{"stale", "stale"};
                // Not a challenge page: read.
                ASSERT_TRUE(Site(key).ReadDetails(page, record, cleanUp, &asFound));
                EXPECT_EQ(asFound.emails, emails);
                EXPECT_EQ(asFound.phones, phones);
                LeadRecord parsed;
                ParseDetailsPage(Site(key), page, parsed, cleanUp);
                EXPECT_EQ(record.Fields(), parsed.Fields());
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 18);
}

} // namespace
