// Temporary weak stand-in for the high-definition Mode 7 surface, so the
// line driver links before it lands: nothing is drawn. HD Mode 7 replaces
// this file.
#include "console/ppu.h"

#define W __attribute__((weak))
W void PpuDrawMode7HdLine(Ppu *, int) {}
