#pragma once
// Pointing at elements of the page the embedded browser shows: while armed,
// the element under the mouse is outlined, a click is kept from the page
// (no link is followed, no script sees it) and handed over as a snapshot of
// the page, and elements can be marked. The page's own scripts never see
// this one: it runs in a world of its own.
//
// While it points, the page's root element carries a data-tessaly-pointing
// attribute (what a test or an accessibility tool can wait for).
//
// Elements are told apart by a number each gets in a data-tessaly-n
// attribute when the page is snapshot; the numbers stay as long as the page
// does, so a snapshot's elements and the marks drawn later agree.

#include <QObject>
#include <QString>
#include <QVector>

class QTimer;
class QWebEngineView;

namespace tessaly {

// What a click gave.
struct PointedClick {
    // The page's markup as it stands (documentElement.outerHTML), every
    // element carrying its number; the overlay of marks left out.
    QString html;
    // The address of the page.
    QString address;
    // The number of the element clicked; -1 for a click on a frame.
    int element = -1;
    bool inFrame() const { return element < 0; }
};

class PagePointer : public QObject {
    Q_OBJECT
public:
    // The attribute that holds the elements' numbers.
    static constexpr const char* kNumberAttribute = "data-tessaly-n";

    explicit PagePointer(QWebEngineView& view, QObject* parent = nullptr);
    ~PagePointer() override;

    // Starts pointing on the page shown, and again on every page loaded
    // after it until Disarm.
    void Arm();
    // Stops, and takes the outline, the marks and the numbers off the page.
    void Disarm();
    bool IsArmed() const { return armed_; }

    enum class Mark { Match, Chosen };
    // Marks the elements with these numbers (replacing the marks of that
    // kind), or clears them with an empty list.
    void MarkElements(const QVector<int>& numbers, Mark kind);
    void ClearMarks();

    // The number of links (elements with an href) and of frames on the
    // page; answers through pageCounted.
    void CountPage();

signals:
    void clicked(const PointedClick& click);
    void pageCounted(int links, int frames);

private:
    void Inject();
    void Poll();
    void Run(const QString& script);

    QWebEngineView& view_;
    QTimer* poll_ = nullptr;
    bool armed_ = false;
    bool polling_ = false;
};

} // namespace tessaly
