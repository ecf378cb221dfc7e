// Fixture for the layer check: a window must not include a program's code.
#include "gui/shell/Window.h"
#include "core/toolkit/Bad.h"
#include <QWidget>
#include "app/Main.h"
