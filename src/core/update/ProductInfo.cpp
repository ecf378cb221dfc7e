/*
 * Defines the product name and version from build-time macros, the About-box texts, and the update
 * server address. The address is taken from the environment first and from the build otherwise.
 */
#include "core/update/ProductInfo.h"
#include "core/update/Version.h"

#include <QByteArray>
#include <QtGlobal>

#ifndef TESSALY_UPDATE_BASE_URL
#error "TESSALY_UPDATE_BASE_URL must be defined by the build"
#endif

namespace tessaly {

const char* const ProductName = TESSALY_PRODUCT_NAME;
const char* const ProductVersion = TESSALY_VERSION_STRING;

const char* const NoticeYear = "";
const char* const NoticeHolder = "";
const char* const NoticeUrl = "";
const char* const AboutText = "";
const char* const HelpUrl = "";

std::string UpdateBaseUrl()
{
    // Read on every call, so a change to the variable takes effect at the next update check
    // without a restart.
    const QByteArray fromEnvironment = qgetenv("TESSALY_UPDATE_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment.toStdString();
    return TESSALY_UPDATE_BASE_URL;
}

} // namespace tessaly
