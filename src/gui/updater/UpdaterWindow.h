#pragma once
// The Updater's window, "Live Update": a log, a gauge, Stop and Close. The
// work is UpdateRunner's; the window only shows it. The controls are private
// and carry object names, by which tests find them.

#include "core/updater/UpdateRunner.h"

#include <QWidget>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tessaly::updater {

class UpdaterWindow : public QWidget, public IUpdateView {
    Q_OBJECT
public:
    UpdaterWindow(const CommandLine& commandLine, const QString& updaterDir, QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // IUpdateView
    void AddLogLine(const QString& line) override;
    void SetGauge(qint64 value, qint64 maximum) override;
    void SetStopEnabled(bool enabled) override;
    void CloseWindow() override;

signals:
    // The update run started on first show has returned (whether or not it
    // got as far as the network).
    void updateRunDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onFirstShow();
    void runUpdate();
    void stop();
    void abortAndClose();

    UpdateRunner runner_;
    QPlainTextEdit* log_;
    QProgressBar* progress_;
    QPushButton* stopButton_;
    QPushButton* closeButton_;
    // Starts the run a moment after the window is first shown, so that it is
    // on screen before the first fetch.
    QTimer* runStarter_;
    bool shown_ = false;
};

} // namespace tessaly::updater
