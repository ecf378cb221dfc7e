// Fixture for the layer check: nothing to report.
#include "core/toolkit/Text.h"

#include <QString>
#include <QtCore/QDate>
#include <string>
#include "Text.moc"
