#pragma once
// Holds the window's changes during a harvest back so that they reach the
// screen together, about 30 times a second. The window is composed through
// OpenGL (the web view), so every repaint costs the whole window; a run
// tells the status bar and the list of several changes per ad.

#include <QObject>
#include <QTimer>

namespace tessaly {

class UpdatePacer : public QObject {
    Q_OBJECT
public:
    // About one frame at 30 frames a second.
    static constexpr int kIntervalMs = 33;

    explicit UpdatePacer(QObject* parent = nullptr);

    // A panel has held a change back: due() comes within kIntervalMs. Later
    // changes do not push the moment back, so a steady stream still shows.
    void schedule();
    // Emits due() now, for whoever is about to read what the panels show or
    // hold.
    void flushNow();
    bool isPending() const { return timer_.isActive(); }

signals:
    // Every panel applies what it holds back.
    void due();

private:
    QTimer timer_;
};

} // namespace tessaly
