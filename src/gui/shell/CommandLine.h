#pragma once
// TessalyMain's command line: --version and --help print and end the
// program; everything else is ignored, as it always was, so desktop
// launchers that pass file names or Qt options still just start the window.

#include <QString>
#include <QStringList>

namespace tessaly {

struct CommandLineOutcome {
    bool exitNow = false; // true: print text to standard output and exit 0
    QString text;
};

// arguments as in QCoreApplication::arguments(), program name first. Needs
// no application object, so it answers without a display.
CommandLineOutcome ParseCommandLine(const QStringList& arguments);

} // namespace tessaly
