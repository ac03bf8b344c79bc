// Tile-row decoding shared by the PPU's renderers: the eight pixels of a
// planar tile row as one 64-bit word (pixel c in byte c) and helpers that
// spread such words over 16-bit line-buffer entries.
#pragma once
#include <cstdint>
#include <cstring>

// The hot loops of the line renderers also come built for x86-64-v3 (AVX2,
// BMI2), chosen by the loader when the program starts on a processor that
// has it; the baseline build runs on every x86-64. GCC on ELF targets only,
// where the loader can make the choice.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define PPU_HOT __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PPU_HOT
#endif

namespace ppu_tiles {

// A plane byte spread over eight bytes, one per pixel (byte c = column c,
// which is bit 7 - c of the plane byte); [1] is the mirrored spread used
// for horizontally flipped tiles.
constexpr auto kSpread = [] {
  struct Table {
    uint64_t v[2][256];
  } t{};
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 8; c++) {
      t.v[0][i] |= (uint64_t)((i >> (7 - c)) & 1) << (8 * c);
      t.v[1][i] |= (uint64_t)((i >> c) & 1) << (8 * c);
    }
  }
  return t;
}();

// Colours of the eight pixels of a tile row, column c in byte c.
template <int D>
inline uint64_t tile_row_colours(const uint16_t *vram, int a, bool flip) {
  const uint64_t *spread = kSpread.v[flip ? 1 : 0];
  const uint16_t w0 = vram[a & 0x7FFF];
  uint64_t c = spread[w0 & 0xFF] | (spread[w0 >> 8] << 1);
  if (D > 2) {
    const uint16_t w1 = vram[(a + 8) & 0x7FFF];
    c |= (spread[w1 & 0xFF] << 2) | (spread[w1 >> 8] << 3);
  }
  if (D == 8) {
    const uint16_t w2 = vram[(a + 16) & 0x7FFF], w3 = vram[(a + 24) & 0x7FFF];
    c |= (spread[w2 & 0xFF] << 4) | (spread[w2 >> 8] << 5) | (spread[w3 & 0xFF] << 6) | (spread[w3 >> 8] << 7);
  }
  return c;
}

// The four bytes of v widened to four 16-bit lanes.
inline uint64_t bytes_to_lanes(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}

// 1 in every byte of v that is not 0, 0 elsewhere (arithmetic, so noisy
// tiles cost no mispredicted branch per pixel).
inline uint64_t nonzero_bytes(uint64_t v) {
  constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full, k80 = 0x8080808080808080ull;
  return ((((v & k7F) + k7F) | v) & k80) >> 7;
}

// Eight 16-bit line-buffer entries in one vector register, so that a tile
// row is keyed or merged in a few instructions (SSE2 on every x86-64).
typedef uint16_t Lanes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes8 __attribute__((vector_size(8)));

// The eight pixel bytes of a tile row, each widened to its lane.
inline Lanes16 lanes_of(uint64_t colours) {
  Bytes8 b;
  memcpy(&b, &colours, sizeof b);
  return __builtin_convertvector(b, Lanes16);
}
inline Lanes16 load_lanes(const uint16_t *p) {
  Lanes16 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store_lanes(uint16_t *p, Lanes16 v) { memcpy(p, &v, sizeof v); }
// All ones in the lanes that are not 0.
inline Lanes16 nonzero_lanes(Lanes16 v) { return (Lanes16)(v != 0); }
// a where mask is set, b elsewhere.
inline Lanes16 select_lanes(Lanes16 mask, Lanes16 a, Lanes16 b) { return (a & mask) | (b & ~mask); }

}  // namespace ppu_tiles
