// The race set-up drivers: the placements by entry and game type, the
// race-state presets of the common tail, the raster split armed and the
// graphics streamed five times (the streaming's own listing and translation
// underneath); against the listings (with a yield at each of the driver's
// own blocks). And every race set-up routine's two mirror
// translations side by side.
#include <gtest/gtest.h>

#include <string>

#include "game/mode_setup/race_setup.h"
#include "tests/game/native_calls.h"
#include "tests/game/race_setup_listings.h"
#include "tests/game/racer_graphics_listings.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

namespace rr = racer_record;

constexpr uint16_t kGarbage = 0x5A5A;

// The slots' bytes before a run.
uint8_t filled(uint32_t a) { return (uint8_t)(a * 5 + 3); }

// Race-state words the tail presets, by value.
const std::vector<uint16_t> kZeroed = {0x003C, 0x003E, 0x0128, 0x012E, 0x0144, 0x0146, 0x0172,
                                       0x017E, 0x0E0E, 0x0E12, 0x0E5E, 0x0E8E};
const std::vector<uint16_t> kAllOnes = {0x0178, 0x0E10, 0x0E8A};
const std::vector<uint16_t> kPreset8500 = {0x0122, 0x0142, 0x014C};

class RaceDriversTest : public GameKitTest {
 protected:
  void SetUp() override {
    race::place_slots(*this);
    race::place_params(*this);
    race::place_param_tables(*this);
    race::place_assign(*this, {});
    race::place_drivers(*this);
    rg::place_racer_graphics(*this);
    // The pending-upload list's tables: VRAM words by position, sources by
    // index for positions 0 to 6 and from 8 on.
    for (uint16_t p = 0; p < 16; p += 2) race::words_at(*this, 0x808DD1 + p, {(uint16_t)(0x7000 + 0x20 * p)});
    for (uint16_t v = 0; v < 16; v += 2) {
      race::words_at(*this, 0x808DE1 + v, {(uint16_t)(0x1000 + 0x40 * v)});
      race::words_at(*this, 0x808DF1 + v, {(uint16_t)(0x9000 + 0x40 * v)});
    }
    place_raster_split(*this);
  }

  struct World {
    uint16_t type = 0, e60 = 0, e66 = 0;
  };

  // A driver entered from interpreted code with its own data bank, every
  // word it writes holding something else first.
  static Case driver(uint8_t bank, uint16_t entry, World w) {
    return Case{(uint32_t)bank << 16 | entry, 2, [=](CpuState *cpu) { world(bank, w, cpu); }};
  }

  static void world(uint8_t bank, World w, CpuState *cpu) {
    put16(0x002E, w.type);
    put16(0x0030, 5);
    put16(0x002C, 0);
    put16(0x0E60, w.e60);
    put16(0x0E66, w.e66);
    put16(0x0E62, 0x000C);
    put16(0x0E64, 0x000A);
    for (uint32_t a = 0x1000; a < 0x1800; a++) put8(a, filled(a));
    for (uint16_t s = 0x1000; s < 0x1800; s += 0x100) {
      put16(s + rr::kState, 0xAAAA);
      put16(s + rr::kFlagsE2, 0xFFFF);
    }
    put16(0x1012, 4);
    put16(0x1112, 8);
    put16(0x1018, 0x0123);
    put16(0x101C, 0x0345);
    put16(0x1118, 0x0040);
    put16(0x111C, 0x0020);
    put8(0x7F5D12, 0x21);
    put8(0x7F5084, 0x42);
    for (uint16_t a = 0x010C; a < 0x0122; a += 2) put16(a, 0xEEEE);
    for (uint16_t a = 0x0F30; a < 0x0F80; a += 2) put16(a, kGarbage);
    for (uint16_t a = 0x00DC; a < 0x0100; a += 2) put16(a, kGarbage);
    for (uint16_t a = 0x0690; a < 0x0710; a += 2) put16(a, kGarbage);
    for (uint16_t a : kZeroed) put16(a, kGarbage);
    for (uint16_t a : kAllOnes) put16(a, kGarbage);
    for (uint16_t a : kPreset8500) put16(a, kGarbage);
    put16(0x004A, 0x0055);
    put16(0x0038, 0x0099);
    put16(0x0E4C, 0);  // the streaming passes' slot cursors
    put16(0x0E4E, 0);
    cpu->db = bank;
  }

  // The driver's own blocks on its path, in order.
  static std::vector<uint16_t> own_blocks(uint16_t entry, World w) {
    std::vector<uint16_t> b;
    int placed = 2;
    if (entry == 0xECDD) {
      b = {0xECDD, 0xECDD, 0xECE0, 0xECE9, 0xECEF};
    } else {
      b = {0xEC95, 0xEC95, 0xEC9A, 0xEC9D, 0xECA0};
      if (w.type == 0) {
        b.insert(b.end(), {0xECE0, 0xECE9, 0xECEF});
      } else if (w.type == 4) {
        b.insert(b.end(), {0xECA7, 0xECF1});
        placed = 1;
      } else if (w.e60) {
        b.insert(b.end(), {0xECA7, 0xECAC, 0xECB2, 0xECB7});
      } else if (w.e66) {
        b.insert(b.end(), {0xECA7, 0xECAC, 0xECB2, 0xECC5, 0xECCA});
      } else {
        b.insert(b.end(), {0xECA7, 0xECAC, 0xECB2, 0xECC5, 0xECD8});
        placed = 1;
      }
    }
    b.push_back(0xECFA);
    for (int y = 2 * placed; y < 0x12; y += 2) b.push_back(0xECFD);
    b.insert(b.end(), {0xED07, 0xED0A, 0xED61});
    for (int i = 0; i < 15; i++) b.push_back(0xEDA3);
    b.insert(b.end(), {0xEDAF, 0xEDB5});
    for (int i = 0; i < 17; i++) b.push_back(0xEDBA);
    b.push_back(0xEDC0);
    for (int i = 0; i < 5; i++) b.insert(b.end(), {0xEDC3, 0xEDCA});
    b.push_back(0xEDCE);
    return b;
  }
};

TEST_F(RaceDriversTest, PlacementsByEntryAndGameType) {
  struct Row {
    const char *what;
    uint16_t entry;
    World w;
    uint16_t pos0, pos1, s0, s1, c1;
  };
  const Row rows[] = {
      {"$ECDD (game type and flags not read)", 0xECDD, {4, 1, 1}, 0x1000, 0x1100, 0x8040, 0x8040, 8},
      {"type 0", 0xEC95, {0, 1, 1}, 0x1000, 0x1100, 0x8040, 0x8040, 8},
      {"type 4: slot 1 alone", 0xEC95, {4, 1, 1}, 0x1100, 0, 0, 0x8040, 8},
      {"type 2, $0E60 set (and $0E66)", 0xEC95, {2, 1, 1}, 0x1000, 0x1100, 0x8040, 0x8040, 0x000A},
      {"type 6, $0E66 set", 0xEC95, {6, 0, 1}, 0x1000, 0x1100, 0x8040, 0x8040, 0x000C},
      {"type 2, no flag: slot 0 alone", 0xEC95, {2, 0, 0}, 0x1000, 0, 0x8040, 0, 8},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " " << r.what);
      const Case c = driver(bank, r.entry, r.w);
      const std::string own = std::string(bank == 0x01 ? "bank_01_" : "bank_81_") +
                              (r.entry == 0xEC95 ? "EC95" : "ECDD") + "_M0X0";
      // Stores through a 16-bit index: the order words ($010E,Y), the
      // parameter tables (8) and, from $EC95, the table at $0690 (64).
      const bool both = r.pos1 != 0;
      const uint64_t stores = (both ? 2 + 7 : 1 + 8) + 8 + (r.entry == 0xEC95 ? 64 : 0);
      // A yield at each of the driver's own blocks in bank $81; bank $01's
      // twin is the same body.
      const bool yields = bank == 0x81 || &r == rows;
      std::vector<uint16_t> blocks = own_blocks(r.entry, r.w);
      if (!yields) blocks.clear();
      EXPECT_EQ(differential(c, {.pick = [&](int, const std::string &n) { return yields && n == own; },
                                 .wide_index = {.count = stores}}),
                in_bank(bank, blocks));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x010E), r.pos0);
      EXPECT_EQ(o.word(0x0110), r.pos1);
      for (uint16_t a = 0x0112; a <= 0x011E; a += 2) EXPECT_EQ(o.word(a), 0) << std::hex << a;
      EXPECT_EQ(o.word(0x010C), 0xEEEE);
      EXPECT_EQ(o.word(0x0120), 0xEEEE);
      EXPECT_EQ(o.word(0x1010), r.s0);
      EXPECT_EQ(o.word(0x1110), r.s1);
      EXPECT_EQ(o.word(0x1112), r.c1);
      EXPECT_EQ(o.word(0x1012), 4);
      // A seeded slot carries its cell and order offset; another keeps them.
      EXPECT_EQ(o.word(0x10F6), r.s0 ? 0xFFFF : filled(0x10F6) | filled(0x10F7) << 8);
      if (r.s0) {
        EXPECT_EQ(o.word(0x10C0), 0x7F21);
      }
      if (r.s1) {
        EXPECT_EQ(o.word(0x11C0), 0x7F42);
        EXPECT_EQ(o.word(0x11E6), r.pos0 == 0x1100 ? 0 : 2);
      }
      for (uint16_t s = 0x1200; s < 0x1800; s += 0x100) EXPECT_EQ(o.word(s + rr::kState), 0);
      // $EC95 alone sets $30 to 2 and builds the table at $0690 with it.
      EXPECT_EQ(o.word(0x0030), r.entry == 0xEC95 ? 2 : 5);
      EXPECT_EQ(o.word(0x0690), r.entry == 0xEC95 ? race::ParamTables::variant_byte(2, 0) << 4 : kGarbage);
      EXPECT_EQ(o.word(0x0E20), race::ParamTables::set_word(6)) << "the second set: $30 is not 0";
      EXPECT_EQ(o.word(0x0F70), kGarbage) << "the order's copy is not written";
    }
  }
}

TEST_F(RaceDriversTest, TailPresetsArmsTheSplitAndStreamsFiveTimes) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t entry : {0xEC95, 0xECDD}) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << (int)bank << ":" << entry);
      const Outcome o = run(driver(bank, entry, World{}), Path::kTranslated);
      EXPECT_EQ(o.end, RunEnd::kAddress);
      for (uint16_t a : kZeroed) EXPECT_EQ(o.word(a), 0) << std::hex << a;
      for (uint16_t a : kAllOnes) EXPECT_EQ(o.word(a), 0xFFFF) << std::hex << a;
      for (uint16_t a : kPreset8500) EXPECT_EQ(o.word(a), 0x8500) << std::hex << a;
      for (uint16_t a = 0x0F32; a < 0x0F6E; a += 2) EXPECT_EQ(o.word(a), 0xFFFF) << std::hex << a;
      EXPECT_EQ(o.word(0x0F30), kGarbage);
      EXPECT_EQ(o.word(0x0F6E), kGarbage);
      for (uint16_t a = 0x00DE; a < 0x0100; a += 2) EXPECT_EQ(o.word(a), 0) << std::hex << a;
      EXPECT_EQ(o.word(0x00DC), kGarbage);
      // The raster split armed through the bank-$80 translation.
      std::vector<uint32_t> regs;
      for (const Event &e : o.writes())
        if ((e.addr & 0xFFFF) == 0x4200 || (e.addr & 0xFFFF) == 0x4209) regs.push_back(e.value);
      EXPECT_EQ(regs, (std::vector<uint32_t>{0xB1, 0x6B}));
      EXPECT_EQ(o.ram[0x00D0], 0x02);
      // Five streaming calls, through its translation, with $38 = 4 ... 0:
      // each call's first pass serves seven slots, slot 0 first on an even
      // frame, then from the cursor $0E4C on (1 to 7, 0 skipped). 35 - 3
      // cursor steps from 0 leave it at 4; each call ends by sending the
      // queue.
      expect_native(o, "bank_80_8E52_M0X0", 0x808E52);
      size_t passes = 0;
      for (const Event &e : o.writes())
        if ((e.addr & 0xFFFF) == 0x001E && e.value == 0 && e.name && std::string(e.name) == "bank_80_8E60_M0X0")
          passes++;
      EXPECT_EQ(passes, 5u);
      EXPECT_EQ(o.word(0x0E4C), 4);
      EXPECT_EQ(o.word(0x004A), 0);
      EXPECT_EQ(o.word(0x0038), 0);
      EXPECT_EQ(o.cpu.a, 0xFFFF);
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.xflag, 0);
      EXPECT_EQ(o.cpu.s, 0x01F0);
    }
  }
}

// ---- Mirror pairs ----

struct Entry {
  uint16_t addr;
  uint16_t a, x, y;
};

TEST_F(RaceDriversTest, MirrorTwinsLeaveTheSameMemory) {
  // The same work in banks $01 and $81: only the bank bytes that far calls
  // push differ, and with MEMSEL set the bank-$81 twin runs at 6 clocks a
  // cycle against 8.
  const Entry entries[] = {
      {0xEC95, 0, 0, 0},       {0xECDD, 0, 0, 0},      {0xEDCF, 0, 0, 0},      {0xEDE0, 0x1100, 0, 2},
      {0xF0C5, 0, 0x1000, 0},  {0xEFB9, 0, 0, 0},      {0xF148, 0, 0, 0},      {0xEDF2, 0, 0, 0},
      {0xF01F, 0x0710, 0x1000, 0}, {0xEFFF, 0x0100, 0, 0}, {0xF011, 0x0100, 0, 0}, {0xFEB6, 0, 0, 0},
      {0xEE28, 0, 0, 0},       {0xEE78, 0, 0, 0},      {0xEE82, 0, 0, 0},      {0xEE8C, 0, 0, 0},
      {0xEE8F, 8, 0, 0},
  };
  for (const Entry &e : entries) {
    for (bool memsel : {false, true}) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << e.addr << (memsel ? " MEMSEL set" : ""));
      Outcome twin[2];
      for (int i = 0; i < 2; i++) {
        const uint8_t bank = i ? 0x81 : 0x01;
        twin[i] = run(Case{(uint32_t)bank << 16 | e.addr, 2,
                           [=](CpuState *cpu) {
                             world(bank, World{2, 1, 0}, cpu);
                             put16(0x0030, 4);
                             cpu->a = e.a;
                             cpu->x = e.x;
                             cpu->y = e.y;
                             g_memsel = memsel;
                           }},
                      Path::kTranslated);
        EXPECT_EQ(twin[i].end, RunEnd::kAddress);
      }
      for (uint32_t a : race::ram_differences(twin[0], twin[1])) {
        EXPECT_TRUE(a < 0x01F0 && a > 0x0100 && twin[0].ram[a] == 0x01 && twin[1].ram[a] == 0x81)
            << "work RAM $" << std::hex << a << ": " << (int)twin[0].ram[a] << " against " << (int)twin[1].ram[a];
      }
      const CpuState &lo = twin[0].cpu, &hi = twin[1].cpu;
      EXPECT_EQ(lo.a, hi.a);
      EXPECT_EQ(lo.x, hi.x);
      EXPECT_EQ(lo.y, hi.y);
      EXPECT_EQ(lo.s, hi.s);
      EXPECT_EQ(lo.cycles, hi.cycles);
      if (memsel)
        EXPECT_LT(hi.master, lo.master);
      else
        EXPECT_EQ(hi.master, lo.master);
    }
  }
}

}  // namespace
}  // namespace gamekit
