// The line renderers' builds (ppu_isa.h): the portable build and, where
// the processor has it, the AVX2 build draw the same bytes, in the live
// compositor and in the alternative renderer. Random scenes of every mode,
// with the registers that choose the line's paths drawn at random too
// (mosaic sizes, Mode 7 flips and outside modes, EXTBG, hires, direct
// colour, clipping, every colour-math setting, brightness, windows,
// margins), and register changes between lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_isa.h"
#include "console/ppu/ppu_isa_internal.h"
#include "console/ppu/widescreen.h"
#include "support/scene_rng.h"

namespace {

using testkit::Rng;

void w16(Ppu *p, uint8_t adr, uint16_t v) {
  ppu_write(p, adr, (uint8_t)v);
  ppu_write(p, adr, (uint8_t)(v >> 8));
}

// Effective modes 0-7, 8 (mode 1 with BG3 priority) and 9 (Mode 7 EXTBG).
void random_scene(Ppu *p, Rng &rng, int eff) {
  for (uint16_t &w : p->vram) w = rng.one_in(4) ? 0 : (uint16_t)rng.next();
  for (uint16_t &c : p->cgram) c = (uint16_t)rng.next();  // bit 15 as written
  for (int i = 0; i < 128; i++) {
    const int x = (int)(rng.next() & 511), y = (int)(rng.next() % 240);
    p->oam[2 * i] = (uint16_t)((x & 0xFF) | y << 8);
    p->oam[2 * i + 1] = (uint16_t)rng.next();
    const int shift = 2 * (i & 3);
    p->high_oam[i >> 2] = (uint8_t)((p->high_oam[i >> 2] & ~(3 << shift)) |
                                    (((x >> 8) & 1) | (rng.one_in(3) ? 2 : 0)) << shift);
  }
  uint8_t bgmode = (uint8_t)(eff == 8 ? 0x09 : eff == 9 ? 0x07 : eff);
  if (!rng.one_in(3)) bgmode |= (uint8_t)(rng.next() & 0xF0);
  ppu_write(p, 0x05, bgmode);
  uint8_t setini = rng.one_in(3) ? (uint8_t)(rng.next() & 0x0B) : 0;
  if (eff == 9) setini |= 0x40;
  ppu_write(p, 0x33, setini);
  ppu_write(p, 0x01, (uint8_t)rng.next());
  for (uint8_t r = 0x07; r <= 0x0C; r++) ppu_write(p, r, (uint8_t)rng.next());
  for (uint8_t r = 0x0D; r <= 0x14; r++) w16(p, r, (uint16_t)rng.next());
  ppu_write(p, 0x06, rng.one_in(2) ? (uint8_t)rng.next() : 0);
  ppu_write(p, 0x1A, (uint8_t)rng.next());
  for (uint8_t r = 0x1B; r <= 0x20; r++) w16(p, r, (uint16_t)((rng.next() & 0x3FF) - 0x200));
  for (uint8_t r = 0x23; r <= 0x2B; r++) ppu_write(p, r, (uint8_t)rng.next());
  ppu_write(p, 0x2C, (uint8_t)rng.next());
  ppu_write(p, 0x2D, (uint8_t)rng.next());
  ppu_write(p, 0x2E, rng.one_in(2) ? (uint8_t)rng.next() : 0);
  ppu_write(p, 0x2F, rng.one_in(2) ? (uint8_t)rng.next() : 0);
  ppu_write(p, 0x30, (uint8_t)rng.next());
  ppu_write(p, 0x31, (uint8_t)rng.next());
  for (int i = 0; i < 3; i++) ppu_write(p, 0x32, (uint8_t)rng.next());
  ppu_write(p, 0x00, (uint8_t)(rng.one_in(2) ? 0x0F : rng.next() & 0x0F));
  ppu_write(p, 0x03, (uint8_t)(rng.next() & 0x80));
  ppu_write(p, 0x02, (uint8_t)rng.next());
}

// The draws of one write are taken one statement at a time: the order in
// which a call's arguments are worked out differs between compilers.
void between_lines(Ppu *p, Rng &rng) {
  switch (rng.next() % 10) {
    case 0: {
      const uint16_t v = (uint16_t)rng.next();
      w16(p, (uint8_t)(0x0D + rng.next() % 8), v);
      break;
    }
    case 1: ppu_write(p, 0x00, (uint8_t)(rng.one_in(8) ? 0x80 : rng.next() & 0x0F)); break;
    case 2: ppu_write(p, 0x31, (uint8_t)rng.next()); break;
    case 3: ppu_write(p, 0x30, (uint8_t)rng.next()); break;
    case 4: {
      const uint8_t v = (uint8_t)rng.next();
      ppu_write(p, (uint8_t)(0x26 + rng.next() % 4), v);
      break;
    }
    case 5: {
      const uint16_t v = (uint16_t)((rng.next() & 0x3FF) - 0x200);
      w16(p, (uint8_t)(0x1B + rng.next() % 6), v);
      break;
    }
    case 6: ppu_write(p, 0x06, (uint8_t)rng.next()); break;
    case 7: p->cgram[rng.next() & 255] = (uint16_t)rng.next(); break;
    case 8: ppu_write(p, 0x1A, (uint8_t)rng.next()); break;
    default: break;
  }
}

// Two frames of a scene with `isa`, every drawn row.
std::vector<uint8_t> frames(PpuIsa isa, uint32_t render_flags, int eff, uint32_t seed, int margin) {
  EXPECT_TRUE(ppu_set_isa(isa));
  Rng rng{seed};
  Ppu *p = ppu_init();
  ppu_reset(p);
  if (margin) PpuSetExtraSpace(p, (uint16_t)margin);
  const size_t pitch = (size_t)(256 + 2 * margin) * 4;
  std::vector<uint8_t> fb(pitch * 225, 0xEE), out;
  PpuBeginDrawing(p, fb.data(), pitch, render_flags);
  random_scene(p, rng, eff);
  for (int frame = 0; frame < 2; frame++) {
    for (int line = 0; line <= 224; line++) {
      ppu_runLine(p, line);
      if (line > 0 && rng.one_in(3)) between_lines(p, rng);
    }
    out.insert(out.end(), fb.begin(), fb.begin() + pitch * 224);
  }
  PpuBeginDrawing(p, nullptr, 0, 0);
  ppu_free(p);
  return out;
}

class PpuIsaBuilds : public ::testing::Test {
 protected:
  void SetUp() override { chosen_ = ppu_isa(); }
  void TearDown() override { ppu_set_isa(chosen_); }
  PpuIsa chosen_ = kPpuIsaPortable;
};

TEST_F(PpuIsaBuilds, PortableIsAlwaysThere) {
  EXPECT_TRUE(ppu_isa_supported(kPpuIsaPortable));
  EXPECT_TRUE(ppu_set_isa(kPpuIsaPortable));
  EXPECT_EQ(ppu_isa(), kPpuIsaPortable);
  if (!ppu_isa_supported(kPpuIsaAvx2)) {
    EXPECT_FALSE(ppu_set_isa(kPpuIsaAvx2));
    EXPECT_EQ(ppu_isa(), kPpuIsaPortable);
  }
}

TEST_F(PpuIsaBuilds, Avx2DrawsThePortableFrames) {
  if (!ppu_isa_supported(kPpuIsaAvx2)) GTEST_SKIP() << "no AVX2 build or processor";
  for (const uint32_t flags : {0u, kPpuRenderAlternative}) {
    const char *renderer = flags ? "alternative renderer" : "live compositor";
    for (int eff = 0; eff < 10; eff++) {
      for (uint32_t s = 0; s < 8; s++) {
        const uint32_t seed = (uint32_t)(eff * 7919 + s * 104729 + 11);
        // Margins on a quarter of the scenes: blocks that start left of
        // column 0 and lines wider than 256 columns.
        const int margin = s % 4 == 3 ? (int)(17 + s * 5) : 0;
        const std::vector<uint8_t> portable = frames(kPpuIsaPortable, flags, eff, seed, margin);
        const std::vector<uint8_t> avx2 = frames(kPpuIsaAvx2, flags, eff, seed, margin);
        ASSERT_EQ(portable.size(), avx2.size());
        const size_t row = (size_t)(256 + 2 * margin) * 4;
        for (size_t at = 0; at < portable.size(); at += row) {
          if (memcmp(&portable[at], &avx2[at], row) == 0) continue;
          size_t x = 0;
          while (portable[at + x] == avx2[at + x]) x++;
          FAIL() << renderer << ", mode " << eff << " seed " << s << " margin " << margin << ": frame "
                 << at / row / 224 << " row " << at / row % 224 << " differs at byte " << x;
        }
      }
    }
  }
}

}  // namespace
