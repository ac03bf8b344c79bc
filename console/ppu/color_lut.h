// Colour LUT: maps every 15-bit console colour through a television display
// model (gamma, gain, black level, phosphor primaries, converted to sRGB)
// and applies the mapping to finished 32-bit frames.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  kColorLutRaw = 0,
  kColorLutCrt = 1,
  kColorLutComposite = 2,
  kColorLutTrinitron = 3,
};

// Kind from QUELLFORGE_SCREEN (read once): "crt", "composite" or
// "trinitron" builds the table and switches mapping on (1); absent, empty,
// "raw" or any other value changes nothing (0); a failed build gives 0.
int snes_color_lut_setup();
// 1 built and on; 0 for the raw kind (mapping off); -1 for an unknown kind
// or a failed build (mapping off).
int snes_color_lut_setup_kind(int kind);
bool snes_color_lut_active();
// "raw", "crt", "composite", "trinitron"; false for anything else.
bool snes_color_lut_kind_from_name(const char *name, int *kind);
// "Raw", "CRT", "Composite", "Trinitron"; unknown kinds give "Raw".
const char *snes_color_lut_kind_name(int kind);
// Maps 32-bit pixels (0xXXRRGGBB; the top byte is kept). While mapping is
// off the pixels are copied. src and dst may be the same buffer.
void snes_color_lut_map(const uint32_t *src, uint32_t *dst, size_t count);
