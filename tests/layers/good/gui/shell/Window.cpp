// Fixture for the layer check: gui may use core and Qt Widgets.
#include "gui/shell/Window.h"
#include "core/toolkit/Text.h"
#include <QWidget>
#include <QPixmap>
#include "Window.moc"
