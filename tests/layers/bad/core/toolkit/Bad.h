#pragma once
// Fixture for the layer check: a GUI header in a GUI-free header.

#include <QtGui/QColor>
#include <QFont>
