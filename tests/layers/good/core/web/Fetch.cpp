// Fixture for the layer check: web links toolkit.
#include "core/web/Fetch.h"
#include "core/toolkit/Text.h"
#include <QNetworkReply>
