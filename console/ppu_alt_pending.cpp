// Temporary weak stand-in for the alternative layer renderer
// (render_flags bit 0), so the line driver links before it lands: the line
// is drawn by the live compositor instead. The alternative renderer
// replaces this file.
#include "console/ppu.h"

#define W __attribute__((weak))
W void PpuDrawLineAlternative(Ppu *ppu, int line) { ppu_draw_whole_line_legacy(ppu, line); }
