/*
 * Recognises a completed run by prefix, so any appended count still matches.
 */
#include "cli/RunStatus.h"

#include "core/harvest/HarvestController.h"

namespace tessaly::cli {

bool ReportsRunCompleted(const QString& mainStatus)
{
    return mainStatus.startsWith(QLatin1String(kRunCompletedText));
}

} // namespace tessaly::cli
