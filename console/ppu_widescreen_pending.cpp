// Temporary weak stand-in for the widescreen unit's history reset, so the
// snapshot loaders link before that unit lands. It already does what the
// unit does; the widescreen unit replaces this file.
#include <cstring>

#include "console/ppu.h"

__attribute__((weak)) void PpuResetWidescreenOamHistory(Ppu *ppu) {
  if (!ppu) return;
  memset(&ppu->sprite_history, 0, sizeof ppu->sprite_history);
  ppu->last_line = -1;
}
