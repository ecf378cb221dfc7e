// Fixture for the layer check: every include below line 5 breaks a rule.
#include "core/toolkit/Bad.h"

#include <QString>
#include "gui/shell/MainWindow.h"

#include "cli/HarvestRun.h"
#include "Helpers.h"
#include <QWidget>
#include <QtWidgets/QLabel>
#include <QWebEngineView>
#include <QPixmap>
#include "core/web/HttpFetcher.h"
#include <string>
