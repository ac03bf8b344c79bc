// Overlay surfaces and the Mode 2 layer capture.
#include <algorithm>
#include <cstring>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"
#include "console/ppu/ppu_surfaces.h"

namespace {

// Keeps the surfaces and rectangles of the overlay slots, turns captured lines of colour indexes
// into pixels on them, and separately decodes a Mode 2 background into per-pixel arrays. A slot
// takes a line once it has both a surface and a rectangle; the order of binding and setting does
// not matter, but unbinding also drops the rectangle. overlay_line must hold the line's indexes
// before it is written out. The Mode 2 capture uses none of this and reads VRAM, scroll and window
// registers directly.
constexpr int kOrigin = kPpuLineOrigin;
constexpr int kMinCol = -272, kMaxColEnd = 528;  // rectangle columns
constexpr int kMaxLineEnd = 240;

inline bool valid_slot(int slot) { return slot >= 0 && slot < kPpuOverlaySlots; }

// An all-zero capture counts as unset, which is why clearing with memset switches a slot off.
inline bool rect_set(const OverlayCapture &c) { return c.x0 < c.x1 && c.y0 < c.y1; }

// Columns left of console column 0 in a surface row.
inline int surface_left(uint32_t pitch) { return std::max(0, ((int)(pitch / 4) - 256) / 2); }

inline const uint16_t *vram_of(const Ppu *ppu) { return ppu->vram_override ? ppu->vram_override : ppu->vram; }

}  // namespace

bool PpuBindOverlaySurface(Ppu *ppu, int slot, uint32_t *pixels, uint32_t pitch) {
  if (!ppu || !valid_slot(slot)) return false;
  if (!pixels) {
    ppu->overlay_pixels[slot] = nullptr;
    ppu->overlay_pitch[slot] = 0;
    memset(&ppu->overlay_capture[slot], 0, sizeof ppu->overlay_capture[slot]);
    return true;
  }
  // 1024 bytes are the 256 console columns; with the multiple-of-4 test the largest pitch accepted
  // is 3200, or 800 pixels.
  if (pitch < 1024 || pitch > 3203 || pitch % 4) return false;
  ppu->overlay_pixels[slot] = pixels;
  ppu->overlay_pitch[slot] = pitch;
  return true;
}

void PpuClearOverlayBindings(Ppu *ppu) {
  if (!ppu) return;
  for (int s = 0; s < kPpuOverlaySlots; s++) PpuBindOverlaySurface(ppu, s, nullptr, 0);
}

void PpuClearOverlayCaptures(Ppu *ppu) {
  if (ppu) memset(ppu->overlay_capture, 0, sizeof ppu->overlay_capture);
}

bool PpuSetOverlayCapture(Ppu *ppu, int slot, int x, int y, int width, int height, int cut) {
  if (!ppu || !valid_slot(slot) || width <= 0 || height <= 0) return false;
  // The sums are made in long long so a huge width cannot overflow. x = -300 with width 400 is cut
  // to columns -272 to 99.
  const long long x0 = std::max<long long>(x, kMinCol), x1 = std::min<long long>((long long)x + width, kMaxColEnd);
  const long long y0 = std::max<long long>(y, 0), y1 = std::min<long long>((long long)y + height, kMaxLineEnd);
  if (x0 >= x1 || y0 >= y1) return false;
  OverlayCapture &c = ppu->overlay_capture[slot];
  c.x0 = (int16_t)x0;
  c.x1 = (int16_t)x1;
  c.y0 = (int16_t)y0;
  c.y1 = (int16_t)y1;
  c.cut = (uint8_t)(cut & 1);
  // Every new rectangle resets the sprite range, so PpuSetOverlayOamRange has to be called after
  // this one.
  c.oam_first = 0;
  c.oam_count = slot == kPpuOverlaySprites ? 128 : 0;
  return true;
}

bool PpuSetOverlayOamRange(Ppu *ppu, int first, int count) {
  // Comparing with 128 - first avoids overflow in first + count; from entry 120 at most 8 sprites
  // fit.
  if (!ppu || first < 0 || first >= 128 || count <= 0 || count > 128 - first) return false;
  OverlayCapture &c = ppu->overlay_capture[kPpuOverlaySprites];
  if (!rect_set(c)) return false;
  c.oam_first = (uint8_t)first;
  c.oam_count = (uint8_t)count;
  return true;
}

bool PpuOverlayCoversLine(const Ppu *ppu, int slot, int line) {
  if (!ppu || !valid_slot(slot) || !ppu->overlay_pixels[slot] || !ppu->overlay_pitch[slot]) return false;
  const OverlayCapture &c = ppu->overlay_capture[slot];
  return rect_set(c) && line - 1 >= c.y0 && line - 1 < c.y1;
}

void PpuWriteOverlayRenderLine(Ppu *ppu, int slot, int line) {
  if (!PpuOverlayCoversLine(ppu, slot, line)) return;
  const OverlayCapture &c = ppu->overlay_capture[slot];
  const uint32_t pitch = ppu->overlay_pitch[slot];
  const int left = surface_left(pitch);
  // The columns written are those shared by surface, rectangle and line buffer. A pitch of 1600
  // holds 400 pixels, 72 of them left of column 0, so x runs from -72 to 327 at most.
  const int from = std::max({-left, (int)c.x0, -kOrigin});
  const int to = std::min({(int)(pitch / 4) - left, (int)c.x1, kPpuLineEntries - kOrigin});
  uint32_t *row = ppu->overlay_pixels[slot] + (size_t)(line - 1) * (pitch / 4);
  const uint16_t *buf = ppu->overlay_line[slot];
  const uint8_t *lut = ppu->brightness_lut;
  for (int x = from; x < to; x++) {
    // The cast strips depth and layer code. Index 0 is written as a fully clear pixel, replacing
    // what the surface held, and others get full alpha.
    const uint8_t index = (uint8_t)buf[x + kOrigin];
    uint32_t v = 0;
    if (index) {
      const uint16_t col = ppu->cgram[index];
      v = 0xFF000000u | ((uint32_t)lut[col & 31] << 16) | ((uint32_t)lut[(col >> 5) & 31] << 8) |
          lut[(col >> 10) & 31];
    }
    row[x + left] = v;
  }
}

void PpuClearOverlayRows(Ppu *ppu, int line) {
  if (!ppu || line < 1) return;
  // Whole rows are cleared whatever the rectangle. The surface's height is not stored, so the
  // caller must keep `line` within it.
  for (int s = 0; s < kPpuOverlaySlots; s++) {
    if (!ppu->overlay_pixels[s] || !ppu->overlay_pitch[s]) continue;
    const uint32_t pitch = ppu->overlay_pitch[s];
    memset(ppu->overlay_pixels[s] + (size_t)(line - 1) * (pitch / 4), 0, pitch);
  }
}

// ---------------------------------------------------------------------------
// Mode 2 layer capture

int PpuSetMode2LayerCapture(Ppu *ppu, int layer) {
  if (!ppu) return 0;
  // Stored as layer + 1 so that 0 can mean off; any layer but 0 and 1 turns the capture off.
  ppu->mode2_capture_layer = (uint8_t)(layer == 0 || layer == 1 ? layer + 1 : 0);
  return ppu->mode2_capture_layer;
}

const uint8_t (*PpuGetMode2LayerCapture(const Ppu *ppu))[256] {
  return ppu && ppu->mode2_capture_layer ? ppu->mode2_capture : nullptr;
}

const uint8_t (*PpuGetMode2Bg1Palette(const Ppu *ppu))[256] { return ppu ? ppu->mode2_bg1_palette : nullptr; }

void PpuCaptureBackground_4bpp(Ppu *ppu, int line, int sub_screen, int layer) {
  if (!ppu || sub_screen || line < 1 || line > 224 || !ppu->mode2_capture_layer || layer < 0 || layer > 1) return;
  // While a capture is on, BG1 records its palettes even when BG2 is the layer captured.
  const bool capture = layer == ppu->mode2_capture_layer - 1;
  const bool palette = layer == 0;
  if (!capture && !palette) return;
  uint8_t *cap = ppu->mode2_capture[line - 1];
  uint8_t *pal = ppu->mode2_bg1_palette[line - 1];
  // Cleared before the layer's enable bit is tested, so a hidden layer reads as zeros and not as
  // an earlier frame's data.
  if (capture) memset(cap, 0, 256);
  if (palette) memset(pal, 0, 256);
  if (!((ppu->tm & g_snes_ppu_dbg_layer_mask) >> layer & 1)) return;

  PpuWindows win;
  if ((ppu->tmw >> layer) & 1) PpuWindows_CalcWithExtra(&win, ppu, layer, line, ppu->extra_left_cur, ppu->extra_right_cur);
  else PpuWindows_Clear(&win, ppu, layer, line);

  const uint16_t *vram = vram_of(ppu);
  const bool big = (ppu->bgmode >> (4 + layer)) & 1;
  // A screen is 32 tiles wide, 256 or 512 pixels, so the next scroll bit up selects the
  // neighbouring screen.
  const int shift = big ? 4 : 3, high = big ? 0x200 : 0x100;
  const int sc = ppu->bgsc[layer];
  const int ty = (line + ppu->vofs[layer]) & 0x3FF;
  int row_addr = ((sc & 0xFC) << 8) + (((ty >> shift) & 31) << 5);
  // The lower screens follow one screen (0x400 words) later, or two when the map is also two
  // screens wide.
  if ((ty & high) && (sc & 2)) row_addr += (sc & 1) ? 0x800 : 0x400;
  const int nba = layer == 0 ? ppu->bg12nba & 15 : ppu->bg12nba >> 4;
  const int base = nba << 12;
  for (int i = 0; i < win.nr; i++) {
    if ((win.bits >> i) & 1) continue;
    // The arrays hold console columns only, so margins are cut off.
    const int from = std::max<int>(win.edges[i], 0), to = std::min<int>(win.edges[i + 1], 256);
    for (int x = from; x < to; x++) {
      const int tx = (x + ppu->hofs[layer]) & 0x3FF;
      int addr = row_addr + ((tx >> shift) & 31);
      if ((tx & high) && (sc & 1)) addr += 0x400;
      const uint16_t N = vram[addr & 0x7FFF];
      int t = N & 0x3FF;
      if (big) {
        // Picks the 8 x 8 quarter of a big tile: the right half is one tile on, the lower half 16,
        // and a flip bit swaps the halves.
        if (((tx >> 3) & 1) ^ ((N >> 14) & 1)) t += 1;
        if (((ty >> 3) & 1) != ((N >> 15) & 1)) t += 16;
      }
      const int row = (N & 0x8000) ? 7 - (ty & 7) : (ty & 7);
      const int b = (N & 0x4000) ? (tx & 7) : 7 - (tx & 7);
      // A tile takes 16 words, with planes 0-1 in the first eight and 2-3 in the rest: tile 3, row
      // 2 reads words 50 and 58 from the base.
      const int a = base + (t & 0x3FF) * 16 + row;
      const uint16_t w0 = vram[a & 0x7FFF], w1 = vram[(a + 8) & 0x7FFF];
      const int colour = ((w0 >> b) & 1) | (((w0 >> (b + 8)) & 1) << 1) | (((w1 >> b) & 1) << 2) |
                         (((w1 >> (b + 8)) & 1) << 3);
      const uint8_t p16 = (uint8_t)(((N >> 10) & 7) << 4);
      // Transparent pixels stay 0; palette 2 with colour 5 gives 0x25. The palette array is filled
      // for transparent pixels too.
      if (capture && colour) cap[x] = (uint8_t)(colour | p16);
      if (palette) pal[x] = p16;
    }
  }
}
