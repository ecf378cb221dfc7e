// Fixture for the layer check: a program may use every layer.
#include "cli/Main.h"
#include "gui/shell/Window.h"
#include "core/web/Fetch.h"
