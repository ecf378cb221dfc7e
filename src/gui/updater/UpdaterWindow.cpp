/*
 * Builds the Live Update window and lets UpdateRunner drive it through the IUpdateView calls at
 * the end of the file. On first show the window centres itself and arms a single-shot timer that
 * starts the run 100 ms later. Stop and Close forward to the runner, and any close goes through
 * closeEvent, which aborts the runner.
 */
#include "gui/updater/UpdaterWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaly::updater {

UpdaterWindow::UpdaterWindow(const CommandLine& commandLine, const QString& updaterDir, QWidget* parent)
    : QWidget(parent),
      runner_(*this, commandLine, updaterDir),
      log_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this)),
      stopButton_(new QPushButton(QStringLiteral("Stop"), this)),
      closeButton_(new QPushButton(QStringLiteral("Close"), this)),
      runStarter_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Live Update"));
    setObjectName(QStringLiteral("updaterWindow"));
    log_->setObjectName(QStringLiteral("log"));
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    progress_->setFormat(QStringLiteral("%p%"));
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    runStarter_->setObjectName(QStringLiteral("runStarter"));

    auto* layout = new QVBoxLayout(this);
    auto* logCaption = new QLabel(QStringLiteral("Status:"), this);
    logCaption->setObjectName(QStringLiteral("logCaption"));
    layout->addWidget(logCaption);
    layout->addWidget(log_, 1);
    layout->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stopButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    resize(420, 300);

    // Fires once, 100 ms after start() in onFirstShow, so the run begins after the window is
    // drawn.
    runStarter_->setSingleShot(true);
    runStarter_->setInterval(100);
    connect(runStarter_, &QTimer::timeout, this, &UpdaterWindow::runUpdate);
    connect(stopButton_, &QPushButton::clicked, this, &UpdaterWindow::stop);
    connect(closeButton_, &QPushButton::clicked, this, &UpdaterWindow::abortAndClose);
}

UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows, after a hide for example, neither recentre the window nor start a second run.
    if (shown_)
        return;
    shown_ = true;
    onFirstShow();
}

void UpdaterWindow::onFirstShow()
{
    // Centres on the screen's available area; with no screen the window stays where it is and the
    // run still starts.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    runStarter_->start();
}

void UpdaterWindow::closeEvent(QCloseEvent* event)
{
    // Closing by the window frame ends a transfer like "Close" does.
    runner_.Abort();
    QWidget::closeEvent(event);
}

void UpdaterWindow::runUpdate()
{
    runStarter_->stop();
    // updateRunDone is emitted only after Run returns, however far the run got.
    runner_.Run();
    emit updateRunDone();
}

void UpdaterWindow::stop()
{
    runner_.Stop();
}

void UpdaterWindow::abortAndClose()
{
    runner_.Abort();
    // close() passes through closeEvent, which calls Abort again.
    close();
}

void UpdaterWindow::AddLogLine(const QString& line)
{
    log_->appendPlainText(line);
}

void UpdaterWindow::SetGauge(qint64 value, qint64 maximum)
{
    // Percent of maximum, clamped to 0..100: 50 of 200 gives 25, 300 of 200 gives 100, and a
    // maximum of 0 gives 0.
    const int percent = maximum > 0 ? int(qBound(qint64(0), value * 100 / maximum, qint64(100))) : 0;
    progress_->setValue(percent);
}

void UpdaterWindow::SetStopEnabled(bool enabled)
{
    stopButton_->setEnabled(enabled);
}

void UpdaterWindow::CloseWindow()
{
    // This close also reaches closeEvent, so the runner's Abort is called.
    close();
}

} // namespace tessaly::updater
