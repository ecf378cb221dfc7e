// The contacts step (FindContacts) on one ad of 10 KB of text per
// region, written as posters write: prose with prices, sizes, dates, years,
// postcodes, model and reference numbers, the posting id, and a handful of
// phone numbers and e-mail addresses, some of them disguised. Target: at
// most 1 ms per ad. Beside it, the first releases' extraction
// (ExtractEmails, ExtractPhones) over the same texts, the cost of a harvest
// without clean-up.
#include "core/contacts/Contacts.h"
#include "core/toolkit/ContactExtraction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace tessaly;

namespace {

constexpr std::size_t kAdSize = 10 * 1024;

struct RegionAd {
    const char* region;
    const char* detailsUrl;
    const char* headline;
    // Paragraphs of the body, repeated in turn until the ad is 10 KB.
    std::vector<const char*> paragraphs;
    const char* contactLine;
    std::vector<const char*> links;
};

const RegionAd kUs{
    "US",
    "http://sfbay.craigslist.org/sfc/fuo/4417383201.html",
    "Mid-century walnut dresser, 6 drawers - $450 (Noe Valley)",
    {
        "Selling my mid-century walnut dresser, bought in 2014 from a shop on Valencia St. Six drawers, all "
        "slide smoothly, dovetail joints, original brass pulls. Size 60\" x 18\" x 32\", weight about 120 lbs. "
        "Minor scratches on top (see photos IMG_4471.jpg and IMG_4472.jpg), otherwise great shape.\n",
        "Price is $450 firm, was $1,295 new. Cash or Venmo only. Pick up in Noe Valley, 94114, near 24th and "
        "Castro; I can help carry it down one flight of stairs. Available Saturday 10/12 after 10:30am or Sunday "
        "10/13 before 4pm.\n",
        "Also have a matching nightstand (model WN-2201, ref #88213) for $120 and a floor lamp for $35. Moving to "
        "Portland on 11/01/2019 so everything must go. Years of use: 2014, 2015, 2016 and 2017 in a smoke free, "
        "pet free home.\n",
        "Call or text 415-555-0142 (no calls after 9pm), or my partner at (415) 555 0188. Texts to "
        "four one five 555 01nine9 get the fastest answer. Email dresser.sale at gmail dot com.\n",
        "Posting id 4417383201. Please no lowballers, no scams, no shipping. If this ad is up, the dresser is "
        "still available. Reply to sale-x7k2m-4417383201@sale.craigslist.org or write to "
        "Ann.Lee [at] Example [dot] com.\n",
    },
    "Reply to: sale-x7k2m-4417383201@sale.craigslist.org",
    {"mailto:sale-x7k2m-4417383201@sale.craigslist.org", "tel:+14155550142"},
};

const RegionAd kIt{
    "IT",
    "http://milano.bakeca.it/dettaglio/arredamento/divano-4455199",
    "Divano angolare in tessuto, 3 posti + chaise longue - 350 euro",
    {
        "Vendo divano angolare in tessuto grigio, acquistato nel 2016, misure 280 x 160 cm, profondita' 95 cm. "
        "Sfoderabile e lavabile, cuscini in piuma. Pochi segni di usura, vedi foto DSC_0123.jpg.\n",
        "Prezzo 350 euro trattabili (pagato 1.290 EUR). Ritiro a Milano, zona Porta Romana, CAP 20135, "
        "via Ripamonti 12, terzo piano con ascensore. Disponibile da sabato 12/10 alle 10:30 oppure domenica "
        "13/10/2019.\n",
        "Regalo anche tavolino abbinato (cod. art. 4471, rif. 88213) e lampada da terra. Anni di utilizzo 2016, "
        "2017, 2018. Casa non fumatori, niente animali.\n",
        "Per informazioni chiamate il 347 555 0101 oppure lo 02 3456789 (ufficio, ore 9-18). Anche WhatsApp al "
        "tre4sette 555 01zero2. Email: divano.milano chiocciola libero punto it.\n",
        "Annuncio n. 4455199. No perditempo, no spedizioni. Scrivete a anna.verdi@example.it o a "
        "anna (at) example (dot) it per altre foto.\n",
    },
    "Tel. 347 555 0303 - contatta l'inserzionista",
    {"mailto:anna.verdi@example.it", "https://wa.me/393475550303"},
};

const RegionAd kDe{
    "DE",
    "https://www.bazaar.test/anzeige/sofa-drei-sitze-77123",
    "Sofa drei Sitze & Hocker, Cord, sehr guter Zustand - 280 EUR VB",
    {
        "Verkaufe unser Sofa mit drei Sitzen und passendem Hocker, Cordbezug in Anthrazit, gekauft 2017. Masse "
        "210 x 90 x 85 cm, Sitzhoehe 45 cm. Keine Flecken, keine Risse, siehe Bild IMG_0815.jpg.\n",
        "Preis 280 EUR VB (Neupreis 1.149,00 EUR). Abholung in 10115 Berlin-Mitte, Invalidenstrasse 43, "
        "2. OG ohne Aufzug. Termine am Samstag, 12.10.2019 ab 10:30 Uhr oder Sonntag, 13.10. bis 16 Uhr.\n",
        "Dazu gibt es einen Beistelltisch (Artikelnr. 4471-B, Modell KX-2201) fuer 40 EUR. Jahre der Nutzung: "
        "2017, 2018, 2019. Nichtraucherhaushalt ohne Haustiere.\n",
        "Bei Fragen gerne anrufen unter 030 1234567 (abends) oder mobil 0151 2345 6789. Auch per WhatsApp an "
        "+49 151 2345 6790. E-Mail: sofa.berlin (at) example (punkt) de.\n",
        "Anzeigennummer 77123. Kein Versand, keine Rueckgabe, Privatverkauf. Schreibt an sofa@example.de oder "
        "an Max.Muster [at] Example [dot] de.\n",
    },
    "Kontakt: 030 7654321",
    {"mailto:sofa@example.de", "tel:+49301234567"},
};

// The ad: headline, body and contact line. The body's paragraphs come in
// turn, and on each round after the first every digit is shifted by the
// round's number, so that no digit group repeats (a long ad carries many
// different numbers; repeated ones would be cheaper).
ContactSources Sources(const RegionAd& ad)
{
    ContactSources sources;
    const std::size_t bodySize = kAdSize - std::string(ad.headline).size() - std::string(ad.contactLine).size();
    std::string body;
    for (std::size_t i = 0; body.size() < bodySize; ++i) {
        std::string paragraph = ad.paragraphs[i % ad.paragraphs.size()];
        const int round = int(i / ad.paragraphs.size());
        for (char& c : paragraph)
            if (c >= '0' && c <= '9')
                c = char('0' + (c - '0' + round) % 10);
        body += paragraph;
    }
    body.resize(bodySize);
    sources.texts = {ad.headline, body, ad.contactLine};
    for (const char* link : ad.links)
        sources.links.emplace_back(link);
    return sources;
}

// The ad as one poster writes it: headline, each paragraph once, contact
// line (1 to 2 KB).
ContactSources SourcesAsPosted(const RegionAd& ad)
{
    ContactSources sources;
    std::string body;
    for (const char* paragraph : ad.paragraphs)
        body += paragraph;
    sources.texts = {ad.headline, body, ad.contactLine};
    for (const char* link : ad.links)
        sources.links.emplace_back(link);
    return sources;
}

std::size_t TextBytes(const ContactSources& sources)
{
    std::size_t bytes = 0;
    for (const std::string& text : sources.texts)
        bytes += text.size();
    return bytes;
}

// The contacts step on the sources of one ad of the region.
void FindContactsOf(benchmark::State& state, const RegionAd* ad, const ContactSources& sources)
{
    ContactRules rules;
    rules.ownDomains = {"craigslist.org", "bakeca.it", "bazaar.test"};
    Contacts contacts;
    for (auto _ : state) {
        contacts = FindContacts(sources, ad->region, ad->detailsUrl, rules);
        benchmark::DoNotOptimize(contacts);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(TextBytes(sources)));
    state.counters["phones"] = double(std::count(contacts.phones.begin(), contacts.phones.end(), '+'));
    state.counters["emails"] = double(std::count(contacts.emails.begin(), contacts.emails.end(), '@'));
}

// One 10 KB ad of the region.
void BM_FindContacts(benchmark::State& state, const RegionAd* ad)
{
    FindContactsOf(state, ad, Sources(*ad));
}
BENCHMARK_CAPTURE(BM_FindContacts, US, &kUs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindContacts, IT, &kIt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindContacts, DE, &kDe)->Unit(benchmark::kMicrosecond);

// One ad of the region as a poster writes it, each paragraph once.
void BM_FindContactsAsPosted(benchmark::State& state, const RegionAd* ad)
{
    FindContactsOf(state, ad, SourcesAsPosted(*ad));
}
BENCHMARK_CAPTURE(BM_FindContactsAsPosted, US, &kUs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindContactsAsPosted, IT, &kIt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindContactsAsPosted, DE, &kDe)->Unit(benchmark::kMicrosecond);

// The first releases' extraction over the same texts.
void BM_ExtractAsFound(benchmark::State& state, const RegionAd* ad)
{
    const ContactSources sources = Sources(*ad);
    std::string text;
    for (const std::string& part : sources.texts)
        text += part + '\n';
    for (auto _ : state) {
        std::string emails = ExtractEmails(text, "abuse@backpage.com");
        std::string phones = ExtractPhones(text);
        benchmark::DoNotOptimize(emails);
        benchmark::DoNotOptimize(phones);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK_CAPTURE(BM_ExtractAsFound, US, &kUs)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractAsFound, IT, &kIt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExtractAsFound, DE, &kDe)->Unit(benchmark::kMicrosecond);

} // namespace
