/*
 * Shows a status bar whose setters only store a text or gauge numbers, mark a bit in changes_ and
 * ask the pacer for an update. When the pacer emits due, flush copies only the marked values into
 * the labels and the progress bar. The gauge setters copy QProgressBar's range and value rules, so
 * the held numbers end up as direct calls on the bar would have left them. setModeText alone skips
 * the holding and updates the label at once.
 */
#include "gui/shell/StatusPanel.h"

#include "gui/shell/UpdatePacer.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace tessaly {

StatusPanel::StatusPanel(UpdatePacer& pacer, QWidget* parent) : QStatusBar(parent), pacer_(pacer)
{
    // The main status takes the rest of the bar.
    mainStatus_ = new QLabel(this);
    mainStatus_->setObjectName(QStringLiteral("mainStatus"));
    exportMode_ = new QLabel(this);
    exportMode_->setObjectName(QStringLiteral("exportMode"));
    exportMode_->setFixedWidth(151);
    // The initial exported text is both stored and shown, so the label and the member agree before
    // the first Exported flush.
    exportedText_ = QStringLiteral("0 exported items");
    exportedCount_ = new QLabel(exportedText_, this);
    exportedCount_->setObjectName(QStringLiteral("exportedCount"));
    exportedCount_->setFixedWidth(137);
    itemCount_ = new QLabel(this);
    itemCount_->setObjectName(QStringLiteral("itemCount"));
    itemCount_->setFixedWidth(131);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFixedWidth(130);
    // The bar is built from the stored gauge numbers, so it and the members agree before any
    // flush.
    progress_->setRange(0, gaugeMaximum_);
    progress_->setValue(gaugeValue_);
    progress_->setTextVisible(true);
    addWidget(mainStatus_, 1);
    addPermanentWidget(exportMode_);
    addPermanentWidget(exportedCount_);
    addPermanentWidget(itemCount_);
    addPermanentWidget(progress_);

    connect(&pacer_, &UpdatePacer::due, this, &StatusPanel::flush);
}

void StatusPanel::hold(Change change)
{
    // Bits are ORed together, so several changes between two flushes become one update. Only the
    // last text set for a field is shown.
    changes_ |= change;
    pacer_.schedule();
}

void StatusPanel::setMainStatus(const QString& text)
{
    mainStatusText_ = text;
    hold(MainStatus);
}

void StatusPanel::setExportedText(const QString& text)
{
    exportedText_ = text;
    hold(Exported);
}

void StatusPanel::setItemsText(const QString& text)
{
    itemsText_ = text;
    hold(Items);
}

void StatusPanel::setGaugeMaximum(int maximum)
{
    // As QProgressBar::setMaximum: the minimum (0) follows a negative
    // maximum down, and a value beyond the new range empties the gauge.
    if (maximum == gaugeMaximum_)
        return;
    gaugeMaximum_ = maximum;
    const int minimum = std::min(0, maximum);
    // A value of minimum - 1 marks an empty gauge. For example, value 50 with a new maximum of 20
    // gives minimum 0; 50 > 20, so the value becomes -1, and flush then resets the bar.
    if (gaugeValue_ < minimum - 1 || gaugeValue_ > gaugeMaximum_)
        gaugeValue_ = minimum - 1;
    hold(Gauge);
}

void StatusPanel::setGaugeValue(int value)
{
    // As QProgressBar::setValue: outside the range it is ignored, unless
    // the gauge is busy (0 to 0).
    const int minimum = std::min(0, gaugeMaximum_);
    // For example, with a maximum of 100 the value 150 is ignored. With a maximum of 0, any value
    // is stored.
    if ((value > gaugeMaximum_ || value < minimum) && gaugeMaximum_ != 0)
        return;
    gaugeValue_ = value;
    hold(Gauge);
}

void StatusPanel::resetGauge()
{
    gaugeMaximum_ = 100;
    gaugeValue_ = 0;
    hold(Gauge);
}

void StatusPanel::setModeText(const QString& text)
{
    exportMode_->setText(text);
}

void StatusPanel::flush()
{
    const int changes = changes_;
    // Clearing the bits before the widgets are touched means a change held during these updates is
    // kept for the next flush.
    changes_ = NoChange;
    if (changes & MainStatus)
        mainStatus_->setText(mainStatusText_);
    if (changes & Exported)
        exportedCount_->setText(exportedText_);
    if (changes & Items)
        itemCount_->setText(itemsText_);
    if (changes & Gauge) {
        progress_->setRange(std::min(0, gaugeMaximum_), gaugeMaximum_);
        // The minimum - 1 mark, or any value below the range, resets the bar to show it empty.
        if (gaugeValue_ < progress_->minimum())
            progress_->reset();
        else
            progress_->setValue(gaugeValue_);
    }
}

} // namespace tessaly
