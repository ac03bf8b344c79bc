// Widescreen world-tile shadow: remembers background tilemap entries by
// world position so widened margins can show tiles the game no longer
// keeps in VRAM.
#pragma once
#include <cstdint>

// Called after every VRAM word change with the 15-bit word address and the
// new word. Returns after one flag test while no shadow world is active.
void WsShadowOnVramWrite(uint16_t addr, uint16_t word);
