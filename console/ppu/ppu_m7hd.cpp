// High-definition Mode 7: every console pixel of an eligible Mode 7 line
// becomes scale x scale sub-pixels, each sampled from the Mode 7 map at its
// own position; other lines are copied from the frame buffer, enlarged by
// pixel repetition.
#include <cmath>
#include <cstring>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"
#include "console/ppu/ppu_surfaces.h"

namespace {

// Draws one console line at a time into a separately bound, enlarged surface. A line is either
// cleared, copied from the frame buffer with pixels repeated, or composed again from the Mode 7
// map, the sprite line, the windows and colour math at sub-pixel positions. The frame buffer line
// and obj_line must therefore be ready before the draw call. Per-column results sit in static
// arrays, so two lines must not be drawn at the same time.
constexpr int kOrigin = kPpuLineOrigin;
constexpr uint16_t kBackdrop = 0x0500;

// Moves bit 12 into the 16-bit sign position and shifts back, so 0x1FFF becomes -1.
inline int sext13(uint16_t v) { return (int)(int16_t)(uint16_t)(v << 3) >> 3; }
// A Mode 7 offset of 13 bits taken as a signed 10-bit value.
inline int clip10(int n) { return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF); }

// A line refused here is copied from the frame buffer, so effects that the sub-pixel loop does not
// reproduce still show, at console resolution.
bool eligible(const Ppu *ppu, int line) {
  if ((ppu->bgmode & 7) != 7 || (ppu->inidisp & 0x80)) return false;
  if (ppu->setini & 0x49) return false;  // EXTBG, pseudo-hires, interlace
  if (ppu->cgwsel & 1) return false;      // direct colour
  // BG1 mosaic matters only with a nonzero size; size 0 leaves single pixels.
  if ((ppu->mosaic & 1) && (ppu->mosaic >> 4)) return false;
  if (ppu->ws_line_enhancer || (ppu->ws_hud_flags & 0x80)) return false;
  for (int s = 0; s < kPpuOverlaySlots; s++)
    if (PpuOverlayCoversLine(ppu, s, line)) return false;
  return true;
}

// Per column of [-left, 256 + right): set where the layer's window covers
// it (only meaningful when the caller enables the window).
void window_columns(const Ppu *ppu, int layer, int line, bool *inside) {
  PpuWindows w;
  PpuWindows_CalcWithExtra(&w, ppu, layer, line, ppu->extra_left_cur, ppu->extra_right_cur);
  for (int i = 0; i < w.nr; i++) {
    const bool in = (w.bits >> i) & 1;
    for (int x = w.edges[i]; x < w.edges[i + 1]; x++) inside[x + kOrigin] = in;
  }
}

// Where BG1 (layer 0) or sprites (layer 4) show on a screen.
void visible_columns(const Ppu *ppu, int layer, int screen, int line, int x0, int x1, bool *vis) {
  const uint8_t enables = (screen ? ppu->ts : ppu->tm) & g_snes_ppu_dbg_layer_mask;
  const uint8_t windows = screen ? ppu->tsw : ppu->tmw;
  if (!((enables >> layer) & 1)) {
    for (int x = x0; x < x1; x++) vis[x + kOrigin] = false;
    return;
  }
  if (!((windows >> layer) & 1)) {
    for (int x = x0; x < x1; x++) vis[x + kOrigin] = true;
    return;
  }
  static bool inside[kPpuLineEntries];
  window_columns(ppu, layer, line, inside);
  // The window masks the layer, so a column shows where it is not inside.
  for (int x = x0; x < x1; x++) vis[x + kOrigin] = !inside[x + kOrigin];
}

void clear_rows(Ppu *ppu, int line) {
  const uint32_t scale = ppu->m7hd_scale;
  for (uint32_t r = 0; r < scale; r++) {
    uint8_t *row = reinterpret_cast<uint8_t *>(ppu->m7hd_pixels) + ((uint64_t)(line - 1) * scale + r) * ppu->m7hd_pitch;
    memset(row, 0, (size_t)ppu->m7hd_width * scale * 4);
  }
}

uint32_t *surface_row(Ppu *ppu, int line, uint32_t r) {
  // The pitch counts bytes, so the offset is added to a byte pointer, and in 64 bits to keep the
  // product from wrapping.
  return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(ppu->m7hd_pixels) +
                                      ((uint64_t)(line - 1) * ppu->m7hd_scale + r) * ppu->m7hd_pitch);
}

void copy_line(Ppu *ppu, int line) {
  const uint32_t scale = ppu->m7hd_scale, width = ppu->m7hd_width;
  const uint32_t *src = reinterpret_cast<const uint32_t *>(ppu->pixels + (size_t)(line - 1) * ppu->pitch);
  uint32_t *dst = surface_row(ppu, line, 0);
  if (scale == 1) {
    memcpy(dst, src, (size_t)width * 4);
    return;
  }
  // Only the first row is built pixel by pixel, the others are copies of it. At scale 3, source
  // pixel 5 fills entries 15-17.
  for (uint32_t x = 0; x < width; x++)
    for (uint32_t s = 0; s < scale; s++) dst[x * scale + s] = src[x];
  for (uint32_t r = 1; r < scale; r++) memcpy(surface_row(ppu, line, r), dst, (size_t)width * scale * 4);
}

// Colour index of the Mode 7 map at texel (X, Y); 0 is transparent.
inline int sample(const Ppu *ppu, const uint16_t *vram, int X, int Y) {
  // The unsigned casts turn negative coordinates into huge values, so one comparison catches both
  // sides of the map.
  const bool outside = (unsigned)X > 1023 || (unsigned)Y > 1023;
  int tile;
  if (outside) {
    switch (ppu->m7sel & 0xC0) {
      case 0x80: return 0;
      // Outside the map tile 0 repeats, and the low three bits of X and Y still pick the texel
      // within it.
      case 0xC0: tile = 0; break;
      default:
        X &= 1023;
        Y &= 1023;
        tile = vram[((Y >> 3) & 127) * 128 + ((X >> 3) & 127)] & 0xFF;
        break;
    }
  } else {
    tile = vram[((Y >> 3) & 127) * 128 + ((X >> 3) & 127)] & 0xFF;
  }
  // Map and pixels share the same words: the tile number is the low byte, the colour the high
  // byte. Tile 2 at X = 11, Y = 5 reads word 2 * 64 + 5 * 8 + 3 = 171.
  return vram[(tile * 64 + (Y & 7) * 8 + (X & 7)) & 0x7FFF] >> 8;
}

}  // namespace

bool PpuBindMode7HdSurface(Ppu *ppu, uint32_t *pixels, size_t size, uint64_t pitch, uint32_t width,
                           uint32_t height, uint32_t scale) {
  if (!ppu) return false;
  if (!pixels) {
    ppu->m7hd_pixels = nullptr;
    ppu->m7hd_pitch = 0;
    ppu->m7hd_width = ppu->m7hd_height = ppu->m7hd_scale = 0;
    return true;
  }
  // All checks come before the first store, so a refused surface leaves the earlier binding in
  // place.
  if (width < 256 || width > 800 || (width & 1)) return false;
  if (height < 1 || height > 240 || scale < 1 || scale > 4) return false;
  if ((reinterpret_cast<uintptr_t>(pixels) & 3) || (pitch & 3)) return false;
  if (pitch < (uint64_t)width * scale * 4) return false;
  const uint64_t rows = (uint64_t)height * scale;
  // Dividing first shows that pitch * rows fits in 64 bits before it is multiplied; rows is at
  // least 1 by now.
  if (pitch > UINT64_MAX / rows || size < pitch * rows) return false;
  ppu->m7hd_pixels = pixels;
  ppu->m7hd_pitch = pitch;
  ppu->m7hd_width = width;
  ppu->m7hd_height = height;
  ppu->m7hd_scale = scale;
  return true;
}

void PpuDrawMode7HdLine(Ppu *ppu, int line) {
  // Lines past 224 are left untouched even when the surface is taller.
  if (!ppu || !ppu->m7hd_pixels || line < 1 || (uint32_t)line > ppu->m7hd_height || line > 224) return;
  const uint32_t width = ppu->m7hd_width;
  // copy_line takes `width` pixels straight from the frame buffer row, so both must have the same
  // layout; a margin of 72 needs a width of 400.
  if (!ppu->pixels || width != 256u + 2u * ppu->extra_left_right || ppu->pitch < width * 4) {
    clear_rows(ppu, line);
    return;
  }
  const int scale = (int)ppu->m7hd_scale;
  if (scale == 1 || !eligible(ppu, line)) {
    copy_line(ppu, line);
    return;
  }
  // The loops below fill only the current margins. With extra_left_right 72 and extra_left_cur 40,
  // columns -72 to -41 keep this zero.
  clear_rows(ppu, line);

  const int M = ppu->extra_left_right;
  const int x0 = -(int)ppu->extra_left_cur, x1 = 256 + ppu->extra_right_cur;
  static bool bg_main[kPpuLineEntries], obj_main[kPpuLineEntries], bg_sub[kPpuLineEntries];
  static bool cwin[kPpuLineEntries];
  visible_columns(ppu, 0, 0, line, x0, x1, bg_main);
  visible_columns(ppu, 4, 0, line, x0, x1, obj_main);
  visible_columns(ppu, 0, 1, line, x0, x1, bg_sub);
  window_columns(ppu, 5, line, cwin);

  // Matrix set-up in texels.
  const double Ma = ppu->m7a / 256.0, Mb = ppu->m7b / 256.0, Mc = ppu->m7c / 256.0, Md = ppu->m7d / 256.0;
  const int X0 = sext13(ppu->m7x), Y0 = sext13(ppu->m7y);
  // clip10 wraps the scroll distance while keeping its sign: 1030 becomes 6 and -1030 becomes -6.
  const int dx = clip10(sext13(ppu->m7hofs) - X0), dy = clip10(sext13(ppu->m7vofs) - Y0);
  // The live compositor's line number, so sub-pixel (0, 0) of a console
  // pixel samples where the frame buffer's pixel does.
  const int y = (ppu->m7sel & 2) ? 255 - (line & 0xFF) : line;
  // X and Y are the texel position of column 0 in the line's first sub-row; the loops add only
  // steps to them.
  double X = Ma * dx + Mb * (dy + y) + X0, Y = Mc * dx + Md * (dy + y) + Y0;
  double stepx = Ma, stepy = Mc, rowx = Mb, rowy = Md;
  // Horizontal flip starts at column 255 and walks backwards, so column x samples where 255 - x
  // would.
  if (ppu->m7sel & 1) {
    X += 255 * Ma;
    Y += 255 * Mc;
    stepx = -Ma;
    stepy = -Mc;
  }
  if (ppu->m7sel & 2) rowx = -Mb, rowy = -Md;

  const uint16_t *vram = ppu->vram_override ? ppu->vram_override : ppu->vram;
  const uint8_t *lut = ppu->brightness_lut;
  const uint8_t cgwsel = ppu->cgwsel, cgadsub = ppu->cgadsub;
  const int clip_mode = cgwsel >> 6, prevent_mode = (cgwsel >> 4) & 3;
  const bool add_sub = cgwsel & 2, half = cgadsub & 0x40, subtract = cgadsub & 0x80;
  const uint16_t fixed = ppu->fixed_color;

  for (int r = 0; r < scale; r++) {
    uint32_t *row = surface_row(ppu, line, (uint32_t)r);
    for (int x = x0; x < x1; x++) {
      const int i = x + kOrigin;
      // Sprites, visibility and windows are looked up per console column, so only the background
      // gains detail.
      const uint16_t obj = ppu->obj_line[i];
      const bool cw = cwin[i];
      // clip_mode blackens the main colour never (0), outside (1), inside (2) or everywhere (3).
      // The gate below allows math everywhere (0), inside (1), outside (2) or nowhere (3).
      const bool clip = clip_mode == 3 || (clip_mode == 1 && !cw) || (clip_mode == 2 && cw);
      const bool gate = prevent_mode == 0 || (prevent_mode == 1 && cw) || (prevent_mode == 2 && !cw);
      for (int s = 0; s < scale; s++) {
        const double u = x + (double)s / scale, v = (double)r / scale;
        // floor rather than a plain cast, which would round -0.25 to texel 0 instead of -1 and
        // double the texel at zero.
        const int sx = (int)std::floor(X + stepx * u + rowx * v);
        const int sy = (int)std::floor(Y + stepy * u + rowy * v);
        const int index = sample(ppu, vram, sx, sy);
        const uint16_t bg = index ? (uint16_t)(0x5000 | index) : kBackdrop;
        uint16_t main = kBackdrop;
        if (bg_main[i] && index) main = bg;
        // Whole entries are compared, so the depth in the top bits decides: a sprite at 0x64xx
        // covers BG1's 0x50xx, while 0x24xx only beats the backdrop.
        if (obj_main[i] && obj > main) main = obj;
        const bool sub_clear = !(bg_sub[i] && index);
        const int layer = (main >> 8) & 15;
        const uint16_t c = ppu->cgram[main & 0xFF];
        int comp[3] = {c & 31, (c >> 5) & 31, (c >> 10) & 31};
        if (clip) comp[0] = comp[1] = comp[2] = 0;
        // The layer limit leaves out code 6, sprites without math, and keeps its shift from
        // reading bit 6 of cgadsub, the halving flag.
        const bool math = layer <= 5 && ((cgadsub >> layer) & 1) && gate;
        if (math) {
          const uint16_t op = (add_sub && !sub_clear) ? ppu->cgram[index] : fixed;
          // Halving is dropped for a clipped colour and when the fixed colour stands in for a
          // transparent sub screen.
          const bool halve = half && !clip && !(add_sub && sub_clear);
          const int o[3] = {op & 31, (op >> 5) & 31, (op >> 10) & 31};
          for (int k = 0; k < 3; k++) {
            int t = subtract ? comp[k] - o[k] : comp[k] + o[k];
            // Halving comes before the clamp: 20 + 16 = 36 gives 18, where clamping first would
            // give 15.
            if (halve) t >>= 1;
            comp[k] = t < 0 ? 0 : (t > 31 ? 31 : t);
          }
        }
        // M moves the leftmost margin column to pixel 0. The top byte stays zero.
        row[(x + M) * scale + s] = ((uint32_t)lut[comp[0]] << 16) | ((uint32_t)lut[comp[1]] << 8) | lut[comp[2]];
      }
    }
  }
}
