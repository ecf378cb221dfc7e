#pragma once
// What the harvest controller's status texts tell the command line.

#include <QString>

namespace tessaly::cli {

// Whether the main status text is the controller's message of a completed
// run (with or without its count of ads with unreadable dates).
bool ReportsRunCompleted(const QString& mainStatus);

} // namespace tessaly::cli
