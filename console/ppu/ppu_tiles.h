// Pieces shared by the PPU's renderers: the eight pixels of a planar tile
// row as one 64-bit word (pixel c in byte c), helpers that spread such words
// over 16-bit line-buffer entries, and the colour math and brightness of
// eight output pixels at a time.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The line renderers' hot loops come in a second build for AVX2 on x86-64
// with GCC or Clang (ppu_isa.h): the functions between PPU_AVX2_BEGIN and
// PPU_AVX2_END are made for it, whatever the rest of the file is made for,
// and are called only when the processor has it. The same pragmas work for
// the Windows targets, where target_clones does not.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PPU_AVX2_BUILD 1
#include <immintrin.h>
#if defined(__clang__)
#define PPU_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,fma,popcnt,lzcnt\"))), apply_to = function)")
#define PPU_AVX2_END _Pragma("clang attribute pop")
#else
#define PPU_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,fma,popcnt,lzcnt\")")
#define PPU_AVX2_END _Pragma("GCC pop_options")
#endif
#else
#define PPU_AVX2_BUILD 0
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

// The tiles of one background line, left to right: for `count` 8-pixel
// tiles from layer column tx (a multiple of 8; any integer, the map wraps
// every 1024 pixels), fn(n, N, colours) gets the n-th tile's map entry and
// its row's colours. The line's map row is read once into a local copy (32
// entries of the left screen, 32 of the right), so a tile costs one load
// and no address arithmetic. sc is the layer's BGnSC, char_base its
// character base in words, ty its pixel row (0-1023), big its 16 x 16 bit.
template <int D, typename Fn>
[[gnu::always_inline]] inline void for_each_tile(const uint16_t *vram, int sc, int char_base, bool big, int ty, int tx,
                                                 int count, Fn &&fn) {
  const int sh = big ? 4 : 3;
  int row_addr = ((sc & 0xFC) << 8) + (((ty >> sh) & 31) << 5);
  if ((ty & (big ? 0x200 : 0x100)) && (sc & 2)) row_addr += (sc & 1) ? 0x800 : 0x400;
  // A map row never crosses a 1 KiB screen, so each half is contiguous.
  uint16_t map[64];
  memcpy(map, vram + (row_addr & 0x7FFF), 32 * sizeof map[0]);
  memcpy(map + 32, vram + ((row_addr + ((sc & 1) ? 0x400 : 0)) & 0x7FFF), 32 * sizeof map[0]);
  const int fine = ty & 7, lower_half = (ty >> 3) & 1;
  const int first = tx >> 3;
  // One loop for each tile size, so that the loop tests neither.
  auto walk = [&](auto is_big) __attribute__((always_inline)) {
    constexpr bool kBig = decltype(is_big)::value;
    for (int n = 0; n < count; n++) {
      const int column = first + n;  // 8-pixel column
      const uint16_t N = map[(kBig ? column >> 1 : column) & 63];
      int t = N & 0x3FF;
      if (kBig) {
        t += (column & 1) ^ ((N >> 14) & 1);
        if (lower_half != ((N >> 15) & 1)) t += 16;
      }
      const int row = (N & 0x8000) ? 7 - fine : fine;
      fn(n, N, tile_row_colours<D>(vram, char_base + (t & 0x3FF) * 4 * D + row, N & 0x4000));
    }
  };
  if (big) walk(std::true_type{});
  else walk(std::false_type{});
}

// The entries of `tiles` 8 x 8 tiles of a background row at bpp bits per
// pixel (2, 4 or 8) into out[0 .. 8 * tiles - 1], left to right from
// 8-pixel layer column `column` (any integer; the map wraps every 64):
// where a pixel's colour c is not 0, c + base + palette << bpp, base being
// base_hi for tiles of priority 1 and base_lo for the others and palette
// the map entry's (0-7); 0 where c is 0. `merge`: each entry of out
// becomes the larger of it and the pixel's instead. sc is the layer's
// BGnSC, char_base its character base in words and ty its pixel row
// (0-1023). Drawn by the live compositor's wide loops (ppu_render.cpp), in
// the build ppu_isa() names.
void background_row_entries(const uint16_t *vram, int bpp, int sc, int char_base, int ty, int column, int tiles,
                            uint16_t base_lo, uint16_t base_hi, bool merge, uint16_t *out);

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

// The eight pixel bytes of a tile row, each widened to its lane (one byte
// unpack against zero).
inline Lanes16 lanes_of(uint64_t colours) {
  typedef uint64_t Quads __attribute__((vector_size(16)));
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  const Bytes16 b = (Bytes16)(Quads{colours, 0});
  return (Lanes16)__builtin_shufflevector(b, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Lanes16 load_lanes(const uint16_t *p) {
  Lanes16 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store_lanes(uint16_t *p, Lanes16 v) { memcpy(p, &v, sizeof v); }
// All ones in the lanes that are 0, or that are not.
inline Lanes16 zero_lanes(Lanes16 v) { return (Lanes16)(v == 0); }
inline Lanes16 nonzero_lanes(Lanes16 v) { return ~zero_lanes(v); }
// a where mask is set, b elsewhere.
inline Lanes16 select_lanes(Lanes16 mask, Lanes16 a, Lanes16 b) { return (a & mask) | (b & ~mask); }
inline Lanes16 splat(int v) { return Lanes16{} + (uint16_t)v; }

// ---------------------------------------------------------------------------
// Output pixels

// expand5(v) * bright / 15 in each lane (v 0-31), given m = 17 * bright.
// With x = expand5(v) * bright (at most 3825), x / 15 rounded down is
// (x + 1) * 0x1111 >> 16; written as y = (x + 1) * 17 (fits 16 bits) and
// y * 257 >> 16 = (y >> 8) + ((y >> 8) + (y & 255) >> 8), it needs no
// widening multiply. At full brightness (m = 255) that is expand5(v)
// itself: kFullBright leaves the scaling out.
template <bool kFullBright = false>
inline Lanes16 scaled_lanes(Lanes16 v, Lanes16 m) {
  const Lanes16 e = (v << 3) | (v >> 2);
  if (kFullBright) return e;
  const Lanes16 y = e * m + 17;
  const Lanes16 hi = y >> 8;
  return hi + ((hi + (y & 255)) >> 8);
}

// Colour math on the three 5-bit fields of every 16-bit lane of V at once
// (BGR555 colours, bit 15 clear): c + o with each field clamped to 31, or
// (kSubtract) c - o with each field clamped to 0, halved first where
// `halve` is set (kHalf; a field's halved sum never clamps). A sum's
// carries out of the fields turn into fields of 31, a difference's borrows,
// seen in guard bits above the fields (red and blue, then green, apart),
// into fields of 0. The result goes to m (a return value of a 32-byte
// vector would be another calling convention without AVX).
template <bool kSubtract, bool kHalf, typename V>
[[gnu::always_inline]] inline void field_math(const V &c, const V &o, const V &halve, V &m) {
  if (!kSubtract) {
    // Each field's halved sum (no carry leaves a field); its top bit is the
    // sum's carry.
    const V x = c ^ o;
    const V half_sum = (c & o) + ((x & 0x7BDE) >> 1);
    const V carry = half_sum & 0x4210;
    m = ((half_sum ^ carry) << 1) | (x & 0x0421) | ((carry << 1) - (carry >> 4));
    if (kHalf) m = (half_sum & halve) | (m & ~halve);
  } else {
    const V rb = ((c & 0x7C1F) | 0x8020) - (o & 0x7C1F);
    const V g = ((c & 0x03E0) | 0x0400) - (o & 0x03E0);
    const V rb_kept = rb & 0x8020, g_kept = g & 0x0400;
    m = (rb & (rb_kept - (rb_kept >> 5))) | (g & (g_kept - (g_kept >> 5)));
    if (kHalf) m = (((m >> 1) & 0x3DEF) & halve) | (m & ~halve);
  }
}

// expand5 of the fields of every lane of v (BGR555, bit 15 clear) in place:
// blue | green << 8 into lo, red into hi.
template <typename V>
[[gnu::always_inline]] inline void expand_fields(const V &v, V &lo, V &hi) {
  const V bg = (v >> 10) | ((v << 3) & 0x1F00), r = v & 31;
  lo = (bg << 3) | ((bg >> 2) & 0x0707);
  hi = (r << 3) | (r >> 2);
}

#if defined(__SSE2__)
// expand_fields for eight lanes by 16-bit products, fewer steps where each
// operation takes two operands: expand5(x) = (x << 3) | (x >> 2) is
// x * 33 >> 2, which for a field at bits 10-14 is the high half of its
// product with 528, for red moved to bits 11-15 the high half of that with
// 264, and for green (bits 5-9) times 66 is the result at bits 8-15 with two
// bits of the product below it that the mask clears.
inline void expand_fields_by_products(Lanes16 v, Lanes16 &lo, Lanes16 &hi) {
  __m128i x;
  memcpy(&x, &v, sizeof x);
  const __m128i b = _mm_mulhi_epu16(_mm_and_si128(x, _mm_set1_epi16(0x7C00)), _mm_set1_epi16(528));
  const __m128i g = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(x, _mm_set1_epi16(0x03E0)), _mm_set1_epi16(66)),
                                  _mm_set1_epi16((short)0xFF00));
  const __m128i l = _mm_or_si128(b, g), h = _mm_mulhi_epu16(_mm_slli_epi16(x, 11), _mm_set1_epi16(264));
  memcpy(&lo, &l, sizeof lo);
  memcpy(&hi, &h, sizeof hi);
}
#endif

// Colour math and brightness of eight pixels, one BGR555 colour per lane
// (bit 15 ignored): where `math` is set each component becomes c + o
// clamped to 31, or c - o clamped to 0 (`subtract`), halved first where
// `halve` is set; then every component is expanded to 8 bits and scaled by
// the brightness (bright17 = 17 * brightness in every lane). The pixels are
// stored as B, G, R, 0. Pixels with and without math cost the same and no
// branch. kFullBright: bright17 is 255.
template <bool kFullBright = false>
inline void blend_and_scale(Lanes16 c, Lanes16 o, Lanes16 math, Lanes16 halve, bool subtract, Lanes16 bright17,
                            uint8_t *out) {
  c &= 0x7FFF;
  o &= 0x7FFF;
  Lanes16 m;
  if (subtract) field_math<true, true>(c, o, halve, m);
  else field_math<false, true>(c, o, halve, m);
  const Lanes16 v = select_lanes(math, m, c);
  Lanes16 lo, hi;
  if (kFullBright) {
    expand_fields(v, lo, hi);
  } else {
    lo = scaled_lanes((v >> 10) & 31, bright17) | (scaled_lanes((v >> 5) & 31, bright17) << 8);
    hi = scaled_lanes(v & 31, bright17);
  }
  const Lanes16 px[2] = {__builtin_shufflevector(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11),
                         __builtin_shufflevector(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15)};
  memcpy(out, px, sizeof px);
}

}  // namespace ppu_tiles
