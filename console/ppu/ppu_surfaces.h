// Host surfaces the PPU can draw into besides the frame buffer: the
// high-definition Mode 7 surface, the five overlay surfaces (BG1-BG4 and
// sprites lifted out of the picture) and the Mode 2 layer capture.
#pragma once
#include <cstddef>
#include <cstdint>

struct Ppu;

// ---------------------------------------------------------------------------
// HD Mode 7 (ppu_m7hd.cpp): the Mode 7 background at 1-4 times the console
// resolution. Console line y (1-224) fills surface rows (y - 1) * scale to
// (y - 1) * scale + scale - 1; console column x fills surface columns
// (x + extra_left_right) * scale onwards. Pixels are 0x00RRGGBB.

// Binds the surface (pixels null: clears the binding and succeeds).
// Refused, keeping the old binding: no PPU, width outside 256-800 or odd,
// height outside 1-240, scale outside 1-4, pixels or pitch not a multiple
// of 4, pitch below width * scale * 4, or size below pitch * scale * height.
bool PpuBindMode7HdSurface(Ppu *ppu, uint32_t *pixels, size_t size, uint64_t pitch, uint32_t width,
                           uint32_t height, uint32_t scale);
// Renders console line `line` into the bound surface; the line driver calls
// it after drawing each line.
void PpuDrawMode7HdLine(Ppu *ppu, int line);

// ---------------------------------------------------------------------------
// Overlay surfaces (ppu_overlay.cpp): slot 0-3 = BG1-BG4, slot 4 = sprites.
// A surface row holds pitch / 4 pixels (0xAARRGGBB) with the 256 console
// columns centred in it; row line - 1 shows line `line`, so a surface has at
// least 224 rows.

enum { kPpuOverlaySlots = 5, kPpuOverlaySprites = 4 };

// pixels null clears the slot (binding and rectangle). Otherwise the pitch
// must be 1024-3200 bytes and a multiple of 4.
bool PpuBindOverlaySurface(Ppu *ppu, int slot, uint32_t *pixels, uint32_t pitch);
void PpuClearOverlayBindings(Ppu *ppu);
void PpuClearOverlayCaptures(Ppu *ppu);
// Rectangle of the widened screen lifted into the slot's surface, clipped
// to columns -272..527 and lines 0..239; bit 0 of `cut` removes it from the
// normal picture. False when the slot or the clipped rectangle is invalid.
bool PpuSetOverlayCapture(Ppu *ppu, int slot, int x, int y, int width, int height, int cut);
// Sprites first .. first + count - 1 go to the sprite slot (its rectangle
// must be set).
bool PpuSetOverlayOamRange(Ppu *ppu, int first, int count);
// Writes the slot's line buffer into surface row line - 1.
void PpuWriteOverlayRenderLine(Ppu *ppu, int slot, int line);
// Clears row line - 1 of every bound overlay surface.
void PpuClearOverlayRows(Ppu *ppu, int line);
// True when a bound slot's rectangle covers line `line`.
bool PpuOverlayCoversLine(const Ppu *ppu, int slot, int line);

// ---------------------------------------------------------------------------
// Mode 2 layer capture (ppu_overlay.cpp): one 4-bpp layer per line as
// colour | palette * 16, and BG1's palette * 16 at every column.

// Layer 0 (BG1) or 1 (BG2) switches the capture on; anything else off.
// Returns the setting (0 off, 1 BG1, 2 BG2).
int PpuSetMode2LayerCapture(Ppu *ppu, int layer);
// The capture rows (224 x 256), or null while the capture is off.
const uint8_t (*PpuGetMode2LayerCapture(const Ppu *ppu))[256];
const uint8_t (*PpuGetMode2Bg1Palette(const Ppu *ppu))[256];
// Captures layer `layer` of the main screen's line `line` (1-224).
void PpuCaptureBackground_4bpp(Ppu *ppu, int line, int sub_screen, int layer);
