/*
 * Walks the user through teaching a site definition in five steps: the listing's ads, its
 * next-page link, the ad's fields, the way dates are read, and a name. A PagePointer supplies
 * clicks and marks in the browser, and a TeachPanel shows the instructions and buttons. Each click
 * becomes a Snapshot, a parse of the clicked page whose elements are found by the numbers the
 * pointer gave them, and the current step decides whether it replaces the listing or the details
 * snapshot. Sets of element numbers (must_, mustNot_, wanted_) feed a SelectorBuilder, and
 * candidate selectors are judged through a SiteDefinition built from everything chosen so far,
 * read on the fetched ads as the harvest would read them. Start() begins a session, save() writes,
 * checks and registers the definition, and finish() ends the session.
 */
#include "gui/teach/SiteTeacher.h"

#include "core/host/WindowHost.h"
#include "core/html/HtmlDocument.h"
#include "core/html/SelectorBuilder.h"
#include "core/sites/DefinedSite.h"
#include "core/sites/DefinitionCheck.h"
#include "core/sites/SiteDefinitionWriter.h"
#include "core/sites/SiteRegistry.h"
#include "core/toolkit/Clock.h"
#include "core/web/WebFetcher.h"
#include "gui/teach/PagePointer.h"
#include "gui/teach/TeachPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>

#include <unordered_map>

namespace tessaly {

namespace {

// The fields in the order they are taught, with what the panel asks.
struct FieldStep {
    DefinedField field;
    const char* instruction;
};
// field_ indexes this table and keepField walks through it in this order, so the headline, which
// has no Skip button, comes first.
const FieldStep kFieldSteps[] = {
    {DefinedField::Headline, "Click the ad's headline."},
    {DefinedField::Description,
     "Click the ad's text. When only a part of it is outlined in blue, press \"Larger area\"."},
    {DefinedField::DatePosted, "Click the date the ad was posted, or press Skip when the page shows none."},
    {DefinedField::Location, "Click the place the ad is in, or press Skip."},
    {DefinedField::Category,
     "Click the ad's category, or press Skip. In a path of categories (Home > Furniture > Sofas), click one of "
     "them and tick \"Every match\"; click a marked one that is not a category (Home) to leave it out."},
};
// Five fields; field_ reaching this count ends step 3.
constexpr std::size_t kFieldCount = std::size(kFieldSteps);
// The steps named in titles: ads, next page, fields, dates, save.
constexpr int kStepCount = 5;
// The ads of the listing the fields are tried on.
constexpr std::size_t kAdsTried = 3;

QString StepTitle(int number, const QString& what)
{
    // For example StepTitle(3, "the ad's fields") gives "Step 3 of 5: the ad's fields".
    return QStringLiteral("Step %1 of %2: %3").arg(number).arg(kStepCount).arg(what);
}

QString FieldName(DefinedField field)
{
    // kDefinedFieldNames is indexed by the enum's value, so its order has to follow DefinedField.
    return QString::fromUtf8(kDefinedFieldNames[std::size_t(field)]);
}

std::string& RecordField(LeadRecord& record, DefinedField field)
{
    // Maps a field to the LeadRecord member the details parser fills; DatePosted leaves the switch
    // for the final return, which also takes any value outside the enumerators.
    switch (field) {
    case DefinedField::Category: return record.Category;
    case DefinedField::Location: return record.Location;
    case DefinedField::Headline: return record.Headline;
    case DefinedField::Description: return record.Description;
    case DefinedField::DatePosted: break;
    }
    return record.DatePosted;
}

// Whether two addresses are of one site: the same host, or hosts under the
// same registered name (city.example.org and www.example.org).
QString SiteOfHost(const QString& host)
{
    // An IP address has no registered name to strip, so it is compared whole.
    if (!QHostAddress(host).isNull())
        return host;
    // Lower-cased and split on dots; empty labels from a trailing or doubled dot are dropped.
    const QStringList labels = host.toLower().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // One or two labels are a site name already: "example.org" stays as it is.
    if (labels.size() <= 2)
        return labels.join(QLatin1Char('.'));
    // "example.co.uk", "example.com.au": a country's second level.
    const bool countrySecondLevel = labels.last().size() == 2 && labels[labels.size() - 2].size() <= 3;
    const int keep = countrySecondLevel ? 3 : 2;
    return labels.mid(labels.size() - keep).join(QLatin1Char('.'));
}

bool SameSite(const QUrl& a, const QUrl& b)
{
    // Hosts without a dot compare as themselves; an empty host, as a file: address has, equals
    // only another empty host.
    return SiteOfHost(a.host()) == SiteOfHost(b.host());
}

// A markup snapshot without the element numbers put in by the pointer.
std::string WithoutNumbers(const std::string& html)
{
    // Matches the attribute as outerHTML writes it, with its leading space and a decimal value, so
    // ` data-tessaly-n="42"` goes whole; compiled once, on first use.
    static const QRegularExpression numbers(QStringLiteral(" data-tessaly-n=\"\\d+\""));
    return QString::fromStdString(html).remove(numbers).toStdString();
}

} // namespace

// A page as clicked: its markup parsed by the engine the harvest reads
// with, and its elements by number.
struct SiteTeacher::Snapshot {
    std::string address;
    std::string html;
    std::unique_ptr<HtmlDocument> doc;
    // Keyed by the pointer's number; elements without the attribute are not indexed.
    std::unordered_map<int, HtmlElement> byNumber;

    explicit Snapshot(const PointedClick& click)
        : address(click.address.toStdString()),
          html(click.html.toStdString()),
          doc(std::make_unique<HtmlDocument>(html))
    {
        for (const HtmlElement& e : doc->AllElements())
            if (std::optional<std::string> n = e.Attribute(PagePointer::kNumberAttribute))
                byNumber.emplace(std::atoi(n->c_str()), e);
    }
    HtmlElement At(int number) const
    {
        const auto found = byNumber.find(number);
        // An unknown number gives a null element, which callers test with IsNull.
        return found == byNumber.end() ? HtmlElement() : found->second;
    }
    static int NumberOf(const HtmlElement& e)
    {
        const std::optional<std::string> n = e.Attribute(PagePointer::kNumberAttribute);
        // -1 for an element the pointer did not number, the same value PointedClick uses for no
        // element.
        return n ? std::atoi(n->c_str()) : -1;
    }
    std::vector<HtmlElement> All(const std::set<int>& numbers) const
    {
        std::vector<HtmlElement> elements;
        // Iterates the set, so elements come in ascending number order; numbers with no element
        // are skipped.
        for (int n : numbers)
            if (HtmlElement e = At(n); !e.IsNull())
                elements.push_back(e);
        return elements;
    }
};

// An ad of the listing as the fetcher got it.
struct SiteTeacher::AdPage {
    std::string address;
    std::string html;
    QString failure; // empty when fetched
    // Null when the fetch failed; code tests doc, not failure, to know whether an ad can be read.
    std::shared_ptr<HtmlDocument> doc;
};

SiteTeacher::SiteTeacher(QWebEngineView& browser, IWebFetcher& fetcher, IMessageBox& messages, const Clock& clock,
                         QWidget* window)
    : QObject(window), browser_(browser), fetcher_(fetcher), messages_(messages), clock_(clock)
{
    // The panel is a child of the window rather than of this object; the pointer is owned here.
    panel_ = new TeachPanel(window);
    pointer_ = new PagePointer(browser_, this);
    connect(pointer_, &PagePointer::clicked, this, &SiteTeacher::onClick);
    connect(pointer_, &PagePointer::pageCounted, this, &SiteTeacher::onPageCounted);
    connect(panel_, &TeachPanel::cancelClicked, this, &SiteTeacher::Cancel);
    connect(panel_, &TeachPanel::nextClicked, this, &SiteTeacher::onNext);
    connect(panel_, &TeachPanel::skipClicked, this, &SiteTeacher::onSkip);
    connect(panel_, &TeachPanel::largerClicked, this, &SiteTeacher::onLarger);
    connect(panel_, &TeachPanel::startOverClicked, this, &SiteTeacher::onStartOver);
    connect(panel_, &TeachPanel::noNextPageClicked, this, [this] {
        // No next page means a listing of one page: nextCss_ stays empty, the definition gets no
        // next selector, and step 3 begins at once.
        nextCss_.clear();
        nextChosen_ = true;
        startFields();
    });
    connect(panel_, &TeachPanel::saveClicked, this, &SiteTeacher::save);
    // Changing what is taken (the text or an attribute) rebuilds the candidate for the same
    // element.
    connect(panel_, &TeachPanel::takeChanged, this, [this] { updateField(); });
    connect(panel_, &TeachPanel::everyMatchChanged, this, [this] {
        // Switching between one element and every match restarts the sets from the first element
        // clicked, so the other mode's exclusions do not carry over.
        must_.clear();
        mustNot_.clear();
        if (element_ >= 0)
            must_.insert(element_);
        updateField();
    });
    connect(panel_, &TeachPanel::dateReadingChanged, this, [this](int index) {
        // The index into readings_ picked in the panel; Definition takes the date settings from
        // it.
        reading_ = index;
        showDateValues();
    });
}

SiteTeacher::~SiteTeacher() = default;

void SiteTeacher::Start()
{
    // Every choice of an earlier session is reset here; element_ and candidate_ are reset when
    // step 3 begins.
    running_ = true;
    listing_.reset();
    details_.reset();
    must_.clear();
    mustNot_.clear();
    wanted_.clear();
    adsCss_.clear();
    adMatches_.clear();
    nextCss_.clear();
    nextChosen_ = false;
    ads_.clear();
    rules_ = {};
    readings_.clear();
    reading_ = -1;
    dateTexts_.clear();
    field_ = 0;
    showAdsStep();
    pointer_->Arm();
    // The count comes back asynchronously through onPageCounted, which warns only about a page
    // without links.
    pointer_->CountPage();
    if (QWidget* window = panel_->parentWidget()) {
        // Beside the browser, over the right edge of the window.
        const QRect frame = window->frameGeometry();
        // 24 pixels in from the right edge of the frame and 140 below its top.
        panel_->move(frame.right() - panel_->width() - 24, frame.top() + 140);
    }
    panel_->show();
    panel_->raise();
}

void SiteTeacher::Cancel()
{
    finish(QString());
}

void SiteTeacher::finish(const QString& key)
{
    // A second finish does nothing, so a Cancel after save has finished sends no second signal.
    if (!running_)
        return;
    running_ = false;
    pointer_->Disarm();
    panel_->hide();
    // An empty key means cancelled; the listing's address goes out even then, once a listing has
    // been clicked.
    emit finished(key, listing_ ? QString::fromStdString(listing_->address) : QString());
}

void SiteTeacher::onPageCounted(int links, int frames)
{
    // Only on the ads step before any selector exists; a page with at least one link gets no
    // message.
    if (step_ != Step::Ads || links > 0 || !adsCss_.empty())
        return;
    panel_->setResult(frames > 0 ? QStringLiteral("This page has no links of its own: what it shows is in frames, "
                                                  "which Tessaly cannot read. Browse to the site's listing page "
                                                  "itself (open the frame's address), then press Teach Site again.")
                                 : QStringLiteral("This page has no links to click. Cancel, browse to a page that "
                                                  "lists the site's ads, then press Teach Site again."),
                      true);
}

void SiteTeacher::onClick(const PointedClick& click)
{
    // Clicks that arrive while no session runs are ignored.
    if (!running_)
        return;
    if (click.inFrame()) {
        panel_->setResult(QStringLiteral("That is inside a frame, a page of its own within this one: Tessaly reads "
                                         "only the page itself. Click something outside the frame."),
                          true);
        return;
    }
    // Parsed before the step is looked at, so every click costs a parse of the whole page.
    auto snap = std::make_unique<Snapshot>(click);
    const HtmlElement clicked = snap->At(click.element);
    // Null when no element of this parse carries the clicked number.
    if (clicked.IsNull()) {
        panel_->setResult(QStringLiteral("That element could not be found in the page. Click it again."), true);
        return;
    }
    switch (step_) {
    case Step::Ads:
        // The ads and next-page steps both replace the listing snapshot, so step 3 takes its ad
        // links, and save its listing.html, from the listing clicked last.
        listing_ = std::move(snap);
        clickAd(*listing_, clicked);
        break;
    case Step::NextPage:
        listing_ = std::move(snap);
        clickNextPage(*listing_, clicked);
        break;
    case Step::Fields:
        // A field click replaces only the details snapshot; the listing stays.
        details_ = std::move(snap);
        clickField(*details_, clicked);
        break;
    case Step::Dates:
    case Step::Save: break;
    }
}

namespace {

// The element a click on `clicked` means as a link: itself or the nearest
// element around it with an href, or else with an address that scripts
// open (data-href and the like).
HtmlElement LinkAround(HtmlElement clicked)
{
    // The href pass covers the whole chain first, so an <a href> anywhere above wins over a nearer
    // data-href: a span carrying data-href inside <a href="/ad/1"> gives the <a>.
    for (HtmlElement e = clicked; !e.IsNull(); e = e.Parent())
        if (e.Attribute("href"))
            return e;
    for (HtmlElement e = clicked; !e.IsNull(); e = e.Parent())
        for (const char* name : kScriptLinkAttributes)
            if (e.Attribute(name))
                return e;
    // Null when neither pass finds anything; callers report that it is not a link.
    return {};
}

} // namespace

// ---- step 1: the ads ------------------------------------------------------------

void SiteTeacher::showAdsStep()
{
    step_ = Step::Ads;
    panel_->setStep(StepTitle(1, QStringLiteral("the ads")),
                    QStringLiteral("Click the headline of one ad on this listing page. Tessaly marks every ad like "
                                   "it in green. Click an ad that is not marked to add it; click a marked link "
                                   "that is not an ad (a sponsored one) to leave it out."));
    // Shows what was chosen before; after Start it is empty, and Next stays disabled until a
    // selector exists.
    panel_->setSelector(QString::fromStdString(adsCss_));
    panel_->setValues({});
    panel_->setTakeChoices({}, 0);
    panel_->showEveryMatch(false);
    panel_->setDateReadings({}, 0);
    panel_->showNameFields(false);
    panel_->showButtons({TeachPanel::StartOver, TeachPanel::Next, TeachPanel::Cancel});
    panel_->enableButton(TeachPanel::Next, !adsCss_.empty());
}

void SiteTeacher::clickAd(Snapshot& snap, const HtmlElement& clicked)
{
    const HtmlElement link = LinkAround(clicked);
    if (link.IsNull()) {
        panel_->setResult(QStringLiteral("That is not a link. Click the headline of an ad."), true);
        return;
    }
    // Resolved as the harvest resolves ad links, AdLinkOf reading the link's address and PageBase
    // giving the base; an empty result means there is no page to go to.
    const std::string target = ResolveLink(PageBase(*snap.doc, snap.address), AdLinkOf(link));
    if (target.empty()) {
        panel_->setResult(QStringLiteral("That link leads to no page (it runs a script or stays on this page). "
                                         "Click the headline of an ad."),
                          true);
        return;
    }
    const QUrl targetUrl(QString::fromStdString(target));
    if (!SameSite(targetUrl, QUrl(QString::fromStdString(snap.address)))) {
        panel_->setResult(QStringLiteral("That link leads to another site (%1). Tessaly harvests the ads of the "
                                         "site this listing is on: click one of its own ads.")
                              .arg(targetUrl.host()),
                          true);
        return;
    }
    const int number = Snapshot::NumberOf(link);
    const SelectorBuilder builder(*snap.doc);
    const bool marked = std::find(adMatches_.begin(), adMatches_.end(), number) != adMatches_.end();
    // A green link counts as an exclusion only when it is not one of the ads clicked in; clicking
    // one of those again confirms it instead.
    if (marked && !must_.count(number)) {
        // A marked link that is no ad: left out, with those exactly like it.
        mustNot_.insert(number);
        std::set<int> left;
        // wanted_ is rebuilt from what Without leaves of it; the must_ elements are passed so that
        // they are kept.
        for (const HtmlElement& e : builder.Without(snap.All(wanted_), link, snap.All(must_)))
            left.insert(Snapshot::NumberOf(e));
        wanted_ = left;
    } else {
        // An unmarked link becomes required, undoing any earlier exclusion of it, and its
        // look-alikes join the wanted set.
        must_.insert(number);
        mustNot_.erase(number);
        for (const HtmlElement& e : builder.LookAlikes(link))
            wanted_.insert(Snapshot::NumberOf(e));
    }
    updateAds();
}

void SiteTeacher::updateAds()
{
    const Snapshot& snap = *listing_;
    const SelectorBuilder builder(*snap.doc);
    std::vector<HtmlElement> wanted = snap.All(wanted_);
    // The selector has to take every must_ element and no mustNot_ element; wanted_ is what it
    // should also try to take.
    const BuiltSelector built = builder.ForMany(snap.All(must_), snap.All(mustNot_), wanted);
    // Cleared first, so that when no selector exists no earlier match is taken for an ad by later
    // clicks or by the next-page step.
    adMatches_.clear();
    if (built.css.empty()) {
        adsCss_.clear();
        pointer_->MarkElements({}, PagePointer::Mark::Match);
        panel_->setSelector({});
        panel_->setResult(QStringLiteral("No selector takes the ads clicked without the links left out. Press "
                                         "\"Start over\" and click one ad."),
                          true);
        panel_->enableButton(TeachPanel::Next, false);
        return;
    }
    adsCss_ = built.css;
    QVector<int> numbers;
    for (const HtmlElement& e : built.matches) {
        adMatches_.push_back(Snapshot::NumberOf(e));
        numbers.push_back(adMatches_.back());
    }
    pointer_->MarkElements(numbers, PagePointer::Mark::Match);
    const DefinedSite site(Definition());
    // Counted through a DefinedSite built from the definition so far, so this is the number of ad
    // links the harvest would read here, not the number of green marks.
    const std::size_t ads = site.AdLinks(*snap.doc, snap.address).size();
    panel_->setSelector(QString::fromStdString(adsCss_));
    panel_->setResult(ads == 1 ? QStringLiteral("1 ad on this page.")
                               : QStringLiteral("%1 ads on this page.").arg(ads));
    // Next is allowed only when at least one ad link is read.
    panel_->enableButton(TeachPanel::Next, ads > 0);
}

void SiteTeacher::onStartOver()
{
    // On step 1 the whole ads choice is cleared; on step 3 only the current field; other steps
    // ignore the button.
    if (step_ == Step::Ads) {
        must_.clear();
        mustNot_.clear();
        wanted_.clear();
        adsCss_.clear();
        adMatches_.clear();
        pointer_->ClearMarks();
        showAdsStep();
    } else if (step_ == Step::Fields) {
        forgetFieldChoice();
        showField();
    }
}

// ---- step 2: the next page ------------------------------------------------------

void SiteTeacher::showNextPageStep()
{
    step_ = Step::NextPage;
    panel_->setStep(StepTitle(2, QStringLiteral("the next page")),
                    QStringLiteral("Click the link to the next page of the listing (\"Next\", \"2\", \"\u203A\"). "
                                   "When the listing has only this page, press \"There is no next page\"."));
    panel_->setSelector(QString::fromStdString(nextCss_));
    panel_->showButtons({TeachPanel::NoNextPage, TeachPanel::Next, TeachPanel::Cancel});
    // Next needs both a choice and a selector; "There is no next page" goes on by itself.
    panel_->enableButton(TeachPanel::Next, nextChosen_ && !nextCss_.empty());
}

void SiteTeacher::clickNextPage(Snapshot& snap, const HtmlElement& clicked)
{
    const HtmlElement link = LinkAround(clicked);
    // LinkAround may give an element with only a script address; the next-page link needs a real
    // href.
    if (link.IsNull() || !link.Attribute("href")) {
        panel_->setResult(QStringLiteral("That is not a link. Click the link to the next page."), true);
        return;
    }
    const QUrl base = PageBase(*snap.doc, snap.address);
    const std::string target = ResolveLink(base, AdLinkOf(link));
    const int number = Snapshot::NumberOf(link);
    if (target.empty()) {
        panel_->setResult(QStringLiteral("That link leads to no page. Click the link to the next page."), true);
        return;
    }
    // The numbers stay on the page while it is shown, so the ads step's matches name the same
    // elements in this new snapshot.
    if (std::find(adMatches_.begin(), adMatches_.end(), number) != adMatches_.end()) {
        panel_->setResult(QStringLiteral("That is one of the ads. Click the link to the next page of the listing."),
                          true);
        return;
    }
    // The page's address resolved against itself gives its normalized form; a link to the page
    // itself, such as its own page number, is refused.
    if (target == ResolveLink(QUrl(QString::fromStdString(snap.address)), snap.address)) {
        panel_->setResult(QStringLiteral("That link leads back to this page. Click the link to the next page."), true);
        return;
    }
    const SelectorBuilder builder(*snap.doc);
    // Candidates are tried in the builder's order, and the first whose first match leads to the
    // same address is kept.
    for (const BuiltSelector& candidate : builder.ForOne(link)) {
        // The harvest follows the first match: it must lead where the click does.
        if (ResolveLink(base, AdLinkOf(candidate.matches.front())) != target)
            continue;
        nextCss_ = candidate.css;
        nextChosen_ = true;
        // Only the clicked link is marked in blue, not every match of the selector.
        pointer_->MarkElements({number}, PagePointer::Mark::Chosen);
        panel_->setSelector(QString::fromStdString(nextCss_));
        panel_->setResult(QStringLiteral("The next page: %1").arg(QString::fromStdString(target)));
        panel_->enableButton(TeachPanel::Next, true);
        return;
    }
    panel_->setResult(QStringLiteral("No selector finds that link on its own. Click it again or another link to "
                                     "the next page."),
                      true);
}

// ---- step 3: the fields ----------------------------------------------------------

void SiteTeacher::startFields()
{
    const DefinedSite site(Definition());
    // Ad links read with the definition so far, as the harvest would read them; only the first
    // three are fetched.
    std::vector<std::string> links = site.AdLinks(*listing_->doc, listing_->address);
    if (links.size() > kAdsTried)
        links.resize(kAdsTried);
    pointer_->ClearMarks();
    step_ = Step::Fields;
    field_ = 0;
    element_ = -1;
    candidate_.reset();
    panel_->setStep(StepTitle(3, QStringLiteral("the ad's fields")),
                    QStringLiteral("Fetching %1 ads of the listing\u2026").arg(links.size()));
    panel_->showButtons({TeachPanel::Cancel});
    ads_.clear();
    for (const std::string& link : links) {
        AdPage ad;
        ad.address = link;
        // The ads are fetched one after another before the step is shown; meanwhile the panel says
        // how many are on their way.
        if (fetcher_.GetWebResource(link, ad.html)) {
            ad.doc = std::make_shared<HtmlDocument>(ad.html);
        } else {
            // A status of 0 or less means no HTTP answer came at all.
            const int status = fetcher_.LastResponse().httpStatus;
            ad.failure = status > 0 ? QStringLiteral("HTTP %1").arg(status)
                                    : QStringLiteral("no answer (no connection, too slow, or too large)");
        }
        ads_.push_back(std::move(ad));
        // When the session ended meanwhile (running_ false), nothing more is shown or loaded.
        if (!running_)
            return;
    }
    // The first ad that could be fetched (one that could not would show
    // an error page).
    shown_ = 0;
    // With no ad fetched, shown_ stays 0.
    for (std::size_t i = 0; i < ads_.size(); ++i)
        if (ads_[i].doc) {
            shown_ = i;
            break;
        }
    if (!ads_.empty())
        browser_.load(QUrl(QString::fromStdString(ads_[shown_].address)));
    showField();
}

void SiteTeacher::showField()
{
    const FieldStep& step = kFieldSteps[field_];
    const QString name = FieldName(step.field);
    // With field_ at 0 the title reads "Step 3 of 5: <name> (field 1 of 5)".
    panel_->setStep(StepTitle(3, QStringLiteral("%1 (field %2 of %3)").arg(name).arg(field_ + 1).arg(kFieldCount)),
                    QString::fromUtf8(step.instruction));
    QStringList failures;
    for (std::size_t i = 0; i < ads_.size(); ++i)
        if (!ads_[i].failure.isEmpty())
            failures << QStringLiteral("ad %1 (%2): %3")
                            .arg(i + 1)
                            .arg(QString::fromStdString(ads_[i].address), ads_[i].failure);
    // The fetch failures are repeated on every field so they stay in view.
    if (!failures.isEmpty())
        panel_->setResult(QStringLiteral("Tessaly could not fetch %1. The values of the other ads are shown; you "
                                         "can go on.")
                              .arg(failures.join(QStringLiteral("; "))),
                          true);
    panel_->setSelector({});
    panel_->setValues({});
    panel_->setTakeChoices({}, 0);
    // Every match is offered only for the category, the one field that may take several elements.
    panel_->showEveryMatch(step.field == DefinedField::Category);
    // The headline alone is required: it is the only field without a Skip button.
    const bool required = step.field == DefinedField::Headline;
    if (required)
        panel_->showButtons({TeachPanel::Larger, TeachPanel::StartOver, TeachPanel::Next, TeachPanel::Cancel});
    else
        panel_->showButtons(
            {TeachPanel::Larger, TeachPanel::StartOver, TeachPanel::Skip, TeachPanel::Next, TeachPanel::Cancel});
    // Next and Larger wait for a click on this field.
    panel_->enableButton(TeachPanel::Next, false);
    panel_->enableButton(TeachPanel::Larger, false);
    pointer_->ClearMarks();
}

namespace {

// An ad's text is most often several paragraphs: a click on one of them
// (or on a word inside one) means all of them.
HtmlElement WholeText(const HtmlElement& clicked)
{
    // Looks for the nearest <p> at or above the click; an element in no paragraph is taken as
    // clicked.
    for (HtmlElement e = clicked; !e.IsNull(); e = e.Parent()) {
        if (e.TagName() != "p")
            continue;
        const HtmlElement parent = e.Parent();
        int paragraphs = 0;
        for (const HtmlElement& child : parent.Children())
            paragraphs += child.TagName() == "p" ? 1 : 0;
        // Worked: a click on a <b> in the second of three <p> inside a <div> gives the <div>; a
        // lone <p> in its parent, or paragraphs straight in <body>, give back the clicked element
        // itself, not the <p>.
        return paragraphs > 1 && parent.TagName() != "body" ? parent : clicked;
    }
    return clicked;
}

} // namespace

void SiteTeacher::clickField(Snapshot& snap, const HtmlElement& pointed)
{
    // Description clicks are widened only when one element is taken; with every match the click
    // stands as it is.
    const HtmlElement clicked =
        kFieldSteps[field_].field == DefinedField::Description && !panel_->everyMatch() ? WholeText(pointed) : pointed;
    const int number = Snapshot::NumberOf(clicked);
    // With every match a click toggles: an element the current selector takes already (other than
    // the first clicked) is excluded, and anything else is required.
    if (panel_->everyMatch()) {
        bool marked = false;
        if (candidate_)
            for (const HtmlElement& e : snap.doc->Select(*candidate_->css))
                marked = marked || Snapshot::NumberOf(e) == number;
        if (marked && element_ != number) {
            mustNot_.insert(number);
        } else {
            must_.insert(number);
            mustNot_.erase(number);
        }
        // element_ keeps the first element clicked; Larger widens from it and updateField compares
        // its value.
        if (element_ < 0)
            element_ = number;
    } else {
        // One element: each click replaces the choice outright.
        element_ = number;
        must_ = {number};
        mustNot_.clear();
    }
    // The element's attributes a value may come from.
    attributes_.clear();
    // take indexes the choices built below: 0 is the text, k is the k-th attribute kept.
    int take = 0;
    for (const auto& [name, value] : clicked.Attributes()) {
        // Skipped: attributes of layout and scripts, the pointer's own, and empty ones, which
        // could give no value.
        if (name == "class" || name == "style" || name == "id" || name.rfind("data-tessaly", 0) == 0 ||
            name.rfind("on", 0) == 0 || value.empty())
            continue;
        attributes_ << QString::fromStdString(name);
        // A date written for machines reads more surely than the text.
        if (kFieldSteps[field_].field == DefinedField::DatePosted && (name == "datetime" || name == "content"))
            take = int(attributes_.size());
    }
    QStringList choices{QStringLiteral("the text")};
    for (const QString& a : attributes_)
        choices << QStringLiteral("the attribute %1 (\"%2\")")
                       .arg(a, TeachPanel::Elided(
                                   QString::fromStdString(clicked.Attribute(a.toStdString()).value_or(std::string())),
                                   40));
    panel_->setTakeChoices(choices, take);
    panel_->enableButton(TeachPanel::Larger, true);
    // The selector is built and scored now, with the preselected take.
    updateField();
}

void SiteTeacher::onLarger()
{
    if (step_ != Step::Fields || !details_ || element_ < 0)
        return;
    // Widens from element_, not from the last click; body and html are refused, as they would take
    // the whole page.
    const HtmlElement parent = details_->At(element_).Parent();
    if (parent.IsNull() || parent.TagName() == "body" || parent.TagName() == "html") {
        panel_->setResult(QStringLiteral("There is no larger area than this one."), true);
        return;
    }
    // As if the parent had been clicked, so the attribute choices and the paragraph widening are
    // worked out again for it.
    clickField(*details_, parent);
}

void SiteTeacher::updateField()
{
    if (step_ != Step::Fields || !details_ || element_ < 0)
        return;
    const Snapshot& snap = *details_;
    const HtmlElement element = snap.At(element_);
    if (element.IsNull())
        return;
    const DefinedField field = kFieldSteps[field_].field;
    FieldRule rule;
    const int take = panel_->takeChoice();
    // take 0 is the text, 1..n pick attributes_[take-1], and anything outside that range falls
    // back to the text.
    if (take > 0 && take <= attributes_.size())
        rule.attr = attributes_[take - 1].toStdString();
    rule.all = panel_->everyMatch();
    const SelectorBuilder builder(*snap.doc);

    // What the element shows on this page.
    const std::string shown = rule.attr.empty() ? element.Text() : element.Attribute(rule.attr).value_or("");
    std::vector<BuiltSelector> candidates;
    if (rule.all) {
        // Every match: wanted is the union of each required element's look-alikes without
        // duplicates; each excluded element then removes itself and its like through Without, the
        // required ones being kept.
        std::vector<HtmlElement> wanted;
        const std::vector<HtmlElement> must = snap.All(must_);
        for (const HtmlElement& m : must)
            for (const HtmlElement& e : builder.LookAlikes(m))
                if (std::find(wanted.begin(), wanted.end(), e) == wanted.end())
                    wanted.push_back(e);
        const std::vector<HtmlElement> unwanted = snap.All(mustNot_);
        for (const HtmlElement& u : unwanted)
            wanted = builder.Without(wanted, u, must);
        BuiltSelector built = builder.ForMany(must, unwanted, wanted);
        if (!built.css.empty())
            candidates.push_back(std::move(built));
    } else {
        // One element: the builder's several candidates for it.
        candidates = builder.ForOne(element);
    }
    // The candidate that gives a value on most of the other ads, and this
    // ad's value on its fetched page; among equals, the first (the best
    // named).
    int bestScore = -1;
    for (const BuiltSelector& c : candidates) {
        FieldRule tried = rule;
        tried.css = CssSelector::Compile(c.css);
        // A candidate whose CSS does not compile is skipped.
        if (!tried.css)
            continue;
        // Worked: with three ads fetched, a selector that gives a value on all three and matches
        // the shown ad's text scores 2+2+2+1 = 7, beating one that gives values on two of them (4,
        // or 5 with the match).
        int score = 0;
        for (std::size_t i = 0; i < ads_.size(); ++i) {
            if (!ads_[i].doc)
                continue;
            const std::string value = FieldValue(*ads_[i].doc, tried);
            if (!value.empty())
                score += 2;
            // The equality bonus is given only when a single element is taken.
            if (i == shown_ && !rule.all && value == shown)
                score += 1;
        }
        // Strictly greater, so among equal scores the earlier candidate stays.
        if (score > bestScore) {
            bestScore = score;
            candidate_ = tried;
        }
    }
    // Without a scored candidate, candidate_ is cleared so that Next and Definition pass it over.
    if (candidates.empty() || !candidate_ || !candidate_->css) {
        candidate_.reset();
        panel_->setSelector({});
        panel_->setResult(QStringLiteral("No selector takes that element on its own. Click it again, or press "
                                         "\"Larger area\"."),
                          true);
        panel_->enableButton(TeachPanel::Next, false);
        return;
    }
    // Marked as the harvest takes it on this page.
    QVector<int> marked;
    const std::vector<HtmlElement> matches = snap.doc->Select(*candidate_->css);
    // With every match all matches are marked, otherwise only the first, the one the harvest
    // takes.
    for (std::size_t i = 0; i < matches.size() && (candidate_->all || i == 0); ++i)
        marked.push_back(Snapshot::NumberOf(matches[i]));
    pointer_->MarkElements(marked, PagePointer::Mark::Chosen);
    panel_->setSelector(QString::fromStdString(candidate_->css->Text()));

    // The values the harvest will take, ad by ad.
    std::vector<std::pair<QString, QString>> rows;
    int found = 0;
    for (std::size_t i = 0; i < ads_.size(); ++i) {
        const QString caption =
            i == shown_ ? QStringLiteral("Ad %1 (shown)").arg(i + 1) : QStringLiteral("Ad %1").arg(i + 1);
        if (!ads_[i].doc) {
            rows.emplace_back(caption, QStringLiteral("(not fetched: %1)").arg(ads_[i].failure));
            continue;
        }
        // Each fetched page goes through a whole DefinedSite parse with this candidate in the
        // definition, so the panel shows what the harvest would store rather than the bare
        // selector match.
        const std::string value = DetailsText(std::size_t(field), ads_[i].html);
        if (!value.empty())
            ++found;
        rows.emplace_back(caption, value.empty() ? QStringLiteral("(empty)") : QString::fromStdString(value));
    }
    // When no ad could be fetched, the clicked page's own value is shown instead.
    if (std::none_of(ads_.begin(), ads_.end(), [](const AdPage& ad) { return bool(ad.doc); }))
        rows.emplace_back(QStringLiteral("This page"), QString::fromStdString(FieldValue(*snap.doc, *candidate_)));
    panel_->setValues(rows);
    const int fetched = int(std::count_if(ads_.begin(), ads_.end(), [](const AdPage& ad) { return bool(ad.doc); }));
    // Warns when any fetched ad gives an empty value; with nothing fetched, the line reads "Found
    // on 0 of 0 ads."
    if (fetched > 0 && found < fetched)
        panel_->setResult(QStringLiteral("The %1 is empty on %2 of the %3 ads fetched: it may be put there by the "
                                         "page's scripts, which the harvest does not run. Try another element or "
                                         "\"Larger area\".")
                              .arg(FieldName(field))
                              .arg(fetched - found)
                              .arg(fetched),
                          true);
    else
        panel_->setResult(QStringLiteral("Found on %1 of %2 ads.").arg(found).arg(fetched));
    // Next stays allowed with empty values too: a field found on some ads may still be kept.
    panel_->enableButton(TeachPanel::Next, true);
}

std::string SiteTeacher::DetailsText(std::size_t field, const std::string& page) const
{
    // As the harvest reads a details page.
    const DefinedSite site(Definition(candidate_));
    LeadRecord record;
    site.ParseDetailsPage(page, record);
    return RecordField(record, DefinedField(field));
}

void SiteTeacher::forgetFieldChoice()
{
    element_ = -1;
    candidate_.reset();
    must_.clear();
    mustNot_.clear();
}

void SiteTeacher::keepField(std::optional<FieldRule> rule)
{
    // An empty optional (Skip) leaves the field without a rule in the definition.
    rules_[std::size_t(kFieldSteps[field_].field)] = std::move(rule);
    forgetFieldChoice();
    // After the fifth field the session goes on to dates.
    if (++field_ < kFieldCount)
        showField();
    else
        showDates();
}

void SiteTeacher::onSkip()
{
    if (step_ == Step::Fields)
        keepField(std::nullopt);
}

void SiteTeacher::onNext()
{
    switch (step_) {
    case Step::Ads:
        // Each step's Next checks again what enabled its button.
        if (adsCss_.empty())
            return;
        pointer_->ClearMarks();
        showNextPageStep();
        break;
    case Step::NextPage:
        if (nextChosen_)
            startFields();
        break;
    case Step::Fields:
        if (candidate_)
            keepField(candidate_);
        break;
    case Step::Dates: showSave(); break;
    case Step::Save: break;
    }
}

// ---- step 4: dates ----------------------------------------------------------------

void SiteTeacher::showDates()
{
    pointer_->ClearMarks();
    const std::optional<FieldRule>& dateRule = rules_[std::size_t(DefinedField::DatePosted)];
    // With no date rule (the date was skipped), step 4 has nothing to show and naming comes next.
    if (!dateRule) {
        showSave();
        return;
    }
    step_ = Step::Dates;
    dateTexts_.clear();
    for (const AdPage& ad : ads_)
        if (ad.doc)
            dateTexts_.push_back(FieldValue(*ad.doc, *dateRule));
    // Readings are proposed against today's date from the clock.
    readings_ = ProposeDateReadings(dateTexts_, clock_.Today());
    panel_->setStep(StepTitle(4, QStringLiteral("dates")),
                    QStringLiteral("Check the dates Tessaly reads from the ads. When they are wrong, pick another "
                                   "way to read them."));
    panel_->setSelector({});
    panel_->setTakeChoices({}, 0);
    panel_->showEveryMatch(false);
    QStringList descriptions;
    for (const DateReading& r : readings_)
        descriptions << r.Describe();
    // The first reading is preselected; -1 means none, and the definition then gets no date
    // settings.
    reading_ = readings_.empty() ? -1 : 0;
    panel_->setDateReadings(descriptions, 0);
    panel_->showButtons({TeachPanel::Next, TeachPanel::Cancel});
    if (readings_.empty())
        panel_->setResult(QStringLiteral("Tessaly cannot read these dates. The ads will be kept without a date; "
                                         "you can go on."),
                          true);
    showDateValues();
}

void SiteTeacher::showDateValues()
{
    std::vector<std::pair<QString, QString>> rows;
    const int chosen = reading_;
    for (std::size_t i = 0; i < dateTexts_.size(); ++i) {
        QString read = QStringLiteral("(not read)");
        // readings_[r].dates holds one optional date per text, indexed like dateTexts_; a text a
        // reading cannot parse shows "(not read)".
        if (chosen >= 0 && std::size_t(chosen) < readings_.size() && readings_[chosen].dates[i])
            read = QLocale::c().toString(*readings_[chosen].dates[i], QStringLiteral("d MMMM yyyy"));
        rows.emplace_back(QStringLiteral("Ad %1").arg(i + 1),
                          QStringLiteral("%1  \u2192  %2").arg(QString::fromStdString(dateTexts_[i]), read));
    }
    panel_->setValues(rows);
}

// ---- step 5: name and save ---------------------------------------------------------

namespace {

QString NameFromPage(const std::string& address)
{
    const QUrl url(QString::fromStdString(address));
    const QString site = SiteOfHost(url.host());
    if (QHostAddress(site).isNull() && site.contains(QLatin1Char('.'))) {
        QString name = site.section(QLatin1Char('.'), 0, 0);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        return name;
    }
    return QStringLiteral("My site");
}

// The country of the site's phone numbers, as far as its pages tell: the
// country of its address (example.it), of its pages' language (<html
// lang="de">), or of the way its dates are written.
QString RegionFromPage(const std::string& address, const HtmlDocument& page, const std::vector<DateReading>& readings)
{
    // The host's last label, upper-cased: two characters beginning with a letter are taken as a
    // country code, and UK becomes GB.
    const QString tld = QUrl(QString::fromStdString(address)).host().section(QLatin1Char('.'), -1).toUpper();
    if (tld.size() == 2 && tld.at(0).isLetter())
        return tld == QStringLiteral("UK") ? QStringLiteral("GB") : tld;
    static const Selector root = CssSelector::Compile("html[lang]");
    if (const HtmlElement html = page.First(*root); !html.IsNull()) {
        // A lang such as "de-AT" becomes "de_AT", the form QLocale parses.
        const QLocale language(QString::fromStdString(html.Attribute("lang").value_or("")).replace('-', '_'));
        // An unknown language parses to the C locale and is passed over.
        if (language != QLocale::c() && language.territory() != QLocale::AnyTerritory)
            return QLocale::territoryToCode(language.territory());
    }
    // Falls back to the locale of the first proposed date reading; empty when nothing tells.
    if (!readings.empty() && readings.front().locale != QLocale::c())
        return QLocale::territoryToCode(readings.front().locale.territory());
    return {};
}

} // namespace

void SiteTeacher::showSave()
{
    step_ = Step::Save;
    panel_->setStep(StepTitle(5, QStringLiteral("name and save")),
                    QStringLiteral("Name the site as it should appear in the Source Site list, and say which "
                                   "country's phone numbers its ads give without a country code."));
    panel_->setSelector({});
    panel_->setValues({});
    panel_->setDateReadings({}, 0);
    // Name and region are proposed from the listing: its host, and for the region also its
    // language and step 4's readings.
    panel_->showNameFields(true, NameFromPage(listing_->address),
                           RegionFromPage(listing_->address, *listing_->doc, readings_));
    panel_->showButtons({TeachPanel::Save, TeachPanel::Cancel});
}

SiteDefinition SiteTeacher::Definition(const std::optional<FieldRule>& current) const
{
    SiteDefinition def;
    // Key and name serve only the definitions used while teaching; save() replaces them.
    def.key = "taught";
    def.name = "Taught";
    def.home = listing_ ? listing_->address : std::string();
    // Until the ads are chosen, every link counts as an ad.
    def.listing.ads = CssSelector::Compile(adsCss_.empty() ? std::string("a[href]") : adsCss_);
    def.listing.ready = def.listing.ads;
    if (!nextCss_.empty())
        def.listing.next = CssSelector::Compile(nextCss_);
    def.details.fields = rules_;
    // current overrides the rule of the field being taught, and only during step 3.
    if (current && step_ == Step::Fields)
        def.details.fields[std::size_t(kFieldSteps[field_].field)] = current;
    // A reading index out of range, -1 included, leaves the date settings at their defaults.
    if (reading_ >= 0 && std::size_t(reading_) < readings_.size())
        def.date = readings_[std::size_t(reading_)].Settings();
    return def;
}

void SiteTeacher::save()
{
    const QString name = panel_->siteName();
    // The key is derived from the name; a name from which SiteKeyFromName keeps nothing gives an
    // empty key.
    const std::string key = SiteKeyFromName(name);
    if (key.empty()) {
        panel_->setResult(QStringLiteral("Give the site a name with letters or digits."), true);
        return;
    }
    const ReservedKeys builtIn = SiteRegistry::BuiltInKeys();
    // Built-in keys are reserved: a taught site may not take one.
    if (std::find(builtIn.begin(), builtIn.end(), key) != builtIn.end()) {
        panel_->setResult(
            QStringLiteral("\"%1\" is the name of a site built into Tessaly. Choose another name.").arg(name), true);
        return;
    }
    const QString region = panel_->region();
    // Empty, or two upper-case letters such as IT.
    if (!region.isEmpty() && !QRegularExpression(QStringLiteral("^[A-Z]{2}$")).match(region).hasMatch()) {
        panel_->setResult(QStringLiteral("The phone region is two letters (US, IT, DE), or empty."), true);
        return;
    }

    const QString folder = QString::fromStdString(SiteRegistry::UserDefinitionFolder());
    QString path = folder + QStringLiteral("/%1.json").arg(QString::fromStdString(key));
    // A key already loaded (built-in ones are refused above) is replaced only after the user's OK.
    if (const SiteAdapter* existing = SiteRegistry::ByKey(key)) {
        const QString question =
            QStringLiteral("There is a site called \"%1\" already (%2). Replace it with the one taught now?\n\n"
                           "OK replaces it; Cancel lets you choose another name.")
                .arg(QString::fromUtf8(existing->Name()), QString::fromStdString(key));
        if (messages_.Show(question, IMessageBox::Warning, IMessageBox::OkCancel) != IMessageBox::AnswerOk) {
            panel_->setResult(QStringLiteral("Choose another name for the site."), true);
            return;
        }
        // The user's own file of that site is replaced where it is.
        if (const auto* defined = dynamic_cast<const DefinedSite*>(existing)) {
            const QFileInfo file(QString::fromStdString(defined->Definition().file));
            // Only a file already in the user folder is overwritten where it is; a definition from
            // elsewhere gets a new file in the user folder.
            if (file.absolutePath() == QFileInfo(folder).absoluteFilePath())
                path = file.absoluteFilePath();
        }
    }

    SiteDefinition def = Definition();
    def.key = key;
    def.name = name.toStdString();
    def.region = region.toStdString();
    // Written with today's date from the clock.
    const QByteArray json = WriteSiteDefinition(def, clock_.Today());
    // Read back by the loader every definition goes through.
    const DefinitionLoad load = ParseSiteDefinition(json, path.toStdString(), builtIn);
    if (load.problem) {
        panel_->setResult(QString::fromStdString(load.problem->Message()), true);
        return;
    }

    // The pages taught on, checked now in a folder of their own, and kept
    // beside the definitions once it is saved, for checks later
    // (tessaly-extract --site-file ... --check <folder>).
    QTemporaryDir checking;
    // Writes one page into the temporary folder; false when it cannot be opened or the write comes
    // short.
    const auto writePage = [&checking](const QString& fileName, const std::string& text) {
        QFile file(checking.filePath(fileName));
        return file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
    };
    // listing.html carries the listing's address in a leading comment and loses the pointer's
    // numbers; ad pages are kept as fetched.
    std::vector<std::pair<QString, std::string>> taughtOn{
        {QStringLiteral("listing.html"),
         "<!-- address: " + listing_->address + " -->\n" + WithoutNumbers(listing_->html)}};
    for (std::size_t i = 0; i < ads_.size(); ++i)
        if (ads_[i].doc)
            taughtOn.emplace_back(QStringLiteral("ad-%1.html").arg(i + 1), ads_[i].html);
    // written short-circuits: after the first failure no more pages are written.
    bool written = checking.isValid();
    for (const auto& [fileName, text] : taughtOn)
        written = written && writePage(fileName, text);
    if (!written) {
        panel_->setResult(QStringLiteral("Cannot write the pages for the check to %1.").arg(checking.path()), true);
        return;
    }
    // The check runs on the definition as the loader read it back, not on def, so it tests what
    // will be loaded.
    const DefinedSite checked(*load.definition);
    const DefinitionCheckResult check = CheckDefinition(checked, checking.path().toStdString(), clock_.Today());
    // Problems do not block saving: OK goes on, and Cancel returns with nothing written and the
    // panel still open.
    if (check.problems > 0) {
        QStringList lines;
        for (const std::string& line : check.lines)
            lines << QString::fromStdString(line);
        const QString question = QStringLiteral("The check of the new definition on the pages taught on found %1 "
                                                "problem(s):\n\n%2\n\nSave it anyway?")
                                     .arg(check.problems)
                                     .arg(lines.join(QLatin1Char('\n')));
        if (messages_.Show(question, IMessageBox::Warning, IMessageBox::OkCancel) != IMessageBox::AnswerOk)
            return;
    }

    QDir().mkpath(folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        panel_->setResult(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), true);
        return;
    }
    const QString pages = folder + QStringLiteral("/pages/%1").arg(QString::fromStdString(key));
    // The key's pages folder is emptied first so that pages of an earlier teaching under the same
    // key do not remain.
    QDir(pages).removeRecursively();
    QDir().mkpath(pages);
    for (const auto& [fileName, text] : taughtOn)
        QFile::copy(checking.filePath(fileName), pages + QLatin1Char('/') + fileName);
    DefinitionProblem problem;
    // Registering loads the written file into the registry; a failure shows the loader's problem
    // and keeps the session open.
    if (!SiteRegistry::AddDefinitionFile(path.toStdString(), &problem)) {
        panel_->setResult(QString::fromStdString(problem.Message()), true);
        return;
    }
    // Ends the session with the new key, which the finished signal hands on.
    finish(QString::fromStdString(key));
}

} // namespace tessaly
