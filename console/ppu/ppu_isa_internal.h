// What the tests and benchmarks reach inside the renderers' instruction
// set choice (console/ppu/ppu_isa.h).
#pragma once
#include "console/ppu/ppu_isa.h"

// Draws with `isa` from the next line on (tests and benchmarks hold the
// builds against each other); false, and nothing changes, when `isa` is not
// supported.
bool ppu_set_isa(PpuIsa isa);
