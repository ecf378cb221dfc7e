#pragma once
// Teaching Tessaly a site by pointing at it in the embedded browser: the
// guided steps from a listing page to a saved site definition.
//
//   1. the ads: a click on one ad's link proposes a selector for all ads
//      like it; a click on an ad not marked widens it, a click on a marked
//      link that is no ad narrows it;
//   2. the link to the next page, or none;
//   3. the first ad is opened; for each field the user clicks its element
//      (or skips it) and sees the value the harvest would take from this ad
//      and two others of the listing, fetched and read as a harvest does;
//   4. the way dates are read, proposed from the dates seen;
//   5. a name: the definition is written to the user's sites folder,
//      loaded and checked as tessaly-extract --check does, and added to
//      the site list.
// Nothing is written before the last step; Cancel leaves everything as it
// was.

#include "core/sites/DateReadingGuess.h"
#include "core/sites/SiteDefinition.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWebEngineView;

namespace tessaly {

class Clock;
class HtmlDocument;
class HtmlElement;
class IMessageBox;
class IWebFetcher;
class PagePointer;
class TeachPanel;
struct PointedClick;

class SiteTeacher : public QObject {
    Q_OBJECT
public:
    enum class Step { Ads, NextPage, Fields, Dates, Save };

    // fetcher: the harvest's own, for the details pages. window: the panel's
    // owner.
    SiteTeacher(QWebEngineView& browser, IWebFetcher& fetcher, IMessageBox& messages, const Clock& clock,
                QWidget* window);
    ~SiteTeacher() override;

    // Starts on the page the browser shows.
    void Start();
    void Cancel();
    bool IsRunning() const { return running_; }
    Step CurrentStep() const { return step_; }
    TeachPanel& Panel() { return *panel_; }

signals:
    // The teaching is over: saved (the site's key and the listing page it
    // was taught on) or cancelled (empty key).
    void finished(const QString& key, const QString& listingAddress);

private:
    struct Snapshot;
    struct AdPage;

    void onClick(const PointedClick& click);
    void onPageCounted(int links, int frames);
    void onNext();
    void onSkip();
    void onLarger();
    void onStartOver();

    void showAdsStep();
    void clickAd(Snapshot& snap, const HtmlElement& clicked);
    void updateAds();
    void showNextPageStep();
    void clickNextPage(Snapshot& snap, const HtmlElement& clicked);
    void startFields();
    void showField();
    void clickField(Snapshot& snap, const HtmlElement& clicked);
    void updateField();
    // Forgets the element chosen for the field being taught.
    void forgetFieldChoice();
    // Keeps `rule` for the field being taught (none: skipped) and goes on
    // to the next field, or to the dates after the last.
    void keepField(std::optional<FieldRule> rule);
    void showDates();
    void showDateValues();
    void showSave();
    void save();
    void finish(const QString& key);

    // The definition taught so far (the fields chosen, the field being
    // chosen as `current` when given).
    SiteDefinition Definition(const std::optional<FieldRule>& current = std::nullopt) const;
    std::string DetailsText(std::size_t field, const std::string& page) const;

    QWebEngineView& browser_;
    IWebFetcher& fetcher_;
    IMessageBox& messages_;
    const Clock& clock_;
    TeachPanel* panel_ = nullptr;
    PagePointer* pointer_ = nullptr;
    bool running_ = false;
    Step step_ = Step::Ads;

    // The listing page as last seen, and the ads chosen on it (element
    // numbers: they stay with the page's elements between clicks).
    std::unique_ptr<Snapshot> listing_;
    std::set<int> must_, mustNot_, wanted_;
    std::string adsCss_;
    std::vector<int> adMatches_;
    std::string nextCss_;
    bool nextChosen_ = false;

    // The ads opened for the fields; ads_[shown_] is shown in the browser.
    std::vector<AdPage> ads_;
    std::size_t shown_ = 0;
    std::size_t field_ = 0;
    std::array<std::optional<FieldRule>, 5> rules_;
    std::unique_ptr<Snapshot> details_;
    int element_ = -1;
    QStringList attributes_;
    std::optional<FieldRule> candidate_;

    std::vector<DateReading> readings_;
    int reading_ = -1; // the one chosen
    std::vector<std::string> dateTexts_;
};

} // namespace tessaly
