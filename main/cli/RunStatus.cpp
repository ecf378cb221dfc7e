/*
 * Tells a finished run by a main status beginning with kRunCompletedText.
 */
#include "RunStatus.h"

#include "HarvestController.h"

namespace tessaly::cli {

bool ReportsRunCompleted(const QString& mainStatus)
{
    return mainStatus.startsWith(QLatin1String(kRunCompletedText));
}

} // namespace tessaly::cli
