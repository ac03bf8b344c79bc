// Both line renderers over random scenes of every mode, held against
// digests recorded from a known-good build. Each scene is three frames with
// register writes between lines (scrolls, brightness, colour math, layers,
// windows, the Mode 7 matrix), so work a renderer keeps from one line or
// frame to the next is checked against its registers changing under it.
// The digests cover every drawn row and the sprite overflow flags of each
// line.
//
// When a change is meant to alter the pictures, the failure message gives
// the new digest to record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/ppu/ppu.h"
#include "support/scene_rng.h"

namespace {

using testkit::Rng;

// FNV-1a, 64 bits.
struct Digest {
  uint64_t h = 0xCBF29CE484222325ull;
  void bytes(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
  }
};

void w16(Ppu *p, uint8_t adr, uint16_t v) {
  ppu_write(p, adr, (uint8_t)v);
  ppu_write(p, adr, (uint8_t)(v >> 8));
}

// Effective modes 0-7, 8 (mode 1 with BG3 priority) and 9 (Mode 7 EXTBG).
void random_scene(Ppu *p, Rng &rng, int eff) {
  for (uint16_t &w : p->vram) w = rng.one_in(4) ? 0 : (uint16_t)rng.next();
  for (uint16_t &c : p->cgram) c = (uint16_t)(rng.next() & 0x7FFF);
  // Sprites: most near the picture, some small ones crowding a few lines.
  for (int i = 0; i < 128; i++) {
    int x = (int)(rng.next() & 511), y = (int)(rng.next() % 240);
    if (i < 40) y = 60 + (int)(rng.next() & 15);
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
  ppu_write(p, 0x06, rng.one_in(3) ? (uint8_t)rng.next() : 0);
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
  ppu_write(p, 0x00, (uint8_t)(rng.next() & 0x0F));
  ppu_write(p, 0x03, (uint8_t)(rng.next() & 0x80));
  ppu_write(p, 0x02, (uint8_t)rng.next());
}

// What a game changes between lines: scrolls, brightness, colour math,
// layers, windows, the Mode 7 matrix and centre, now and then forced blank,
// a sprite or a colour.
// The draws of one write are taken one statement at a time: the order in
// which a call's arguments are worked out differs between compilers.
void between_lines(Ppu *p, Rng &rng) {
  switch (rng.next() % 12) {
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
      ppu_write(p, (uint8_t)(0x2C + rng.next() % 4), v);
      break;
    }
    case 5: {
      const uint8_t v = (uint8_t)rng.next();
      ppu_write(p, (uint8_t)(0x26 + rng.next() % 4), v);
      break;
    }
    case 6: {
      const uint16_t v = (uint16_t)((rng.next() & 0x3FF) - 0x200);
      w16(p, (uint8_t)(0x1B + rng.next() % 6), v);
      break;
    }
    case 7: ppu_write(p, 0x32, (uint8_t)rng.next()); break;
    case 8: p->oam[rng.next() & 255] = (uint16_t)rng.next(); break;
    case 9: p->cgram[rng.next() & 255] = (uint16_t)(rng.next() & 0x7FFF); break;
    case 10: ppu_write(p, 0x06, (uint8_t)rng.next()); break;
    default: break;  // most lines change nothing
  }
}

uint64_t scenes_digest(uint32_t render_flags) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Digest d;
  for (int eff = 0; eff < 10; eff++) {
    for (int s = 0; s < 3; s++) {
      Ppu *p = ppu_init();
      ppu_reset(p);
      PpuBeginDrawing(p, fb.data(), 1024, render_flags);
      Rng rng{(uint32_t)(eff * 977 + s * 131 + 7)};
      random_scene(p, rng, eff);
      for (int frame = 0; frame < 3; frame++) {
        memset(fb.data(), 0xEE, fb.size());
        for (int line = 0; line <= 224; line++) {
          ppu_runLine(p, line);
          const uint8_t flags[2] = {p->time_over, p->range_over};
          d.bytes(flags, sizeof flags);
          if (line > 0 && rng.one_in(3)) between_lines(p, rng);
        }
        d.bytes(fb.data(), 224 * 1024);
      }
      PpuBeginDrawing(p, nullptr, 0, 0);
      ppu_free(p);
    }
  }
  return d.h;
}

std::string hex(uint64_t v) {
  char s[24];
  snprintf(s, sizeof s, "0x%016llXull", (unsigned long long)v);
  return s;
}

TEST(PpuGolden, RandomScenesOfEveryMode) {
  struct Case {
    const char *renderer;
    uint32_t render_flags;
    uint64_t want;
  } cases[] = {
      {"live compositor", 0, 0xC396155767FA143Dull},
      {"live compositor, no sprite limits", 8, 0xFE67272DF3CF0BDFull},
      {"alternative renderer", 1, 0x95A10308BF745FE2ull},
  };
  for (const Case &c : cases) {
    const uint64_t got = scenes_digest(c.render_flags);
    EXPECT_EQ(got, c.want) << c.renderer << "; record " << hex(got);
  }
}

}  // namespace
