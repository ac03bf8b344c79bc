// The bank-$83 screen: the set-up with its body and helpers against their
// listing (yields forced through its own blocks; the character scene's
// listings and translations underneath), and by what reaches work RAM,
// VRAM, CGRAM and the sprite table; the vertical-blank hook by the one
// register it writes.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/mode_setup/screens_records.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/native_calls.h"
#include "tests/game/scene_support.h"
#include "tests/game/screens_records_listings.h"

namespace gamekit {
namespace {

constexpr uint16_t kJunk = 0x5A5A;

uint16_t position(int i) { return (uint16_t)(0x1000 * (i + 1) + 0x10 * i + 8); }  // Y high, X low
uint16_t tile(int i) { return (uint16_t)(0x3100 + 0x0200 * i + 0x20 + 2 * i); }  // attributes high, tile low
uint8_t palette_byte(uint32_t off) { return (uint8_t)(off * 5 + 0x21); }

// The screen's routines, whose deadline tests get the forced yields.
const std::vector<std::string> kScreenRoutines = {"bank_83_FB04_M0X0", "bank_83_FB85_M1X1", "bank_83_FC9B_M0X0",
                                                  "bank_83_FCBC_M0X0"};

// Stores through a 16-bit index: the screen's, the scene's sprite-buffer
// routines' and the screen reset's.
const WritePredicate kIndexedStores =
    any_of({sr::bank83_indexed_store, scn::SceneTest::sprite_buffer_stores, scn::screen_reset_store});

// With the character scene's fixture: its listings, data and callees.
class Bank83ScreenTest : public scn::SceneTest {
 protected:
  void SetUp() override {
    scn::SceneTest::SetUp();
    sr::place_bank83_screen(*this);
    std::vector<uint8_t> pos, tiles;
    for (int i = 0; i < 8; i++) {
      pos.push_back((uint8_t)position(i));
      pos.push_back((uint8_t)(position(i) >> 8));
      tiles.push_back((uint8_t)tile(i));
      tiles.push_back((uint8_t)(tile(i) >> 8));
    }
    cart.place(0x83FF7A, pos);
    cart.place(0x83FF6A, tiles);
  }

  // The set-up as its loader calls it: 16-bit registers, VMAIN stepping by
  // one word after the high byte, video memory and the palette image
  // holding what an earlier screen left, the stack out of the scene's
  // words.
  static Case setup_case(uint8_t db) {
    return Case{0x83FB04, 3, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = db;
                  g_memsel = 1;
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);
                  for (uint32_t w = 0x1B00; w < 0x2300; w++) g_ppu->vram[w] = kJunk;
                  for (uint32_t off = 0x180; off < 0x1A0; off++) put8(0x7E3A80 + off, palette_byte(off));
                  for (uint32_t a = 0x0400; a < 0x0420; a++) put8(a, 0x11);
                }};
  }
};

// The deadline tests of the screen's routines in one set-up run, in order,
// with their resume addresses.
std::vector<uint32_t> setup_blocks() {
  std::vector<uint16_t> b = {0xFB04, 0xFB04, 0xFB09, 0xFB0D, 0xFB85, 0xFB85};
  auto loop = [&](uint16_t head, int n) { b.insert(b.end(), (size_t)n, head); };
  loop(0xFB94, 16);
  b.push_back(0xFB9E);
  loop(0xFBBF, 8);
  b.push_back(0xFBC9);
  loop(0xFBCF, 8);
  b.push_back(0xFBD9);
  loop(0xFBE8, 8);
  b.push_back(0xFBF2);
  loop(0xFC01, 8);
  b.push_back(0xFC0B);
  loop(0xFC17, 1024);
  b.push_back(0xFC22);
  loop(0xFC28, 512);
  for (uint16_t site : {0xFC32, 0xFC3B, 0xFC44, 0xFC4D}) {
    b.insert(b.end(), {site, 0xFC9B, 0xFC9B, 0xFCA3, 0xFCA3, 0xFCA3, 0xFCB9});
  }
  b.push_back(0xFC56);
  for (int i = 0; i < 8; i++) b.insert(b.end(), {0xFC5C, 0xFCBC, 0xFCBC, 0xFC6B, 0xFCBC, 0xFCBC, 0xFC7F});
  b.insert(b.end(), {0xFC86, 0xFC9A, 0xFB10});
  return in_bank(0x83, b);
}

TEST_F(Bank83ScreenTest, SetupAgreesWithItsListingAndYieldsAtItsBlocks) {
  constexpr int kHead = 120, kStride = 23;
  const std::vector<uint32_t> all = setup_blocks();
  std::vector<uint32_t> sampled;
  for (int q = 0; q < (int)all.size(); q++)
    if (q < kHead || (q - kHead) % kStride == 0 || q == (int)all.size() - 1) sampled.push_back(all[q]);
  YieldSample yields{kHead, kStride, 1};
  yields.routines = kScreenRoutines;
  EXPECT_EQ(differential(setup_case(0x7E), {.yields = yields, .wide_index = {.writes = kIndexedStores}}), sampled);
}

TEST_F(Bank83ScreenTest, SetupLeavesTablesVideoMemoryColoursAndSprites) {
  const Outcome o = run(setup_case(0x00), Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  EXPECT_EQ(o.cpu.db, 0x00);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);

  bool tm = false;
  for (const Event &e : o.writes())
    if (e.addr == 0x83212C) tm = e.kind == Ev::kWrite8 && e.value == 0x14;
  EXPECT_TRUE(tm) << "TM := $14";

  for (uint16_t a = 0x0400; a < 0x0420; a++)
    EXPECT_EQ(o.ram[a], a >= 0x040C && a < 0x0412 ? 0x00 : 0xAA) << std::hex << "$" << a;
  EXPECT_EQ(o.word(0x0074), 0x00FF);
  EXPECT_EQ(o.word(0x0078), 0x000F);
  EXPECT_EQ(o.word(0x007A), 0x000C);
  for (uint16_t i = 0; i < 16; i += 2) {
    EXPECT_EQ(o.word(0x1800 + i), 0xFC00);
    EXPECT_EQ(o.word(0x1810 + i), i == 4 || i == 14 ? 0x009C : 0x00A0) << i;
    EXPECT_EQ(o.word(0x1840 + i), i == 4 || i == 14 ? 0x009F : 0x00A3) << i;
    EXPECT_EQ(o.word(0x1850 + i), 0x0400);
  }

  EXPECT_EQ(g_ppu->vram[0x1BFF], kJunk);
  for (uint32_t w = 0x1C00; w < 0x2000; w++) ASSERT_EQ(g_ppu->vram[w], 0) << std::hex << "VRAM $" << w;
  for (uint32_t w = 0x2000; w < 0x2200; w++) ASSERT_EQ(g_ppu->vram[w], 0x0F0F) << std::hex << "VRAM $" << w;
  EXPECT_EQ(g_ppu->vram[0x2200], kJunk);

  // Three colours each from offsets $182, $18A, $192 and $19A.
  for (int group = 0; group < 4; group++) {
    const uint8_t first = (uint8_t)(0xC1 + 0x10 * group);
    EXPECT_EQ(g_ppu->cgram[first - 1], 0);
    for (int c = 0; c < 3; c++) {
      const uint32_t off = 0x182 + 8 * group + 2 * c;
      EXPECT_EQ(g_ppu->cgram[first + c], (uint16_t)(palette_byte(off) | palette_byte(off + 1) << 8))
          << std::hex << "colour $" << first + c;
    }
    EXPECT_EQ(g_ppu->cgram[first + 3], 0) << "exactly three colours";
  }

  // Sprites 48-63 in pairs, the lower one 8 lines down with the next tile.
  for (int i = 0; i < 8; i++) {
    const uint16_t e = (uint16_t)(0x02C0 + 8 * i);
    EXPECT_EQ(o.word(e), position(i)) << i;
    EXPECT_EQ(o.word(e + 2), tile(i)) << i;
    EXPECT_EQ(o.word(e + 4), (uint16_t)(position(i) + 0x0800)) << i;
    EXPECT_EQ(o.word(e + 6), (uint16_t)(tile(i) + 1)) << i;
  }
  EXPECT_EQ(o.word(0x0300), 0xF038);
  EXPECT_EQ(o.word(0x0302), 0x08DA);

  // The scene's set-up, background upload and sprites, each through its
  // translation: the window table at $0180, the first run of the first
  // graphics block at VRAM word $5400, the first sprite of the character
  // placed first (order 0, pose 0) at the start of the buffer.
  for (const auto &[name, pc] : {std::pair<const char *, uint32_t>{"bank_85_84C5_M1X1", 0x8584C5},
                                 {"bank_85_BAC8_M0X0", 0x85BAC8}, {"bank_85_BAD0_M0X0", 0x85BAD0}})
    expect_native(o, name, pc);
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  const std::vector<uint8_t> window = scn::window_table();
  for (size_t i = 0; i < window.size(); i++) EXPECT_EQ(o.ram[0x0180 + i], window[i]) << i;
  for (uint32_t j = 0; j < 32; j++)
    EXPECT_EQ(g_ppu->vram[0x5400 + j], scn::graphics_word(scn::graphics_source(0) + 2 * j)) << j;
  const scn::Character *first = nullptr;
  for (const scn::Character &c : scn::characters())
    if (c.order == 0) first = &c;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(o.word(0x0202), scn::entry_ta(first->pose_table, 0));
}

TEST_F(Bank83ScreenTest, ColourCopyReadsAcrossTheEndOfBank7E) {
  // X = $C57E: the second colour's high byte comes from $7F:0000.
  const Case c{0x83FC9B, 2, [](CpuState *cpu) {
                 cpu->db = 0x83;
                 cpu->a = 0x0040;
                 cpu->x = 0xC57E;
                 put8(0x7EFFFE, 0x12);
                 put8(0x7EFFFF, 0x34);
                 put8(0x7F0000, 0x56);
                 put8(0x7F0001, 0x78);
                 put8(0x7F0002, 0x1A);
                 put8(0x7F0003, 0x2B);
               }};
  EXPECT_EQ(differential(c), in_bank(0x83, {0xFC9B, 0xFC9B, 0xFCA3, 0xFCA3, 0xFCA3, 0xFCB9}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(g_ppu->cgram[0x40], 0x3412);
  EXPECT_EQ(g_ppu->cgram[0x41], 0x7856);
  EXPECT_EQ(g_ppu->cgram[0x42], 0x2B1A);
  EXPECT_EQ(o.cpu.x, 0xC584);
  EXPECT_EQ(o.cpu.y, 3);
  EXPECT_EQ(o.cpu.m, 0);
}

TEST_F(Bank83ScreenTest, HookWritesOnlyInidispAndRestoresTheCaller) {
  for (uint8_t brightness : {0x0F, 0x80, 0x05}) {
    const Case c{0x83FB76, 3, [=](CpuState *cpu) {
                   cpu->db = 0x7E;
                   cpu->a = 0xBEEF;
                   put16(0x0078, (uint16_t)(0xAB00 | brightness));
                 }};
    EXPECT_EQ(differential(c), in_bank(0x83, {0xFB76, 0xFB76}));
    const Outcome o = run(c, Path::kTranslated);
    std::vector<Event> outside_stack;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) < 0x0100 || (e.addr & 0xFFFF) >= 0x0200) outside_stack.push_back(e);
    ASSERT_EQ(outside_stack.size(), 1u);
    EXPECT_EQ(outside_stack[0].kind, Ev::kWrite8);
    EXPECT_EQ(outside_stack[0].addr, 0x832100u);
    EXPECT_EQ(outside_stack[0].value, brightness);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.a, 0xBE00 | brightness) << "the byte read, in a 16-bit accumulator";
  }
}

}  // namespace
}  // namespace gamekit
