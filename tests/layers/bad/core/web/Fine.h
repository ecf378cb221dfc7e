#pragma once
// Fixture for the layer check: allowed, web links toolkit.
#include "core/toolkit/Bad.h"
