/*
 * Function-local static: one AppSettings per process, created at first call.
 */
#include "core/settings/AppSettings.h"

namespace tessaly {

AppSettings& TheAppSettings()
{
    static AppSettings settings;
    return settings;
}

} // namespace tessaly
