// Widescreen and extra space: setters for the widened-picture settings of
// the Ppu record (side margins, per-layer policies, HUD handling, window
// widening, sprite hints, line enhancer) and the routines that merge a
// layer's line into the widened line buffers.
//
// Line buffers here are the PPU's 800-entry rows: column x at entry
// x + kPpuLineOrigin (columns -272 to 527). When two entries meet, the
// larger one wins.
#pragma once
#include <cstdint>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"

enum {
  kPpuMaxExtraSpace = 272,
  kPpuMaxExtraBottom = 16,
};

// Extra space. Both width setters clear the policy block (ppu->ws), so a
// host sets the width first and the policies after.
void PpuSetExtraSpace(Ppu *ppu, uint16_t width);
void PpuSetExtraSpaceCentered(Ppu *ppu, uint16_t width);
void PpuSetExtraSideSpace(Ppu *ppu, int left, int right, int bottom);

// HUD.
void PpuSetWidescreenHudAlwaysVisible(Ppu *ppu, bool flag);
void PpuSetWidescreenHudSplit(Ppu *ppu, uint8_t value, uint8_t top, uint8_t bottom);
void PpuSetWsHudOamBand(Ppu *ppu, uint8_t value, uint8_t top, uint8_t bottom);
void PpuSetWsHudOamShift(Ppu *ppu, int n);
void PpuSetWsHudOamShiftRange(Ppu *ppu, int first, int count);
void PpuSetWsHudOamShiftRange2(Ppu *ppu, int first, int count);

// Per-layer policies (layers 0-3 BG1-BG4; other layers and slots are
// ignored).
void PpuSetWidescreenBg3Widen(Ppu *ppu, uint8_t flag);
void PpuSetWidescreenLayerMask(Ppu *ppu, uint8_t mask);
void PpuSetWidescreenLayerClamp(Ppu *ppu, uint8_t bits);
void PpuSetWidescreenLayerMirror(Ppu *ppu, uint8_t bits);
void PpuSetWidescreenLayerRepeat(Ppu *ppu, uint8_t bits);
void PpuSetWidescreenLayerClampBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom);
void PpuSetWidescreenLayerRepeatBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom);
void PpuSetWidescreenLayerStretchBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom);
void PpuSetWidescreenLayerMarginGap(Ppu *ppu, int layer, uint8_t left, uint8_t right);
void PpuSetWidescreenLayerViewportInset(Ppu *ppu, int layer, uint8_t left, uint8_t right);
void PpuSetWidescreenLayerAnchorBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom, uint8_t left_end,
                                     uint8_t right_start);
void PpuSetWidescreenLayerAnchorBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                         uint8_t left_end, uint8_t right_start);
void PpuSetWidescreenLayerWorldMirrorBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom, uint16_t x0,
                                          uint16_t x1);
void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                              uint16_t x0, uint16_t x1);
void PpuSetWidescreenLayerElasticBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom,
                                      const WsElasticSegment *segments, int count);
void PpuSetWidescreenLayerElasticBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                          const WsElasticSegment *segments, int count);
// Stretches console columns l..m into the left margin and o..t into the
// right one, keeping m..o in place; true when the band was stored.
bool PpuSetWidescreenLayerElasticSplitBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                               uint16_t l, uint16_t m, uint16_t o, uint16_t t);
void PpuSetWidescreenWindowExpansion(Ppu *ppu, uint8_t mask, uint8_t mode);
void PpuSetWidescreenLineEnhancer(Ppu *ppu, PpuLineEnhancer fn, void *ctx);

// Sprite hints: a 16-byte mask (one bit per sprite) or null to switch the
// hints off.
void PpuWsSetOamLeftHints(Ppu *ppu, const uint8_t *mask);
void PpuWsSetOamRightHints(Ppu *ppu, const uint8_t *mask);

// QUELLFORGE_WS_EXTRA, read once: -1 when absent, empty or not a
// non-negative number, else the value capped at 272.
int PpuWsExtraOverride();

// Routines of the alternative renderer.
// Splits the span list at `column` when it lies strictly inside a span; the
// new span copies the split span's value (values may be null) and bit. A
// full list (no room for another edge) is left unchanged.
void PpuWindowsSplit(PpuWindows *win, int *values, int column);
// Widens the margins' source offsets by the layer's margin gaps: spans
// wholly left of column 0 get the left gap subtracted, spans wholly right of
// column 255 the right gap added (after splitting at 0 and 256).
void PpuApplyMarginGap(const Ppu *ppu, int layer, PpuWindows *win, int *values);
void PpuMergePaddedBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, bool repeat, bool full_width);
void PpuMergeElasticBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, const WsElasticSegment *segs,
                               int count);
void PpuMergeWorldMirroredBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, int x0, int x1, int hofs);
