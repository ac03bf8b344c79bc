// What the tests reach inside MSU-1 (console/audio/msu1.h).
#pragma once
#include "console/audio/msu1.h"

// The unit's state, for inspection.
const MsuState &msu1_state();
