#include "tools/snes_runahead.h"

#include "console/snes.h"

namespace {
int s_frames = 0;  // frames run ahead; nothing sets it in this build
}

int snes_runahead_active() { return s_frames > 0 && g_snes ? 1 : 0; }
