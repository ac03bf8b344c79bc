// Alternative renderer: work it reuses between the two screens and from
// one line to the next (layer lines, window spans, the plan of a line kept
// while its registers stay the same, the colour-math layer table kept
// while CGADSUB does) gives the picture of doing it all
// again each time. Random scenes of modes 0 and 1 (and a few others, where
// nothing is shared) are drawn both ways, with register changes between
// lines: layers on one screen or both, windows that differ per screen,
// mosaic, colour math on some layers, widescreen margins and a margin
// policy on some frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"
#include "console/ppu/ppu_surfaces.h"
#include "console/ppu/widescreen.h"
#include "support/scene_rng.h"

namespace {

using testkit::Rng;

void w16(Ppu *p, uint8_t adr, uint16_t v) {
  ppu_write(p, adr, (uint8_t)v);
  ppu_write(p, adr, (uint8_t)(v >> 8));
}

void random_scene(Ppu *p, Rng &rng) {
  for (uint16_t &w : p->vram) w = rng.one_in(4) ? 0 : (uint16_t)rng.next();
  for (uint16_t &c : p->cgram) c = (uint16_t)(rng.next() & 0x7FFF);
  for (int i = 0; i < 128; i++) {
    const uint32_t x = rng.next() & 0xFF, y = rng.next() % 240;
    p->oam[2 * i] = (uint16_t)(x | y << 8);
    p->oam[2 * i + 1] = (uint16_t)rng.next();
  }
  for (uint8_t &h : p->high_oam) h = (uint8_t)rng.next();
  static const uint8_t kModes[] = {0x00, 0x01, 0x09, 0x01, 0x00, 0x09, 0x02, 0x03, 0x07};
  uint8_t bgmode = kModes[rng.next() % 9];
  if (rng.one_in(3)) bgmode |= (uint8_t)(rng.next() & 0xF0);  // 16 x 16 tiles
  ppu_write(p, 0x05, bgmode);
  ppu_write(p, 0x01, (uint8_t)rng.next());
  for (uint8_t r = 0x07; r <= 0x0C; r++) ppu_write(p, r, (uint8_t)rng.next());
  for (uint8_t r = 0x0D; r <= 0x14; r++) w16(p, r, (uint16_t)rng.next());
  ppu_write(p, 0x06, rng.one_in(3) ? (uint8_t)rng.next() : 0);
  for (uint8_t r = 0x23; r <= 0x2B; r++) ppu_write(p, r, (uint8_t)rng.next());
  // Mostly layers on both screens, the sub screen added.
  const uint8_t both = (uint8_t)(rng.next() & 0x1F);
  const uint8_t main_only = (uint8_t)(rng.next() & 0x1F);
  ppu_write(p, 0x2C, (uint8_t)(both | main_only));
  ppu_write(p, 0x2D, (uint8_t)(both | (rng.one_in(2) ? rng.next() & 0x1F : 0)));
  ppu_write(p, 0x2E, rng.one_in(2) ? (uint8_t)rng.next() : 0);
  ppu_write(p, 0x2F, rng.one_in(2) ? (uint8_t)rng.next() : 0);
  const uint8_t cgwsel = (uint8_t)(rng.next() & 0xF1);
  ppu_write(p, 0x30, (uint8_t)(cgwsel | (rng.one_in(6) ? 0 : 2)));
  ppu_write(p, 0x31, (uint8_t)rng.next());
  for (int i = 0; i < 3; i++) ppu_write(p, 0x32, (uint8_t)rng.next());
  ppu_write(p, 0x00, (uint8_t)(rng.next() & 0x0F));
}

// The draws of one write are taken one statement at a time: the order in
// which a call's arguments are worked out differs between compilers.
void between_lines(Ppu *p, Rng &rng) {
  const uint32_t what = rng.next() % 10, which = rng.next(), value = rng.next();
  switch (what) {
    case 0: w16(p, (uint8_t)(0x0D + which % 8), (uint16_t)value); break;  // scrolls
    case 1: ppu_write(p, (uint8_t)(0x2C + which % 4), (uint8_t)value); break;  // TM, TS, TMW, TSW
    case 2: ppu_write(p, (uint8_t)(0x23 + which % 9), (uint8_t)value); break;  // windows
    case 3: ppu_write(p, 0x30, (uint8_t)value); break;
    case 4: ppu_write(p, 0x31, (uint8_t)value); break;
    case 5: ppu_write(p, 0x06, (uint8_t)value); break;
    case 6: ppu_write(p, 0x32, (uint8_t)value); break;
    default: break;
  }
}

void no_enhancement(Ppu *, int, int, void *) {}

// Besides those, everything else a kept plan of a line is made from or
// must not outlive: the mode and tile sizes, maps and characters, palette
// and brightness, sprites coming and going, the layer mask, and a margin
// policy or overlay slot that sends the line the long way.
void any_between_lines(Ppu *p, Rng &rng, uint32_t *overlay) {
  const uint32_t what = rng.next() % 13, which = rng.next(), value = rng.next();
  switch (what) {
    case 0: {
      static const uint8_t kModes[] = {0x00, 0x01, 0x09, 0x01, 0x00, 0x09, 0x02, 0x07};
      uint8_t bgmode = kModes[which % 8];
      if (value % 3 == 0) bgmode |= (uint8_t)(value & 0xF0);
      ppu_write(p, 0x05, bgmode);
      break;
    }
    case 1: ppu_write(p, (uint8_t)(0x07 + which % 6), (uint8_t)value); break;  // maps, characters
    case 2:
      ppu_write(p, 0x21, (uint8_t)which);
      ppu_write(p, 0x22, (uint8_t)value);
      ppu_write(p, 0x22, (uint8_t)(value >> 8));
      break;
    case 3: ppu_write(p, 0x00, (uint8_t)(value % 16 == 0 ? 0x80 : value & 0x0F)); break;
    case 4: {  // a sprite moves onto or off the coming lines
      const int i = (int)(which % 128);
      p->oam[2 * i] = (uint16_t)((value & 0xFF) | (value % 240) << 8);
      p->high_oam[i / 4] ^= (uint8_t)(1u << (2 * (i % 4)));
      break;
    }
    case 5: g_snes_ppu_dbg_layer_mask = value % 4 == 0 ? (uint8_t)value : 0xFF; break;
    case 6:
      if (value % 3 == 0) {
        PpuSetWidescreenLayerMirror(p, (uint8_t)(value & 0x0F));
      } else if (value % 3 == 1) {
        const WsElasticSegment half = {0, 128, 0, 256};  // console columns 0-127 over the whole line
        PpuSetWidescreenLayerElasticBand(p, (int)(which % 4), (uint8_t)(value >> 8), (uint8_t)(value >> 16), &half, 1);
      } else {
        PpuSetExtraSpace(p, 0);  // clears the policies
      }
      break;
    case 8:  // viewport insets count while a line enhancer is set
      PpuSetWidescreenLineEnhancer(p, value % 2 ? nullptr : no_enhancement, nullptr);
      PpuSetWidescreenLayerViewportInset(p, (int)(which % 4), (uint8_t)(value >> 8), (uint8_t)(value >> 16));
      break;
    case 7: {
      const int slot = (int)(which % 5);
      if (value % 4) {
        PpuBindOverlaySurface(p, slot, nullptr, 0);
        break;
      }
      PpuBindOverlaySurface(p, slot, overlay, 1024);
      PpuSetOverlayCapture(p, slot, (int)(value >> 4) % 200, (int)(value >> 12) % 200, 64, 32, (int)(value >> 20) & 1);
      break;
    }
    default: between_lines(p, rng); break;
  }
}

// Three frames of scene `seed`, every drawn row of each.
std::vector<uint8_t> frames(uint32_t seed, bool share) {
  g_ppu_alt_reuse = share;
  Rng rng{seed};
  Ppu *p = ppu_init();
  ppu_reset(p);
  const int margin = rng.one_in(3) ? 16 : 0;
  if (margin) {
    PpuSetExtraSpace(p, (uint16_t)margin);
    if (rng.one_in(2)) PpuSetWidescreenLayerMirror(p, (uint8_t)(rng.next() & 0x0F));
  }
  const size_t pitch = (size_t)(256 + 2 * margin) * 4;
  std::vector<uint8_t> fb(pitch * 225, 0xEE), out;
  PpuBeginDrawing(p, fb.data(), pitch, kPpuRenderAlternative);
  random_scene(p, rng);
  for (int frame = 0; frame < 3; frame++) {
    for (int line = 0; line <= 224; line++) {
      ppu_runLine(p, line);
      if (line > 0 && rng.one_in(3)) between_lines(p, rng);
    }
    out.insert(out.end(), fb.begin(), fb.begin() + pitch * 224);
  }
  PpuBeginDrawing(p, nullptr, 0, 0);
  ppu_free(p);
  g_ppu_alt_reuse = true;
  return out;
}

// Three frames of scene `seed` with any register changes between lines,
// every drawn row and both screens' line buffers after each line.
std::vector<uint8_t> frames_and_lines(uint32_t seed, bool share) {
  g_ppu_alt_reuse = share;
  Rng rng{seed};
  Ppu *p = ppu_init();
  ppu_reset(p);
  std::vector<uint32_t> overlay(256 * 224);
  const size_t pitch = 256 * 4;
  std::vector<uint8_t> fb(pitch * 225, 0xEE), out;
  PpuBeginDrawing(p, fb.data(), pitch, kPpuRenderAlternative);
  random_scene(p, rng);
  for (int frame = 0; frame < 3; frame++) {
    for (int line = 0; line <= 224; line++) {
      ppu_runLine(p, line);
      const uint8_t *lines = reinterpret_cast<const uint8_t *>(p->bg_line);
      out.insert(out.end(), lines, lines + sizeof p->bg_line);
      if (line > 0 && rng.one_in(3)) any_between_lines(p, rng, overlay.data());
    }
    out.insert(out.end(), fb.begin(), fb.begin() + pitch * 224);
  }
  PpuBeginDrawing(p, nullptr, 0, 0);
  ppu_free(p);
  g_ppu_alt_reuse = true;
  g_snes_ppu_dbg_layer_mask = 0xFF;
  return out;
}

TEST(AltRendererReuse, ReusedWorkGivesTheFramesOfDoingItAgain) {
  for (uint32_t seed = 1; seed <= 60; seed++) {
    const std::vector<uint8_t> separate = frames(seed, false), shared = frames(seed, true);
    ASSERT_EQ(separate.size(), shared.size());
    size_t i = 0;
    while (i < shared.size() && separate[i] == shared[i]) i++;
    EXPECT_EQ(i, shared.size()) << "seed " << seed << ": first difference at byte " << i;
  }
}

TEST(AltRendererReuse, KeptLinePlansFollowEveryRegisterChange) {
  for (uint32_t seed = 200; seed < 260; seed++) {
    const std::vector<uint8_t> separate = frames_and_lines(seed, false), shared = frames_and_lines(seed, true);
    ASSERT_EQ(separate.size(), shared.size());
    size_t i = 0;
    while (i < shared.size() && separate[i] == shared[i]) i++;
    EXPECT_EQ(i, shared.size()) << "seed " << seed << ": first difference at byte " << i;
  }
}

// FNV-1a, 64 bits.
uint64_t digest(const std::vector<uint8_t> &bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// Margins as wide as the line buffers allow, and some narrower, over the
// same random scenes: tiles at the buffers' ends, spans cut inside tiles,
// against a digest recorded from a known-good build.
TEST(AltRendererReuse, WideMarginFramesKeepTheirDigest) {
  std::vector<uint8_t> all;
  for (uint32_t seed = 100; seed < 112; seed++) {
    Rng rng{seed};
    const int margin = seed % 3 == 0 ? 272 : seed % 3 == 1 ? 203 : 37;
    Ppu *p = ppu_init();
    ppu_reset(p);
    PpuSetExtraSpace(p, (uint16_t)margin);
    const size_t pitch = (size_t)(256 + 2 * margin) * 4;
    std::vector<uint8_t> fb(pitch * 225, 0xEE);
    PpuBeginDrawing(p, fb.data(), pitch, kPpuRenderAlternative);
    random_scene(p, rng);
    for (int line = 0; line <= 224; line++) {
      ppu_runLine(p, line);
      if (line > 0 && rng.one_in(3)) between_lines(p, rng);
    }
    all.insert(all.end(), fb.begin(), fb.begin() + pitch * 224);
    PpuBeginDrawing(p, nullptr, 0, 0);
    ppu_free(p);
  }
  EXPECT_EQ(digest(all), 0x55A3114E7D03E0ABull) << std::hex << digest(all);
}

// Mosaic on every layer of random scenes, the block size changing between
// lines too (the column table keeps the frame's first size), some with
// margins (blocks reaching into them) and some with 16 x 16 tiles, against
// a digest recorded from a known-good build.
TEST(AltRendererReuse, MosaicFramesKeepTheirDigest) {
  std::vector<uint8_t> all;
  for (uint32_t seed = 300; seed < 330; seed++) {
    Rng rng{seed};
    const int margin = seed % 4 == 0 ? 40 : 0;
    Ppu *p = ppu_init();
    ppu_reset(p);
    if (margin) PpuSetExtraSpace(p, (uint16_t)margin);
    const size_t pitch = (size_t)(256 + 2 * margin) * 4;
    std::vector<uint8_t> fb(pitch * 225, 0xEE);
    PpuBeginDrawing(p, fb.data(), pitch, kPpuRenderAlternative);
    random_scene(p, rng);
    for (int frame = 0; frame < 2; frame++) {
      ppu_write(p, 0x06, (uint8_t)(rng.next() | 0x1F));
      for (int line = 0; line <= 224; line++) {
        ppu_runLine(p, line);
        if (line > 0 && rng.one_in(8)) ppu_write(p, 0x06, (uint8_t)(rng.next() | 0x0F));
        if (line > 0 && rng.one_in(3)) between_lines(p, rng);
      }
      all.insert(all.end(), fb.begin(), fb.begin() + pitch * 224);
    }
    PpuBeginDrawing(p, nullptr, 0, 0);
    ppu_free(p);
  }
  EXPECT_EQ(digest(all), 0x7CCCF7D00254FBE6ull) << std::hex << digest(all);
}

}  // namespace
