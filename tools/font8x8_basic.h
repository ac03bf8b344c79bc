// The public-domain font8x8_basic glyphs for codes 32 to 127: eight row
// bytes per glyph, top row first, least significant bit leftmost. Used by
// the on-screen display and the overlay drawing routines.
#pragma once
#include <cstdint>

extern const uint8_t FONT8X8[96][8];
