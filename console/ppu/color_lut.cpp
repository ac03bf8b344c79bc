// Colour LUT of television display models.
#include "console/ppu/color_lut.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One entry for each 15-bit colour: three channels of 5 bits, 2^15 = 32768.
constexpr int kEntries = 32768;

struct Chroma {
  double x, y;
};
struct Primaries {
  Chroma r, g, b, w;
};
struct Model {
  double gamma, gain, black;
  Primaries p;
};
using Mat3 = double[3][3];

const char *const names[4] = {"Raw", "CRT", "Composite", "Trinitron"};
const char *const setting_names[4] = {"raw", "crt", "composite", "trinitron"};

const Primaries kSrgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.329}};

// Indexed by kind; entry 0 (raw) is unused.
const Model models[4] = {
    {},
    {2.4, 0.92, 0.004, {{0.63, 0.34}, {0.31, 0.595}, {0.155, 0.07}, {0.3127, 0.329}}},
    {2.5, 0.9, 0.012, {{0.63, 0.34}, {0.31, 0.595}, {0.155, 0.07}, {0.3127, 0.329}}},
    {2.35, 0.95, 0.002, {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}, {0.3127, 0.329}}},
};

// Allocated by the first build and reused by later ones; g_active alone says whether the mapping
// applies it.
uint32_t *g_lut = nullptr;
bool g_active = false;

// Cofactors divided by the determinant, with no test for zero: the matrix must be invertible,
// which holds for primaries that do not lie on one line.
void mat_inverse(const Mat3 m, Mat3 out) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  const double k = 1.0 / det;
  out[0][0] = A * k;
  out[0][1] = -(b * i - c * h) * k;
  out[0][2] = (b * f - c * e) * k;
  out[1][0] = B * k;
  out[1][1] = (a * i - c * g) * k;
  out[1][2] = -(a * f - c * d) * k;
  out[2][0] = C * k;
  out[2][1] = -(a * h - b * g) * k;
  out[2][2] = (a * e - b * d) * k;
}

// out must be a different matrix from a and b, as it is written while they are still being read.
void mat_mul(const Mat3 a, const Mat3 b, Mat3 out) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

// Linear RGB in the given primaries to CIE XYZ.
void rgb_to_xyz(const Primaries &p, Mat3 out) {
  const Chroma prim[3] = {p.r, p.g, p.b};
  Mat3 P;
  for (int i = 0; i < 3; i++) {
    // Each column is a primary's XYZ scaled to Y = 1: X = x/y and Z = (1 - x - y)/y.
    P[0][i] = prim[i].x / prim[i].y;
    P[1][i] = 1.0;
    P[2][i] = (1.0 - prim[i].x - prim[i].y) / prim[i].y;
  }
  const double W[3] = {p.w.x / p.w.y, 1.0, (1.0 - p.w.x - p.w.y) / p.w.y};
  Mat3 Pi;
  mat_inverse(P, Pi);
  double S[3];
  // S solves P * S = W: the amounts of the three primaries that add up to the white point. Scaling
  // the columns by S makes RGB (1, 1, 1) land on that white.
  for (int r = 0; r < 3; r++) S[r] = Pi[r][0] * W[0] + Pi[r][1] * W[1] + Pi[r][2] * W[2];
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) out[r][c] = P[r][c] * S[c];
}

uint32_t encode(double v, double black) {
  // A negative value, a colour outside sRGB, becomes the black level; the rest is squeezed from
  // 0-1 into black-1. The sRGB curve follows: with black 0.004, an input of 0 comes out as 13 of
  // 255.
  if (v < 0) {
    v = black;
  } else {
    v = std::fmin(1.0, v) * (1.0 - black) + black;
  }
  if (v >= 1.0) v = 1.0;
  else if (v <= 0.0031308) v = 12.92 * v;
  else v = 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return (uint32_t)(std::fmin(1.0, v) * 255.0 + 0.5);
}

bool build(int kind) {
  if (kind < 1 || kind > 3) return false;
  if (!g_lut) {
    g_lut = new (std::nothrow) uint32_t[kEntries];
    if (!g_lut) {
      g_active = false;
      return false;
    }
  }
  const Model &md = models[kind];
  Mat3 to_xyz, from_srgb, srgb_inv, M;
  rgb_to_xyz(md.p, to_xyz);
  rgb_to_xyz(kSrgb, from_srgb);
  mat_inverse(from_srgb, srgb_inv);
  // The right-hand matrix acts first: model RGB to XYZ, then XYZ to linear sRGB.
  mat_mul(srgb_inv, to_xyz, M);
  for (int i = 0; i < kEntries; i++) {
    // Red is in the low five bits of the index and blue in the top five, the reverse of the packed
    // output, which has red in bits 16-23.
    double c[3] = {(i & 31) / 31.0, ((i >> 5) & 31) / 31.0, (i >> 10) / 31.0};
    for (double &v : c) v = std::fmin(1.0, std::pow(v, md.gamma) * md.gain);
    uint32_t out[3];
    for (int r = 0; r < 3; r++) out[r] = encode(M[r][0] * c[0] + M[r][1] * c[1] + M[r][2] * c[2], md.black);
    g_lut[i] = (out[0] << 16) | (out[1] << 8) | out[2];
  }
  return true;
}

const char *screen_setting() {
  // The environment is read on the first call only; later changes to the variable have no effect.
  static const char *value = getenv("QUELLFORGE_SCREEN");
  return value;
}

}  // namespace

int snes_color_lut_setup() {
  const char *v = screen_setting();
  int kind = 0;
  // An absent, unknown or raw setting returns before g_active is touched, so a mapping already on
  // stays on.
  if (!v || !*v || !snes_color_lut_kind_from_name(v, &kind) || kind == kColorLutRaw) return 0;
  // Switched off before the table is rewritten in place, and left off if the build fails.
  g_active = false;
  if (!build(kind)) return 0;
  g_active = true;
  return 1;
}

int snes_color_lut_setup_kind(int kind) {
  // Unlike snes_color_lut_setup, this switches the mapping off first, so raw (0) and a bad kind or
  // failed build (-1) both end with it off.
  g_active = false;
  if (kind == kColorLutRaw) return 0;
  if (kind < 0 || kind > 3) return -1;
  if (!build(kind)) return -1;
  g_active = true;
  return 1;
}

bool snes_color_lut_active() { return g_active; }

bool snes_color_lut_kind_from_name(const char *name, int *kind) {
  if (!name || !kind) return false;
  // The match is exact, including case, and *kind keeps its value when nothing matches.
  for (int k = 0; k < 4; k++) {
    if (strcmp(name, setting_names[k]) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

const char *snes_color_lut_kind_name(int kind) { return (kind >= 0 && kind <= 3) ? names[kind] : names[0]; }

void snes_color_lut_map(const uint32_t *src, uint32_t *dst, size_t count) {
  if (!src || !dst || count == 0) return;
  if (!g_active || !g_lut) {
    // With no mapping on, the pixels are copied as they are; memmove allows the two ranges to
    // overlap.
    if (src != dst) memmove(dst, src, count * sizeof *dst);
    return;
  }
  for (size_t i = 0; i < count; i++) {
    const uint32_t p = src[i];
    // Keeps the top five bits of each channel and swaps red and blue into table order: 0xFF8040
    // gives 31 | 16 << 5 | 8 << 10 = 0x221F.
    const uint32_t index = ((p >> 19) & 0x1F) | ((p >> 6) & 0x3E0) | ((p << 7) & 0x7C00);
    // The top byte of the source pixel passes through, as table entries have theirs clear.
    dst[i] = (p & 0xFF000000u) | g_lut[index];
  }
}
