/*
 * A single-shot timer batches repaints: schedule starts it only when it is idle, so due() fires
 * once per interval, and flushNow fires it at once.
 */
#include "gui/shell/UpdatePacer.h"

namespace tessaly {

UpdatePacer::UpdatePacer(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &UpdatePacer::due);
}

void UpdatePacer::schedule()
{
    if (!timer_.isActive())
        timer_.start();
}

void UpdatePacer::flushNow()
{
    timer_.stop();
    emit due();
}

} // namespace tessaly
