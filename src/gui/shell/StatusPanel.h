#pragma once
// The main window's status bar: what is going on, the export mode, the
// exported and listed counts, and the progress gauge. What it is told is
// kept and reaches the widgets when the pacer is due, the latest value
// winning; a harvest tells it several things per ad.

#include <QStatusBar>
#include <QString>

class QLabel;
class QProgressBar;

namespace tessaly {

class UpdatePacer;

class StatusPanel : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanel(UpdatePacer& pacer, QWidget* parent = nullptr);

    void setMainStatus(const QString& text);
    void setExportedText(const QString& text);
    void setItemsText(const QString& text);
    // The gauge keeps the rules of QProgressBar: a value outside the range
    // is ignored, and a new maximum below the value empties the gauge; a
    // maximum of 0 draws a busy gauge.
    void setGaugeMaximum(int maximum);
    int gaugeMaximum() const { return gaugeMaximum_; }
    void setGaugeValue(int value);
    // An empty gauge against 100, whatever a transfer left.
    void resetGauge();

    // Shown at once: it changes only outside a run.
    void setModeText(const QString& text);

    // Applies what was told since the last time.
    void flush();

private:
    enum Change { NoChange = 0, MainStatus = 1, Exported = 2, Items = 4, Gauge = 8 };
    void hold(Change change);

    UpdatePacer& pacer_;
    QLabel* mainStatus_ = nullptr;
    QLabel* exportMode_ = nullptr;
    QLabel* exportedCount_ = nullptr;
    QLabel* itemCount_ = nullptr;
    QProgressBar* progress_ = nullptr;

    int changes_ = NoChange;
    QString mainStatusText_;
    QString exportedText_;
    QString itemsText_;
    int gaugeMaximum_ = 100;
    int gaugeValue_ = 0;
};

} // namespace tessaly
