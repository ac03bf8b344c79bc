// Battery RAM: the block check, the mark check, the erase dialog with its
// close and flag fix, and the block across two runs of the console through
// the battery-save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/battery_save.h"
#include "console/snes/snes.h"
#include "game/menus/save_ram.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"
#include "tests/game/native_calls.h"
#include "tests/game/save_ram_listings.h"

namespace gamekit {
namespace {


// A block whose checksum holds: words $6004-$65FE from a pattern (summing
// past $10000), the marker at $6006 ($1234: a valid block), the sum at
// $6002.
std::vector<uint8_t> valid_block(uint16_t marker = 0x1234) {
  std::vector<uint8_t> b(0x800, 0);
  uint16_t sum = 0;
  for (uint16_t a = 0x0004; a < 0x0600; a += 2) {
    const uint16_t w = a == 0x0006 ? marker : (uint16_t)(a * 0x9E37 + 0x5A);
    b[a] = (uint8_t)w;
    b[a + 1] = (uint8_t)(w >> 8);
    sum = (uint16_t)(sum + w);
  }
  b[2] = (uint8_t)sum;
  b[3] = (uint8_t)(sum >> 8);
  for (int i = 0x600; i < 0x800; i++) b[i] = (uint8_t)(i * 7);
  return b;
}

uint16_t block_word(const std::vector<uint8_t> &b, uint16_t a) { return (uint16_t)(b[a] | b[a + 1] << 8); }

void load_block(const std::vector<uint8_t> &b) {
  ASSERT_NE(g_sram, nullptr);
  ASSERT_EQ(g_sram_size, 0x800);
  memcpy(g_sram, b.data(), b.size());
}
std::vector<uint8_t> stored_block() { return std::vector<uint8_t>(g_sram, g_sram + g_sram_size); }


// The stores with 16-bit index registers that the blocks count at the
// documented 6 cycles (the interpreter charges 7): the dialog's sprite
// hide and the sound request's append; the sprite copy of an opening
// dialog (kOpening) writes the same words as the cursor's absolute store.
const WritePredicate kWideStores = any_of({
    writes_by("bank_84_FDC5_M0X0", 0x03D0, 0x0400),
    writes_by("bank_04_FDC5_M0X0", 0x03D0, 0x0400),
    writes_by("bank_81_F5E2_M0X0", 0x0E6C, 0x0E7A),
    writes_by("bank_81_81C4_M0X0", 0x1EF0, 0x1F00),  // the object pass's parameter set
    writes_by("bank_81_8179_M0X0", 0x1EF0, 0x1F00),
    writes_by("bank_01_8179_M0X0", 0x1EF0, 0x1F00),
});
const WritePredicate kOpening = any_of({kWideStores, writes_by("bank_84_FD25_M0X0", 0x03D0, 0x0400)});

class SaveRamTest : public GameKitTest {
 protected:
  void SetUp() override {
    save_ram_listing::place_block_check(*this);
    save_ram_listing::place_mark_check(*this);
    save_ram_listing::place_erase_dialog(*this);
    save_ram_listing::place_restart(*this);
    snd::place_queue(*this);
  }

  static Case far(uint32_t routine, std::function<void(CpuState *)> setup) { return Case{routine, 3, setup}; }
  static Case near(uint32_t routine, std::function<void(CpuState *)> setup) { return Case{routine, 2, setup}; }

  // The dialog in `state` with the held words and accepted presses given.
  static Case dialog(uint32_t routine, uint16_t state, uint16_t held1, uint16_t held2, uint16_t press1,
                     uint16_t press2, uint8_t choices = 0x00) {
    return far(routine, [=](CpuState *cpu) {
      load_block(valid_block());
      put16(0x007B, state);
      put16(0x0020, held1);
      put16(0x0022, held2);
      put16(0x006A, press1);
      put16(0x006C, press2);
      put8(0x0085, choices);
      put16(0x003C, 0x0240);
      for (uint16_t a = 0x03D0; a < 0x0400; a += 2) put16(a, 0x5555);
      put16(0x00B0, 0x00B0);  // an empty object list
      put16(0x00B2, 0x00B0);
      put16(0x0286, 0x5A5A);  // sprite 33's tile word, set by the restart
      cpu->db = 0x7E;
    });
  }
};

// The resume addresses of the block check: entry, first block, one loop
// head per word, then the compares and the return taken.
std::vector<uint32_t> block_check_path(bool sum_ok, bool marker_ok) {
  std::vector<uint16_t> p = {0xE8B9, 0xE8B9};
  for (int i = 0; i < 766; i++) p.push_back(0xE8BE);
  p.push_back(0xE8CB);
  if (sum_ok) p.push_back(0xE8D3);
  p.push_back(sum_ok && marker_ok ? 0xE8DC : 0xE8DE);
  return in_bank(0x84, p);
}

TEST_F(SaveRamTest, BlockCheckAgreesWithItsListing) {
  std::vector<uint8_t> bad_sum = valid_block();
  bad_sum[2] ^= 1;
  const std::vector<uint8_t> bad_marker = valid_block(0x1235);
  struct Row {
    const char *what;
    std::vector<uint8_t> block;
    bool sum_ok, marker_ok;
  };
  const Row rows[] = {{"valid", valid_block(), true, true},
                      {"checksum off", bad_sum, false, true},
                      {"marker off", bad_marker, true, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<uint8_t> b = r.block;
    const YieldSample s{12, 61, 6};
    EXPECT_EQ(differential(far(0x84E8B9, [b](CpuState *) { load_block(b); }), {.yields = s}),
              sampled(block_check_path(r.sum_ok, r.marker_ok), s));
  }
}

TEST_F(SaveRamTest, BlockCheckResults) {
  std::vector<uint8_t> zero(0x800, 0);
  std::vector<uint8_t> bad_sum = valid_block();
  bad_sum[3] ^= 0x80;
  const uint16_t sum = block_word(valid_block(), 0x0002);
  struct Row {
    const char *what;
    std::vector<uint8_t> block;
    uint8_t carry;
    uint16_t a;
    uint64_t cycles;  // of the routine, RTL included
  };
  // 7 + 766 passes of 22 + 765 taken BPL + 12 + 11 + 8.
  const uint64_t kValid = 7 + 766 * 22 + 765 + 12 + 11 + 8;
  const Row rows[] = {
      {"valid block", valid_block(), 0, 0x1234, kValid},
      {"all zero: the checksum matches, the marker does not", zero, 1, 0x0000, 7 + 766 * 22 + 765 + 12 + 11 + 1 + 8},
      {"marker off", valid_block(0x1334), 1, 0x1334, 7 + 766 * 22 + 765 + 12 + 11 + 1 + 8},
      {"checksum off", bad_sum, 1, sum, 7 + 766 * 22 + 765 + 12 + 1 + 8},
  };
  EXPECT_EQ(kValid, 17655u);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<uint8_t> b = r.block;
    const Outcome o = run(far(0x84E8B9, [b](CpuState *) { load_block(b); }), Path::kTranslated);
    EXPECT_EQ(o.cpu.c, r.carry);
    EXPECT_EQ(o.cpu.a, r.a);
    EXPECT_EQ(o.cpu.x, 0xFFFE);
    EXPECT_EQ(o.cpu.cycles, 8 + r.cycles);  // after the driver's JSL
    if (r.what == rows[0].what) {
      EXPECT_EQ(o.word(0x0000), sum);
    }
  }
  // The checksum wraps: the words of this block sum to more than $10000.
  uint32_t wide = 0;
  const std::vector<uint8_t> v = valid_block();
  for (uint16_t a = 0x0004; a < 0x0600; a += 2) wide += block_word(v, a);
  EXPECT_GT(wide, 0xFFFFu);
}

TEST_F(SaveRamTest, BlockCheckSeesTheBlockOfAnEarlierRun) {
  testkit::TempDir dir;
  RtlSetSaveRoot(dir.path().c_str());
  // An earlier run leaves a valid block in its battery-save file.
  boot(0x84);
  load_block(valid_block());
  RtlWriteSram();
  // The next run starts with its battery RAM cleared and reads the file.
  const Outcome kept = run(far(0x84E8B9, [](CpuState *) {
                              EXPECT_EQ(stored_block(), std::vector<uint8_t>(0x800, 0));
                              RtlReadSram();
                            }),
                            Path::kTranslated);
  EXPECT_EQ(kept.cpu.c, 0);
  EXPECT_EQ(kept.cpu.a, 0x1234);
  // Without the file the block is the cleared one: invalid.
  RtlSetSaveRoot((dir.path() + "/none").c_str());
  const Outcome cleared = run(far(0x84E8B9, [](CpuState *) { RtlReadSram(); }), Path::kTranslated);
  EXPECT_EQ(cleared.cpu.c, 1);
  RtlSetSaveRoot(nullptr);
}

TEST_F(SaveRamTest, MarkCheck) {
  struct Row {
    uint16_t check, w2, w4;
    bool cleared;
  };
  const Row rows[] = {
      {0x0005, 0x0002, 0x0003, false},  // 5 = 2 + 3
      {0x0006, 0x0002, 0x0003, true},
      {0x0000, 0x0000, 0x0000, false},  // an erased block passes
      {0x0001, 0xFFFF, 0x0002, false},  // the sum wraps
      {0x0000, 0x0101, 0x0000, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.check << " " << r.w2 << " " << r.w4);
    const Case c = far(0x84FCF1, [r](CpuState *cpu) {
      load_block(valid_block());
      g_sram[0x7F0] = (uint8_t)r.check, g_sram[0x7F1] = (uint8_t)(r.check >> 8);
      g_sram[0x7F2] = (uint8_t)r.w2, g_sram[0x7F3] = (uint8_t)(r.w2 >> 8);
      g_sram[0x7F4] = (uint8_t)r.w4, g_sram[0x7F5] = (uint8_t)(r.w4 >> 8);
      cpu->db = 0x7E;
    });
    std::vector<uint16_t> path = {0xFCF1, 0xFCF1, 0xFCFA, 0xFCFA, 0xFD0C};
    if (r.cleared) path.insert(path.end(), {0xFD12, 0xFD18, 0xFD18, 0xFD18});
    path.push_back(0xFD23);
    EXPECT_EQ(differential(c), in_bank(0x84, path));
    const Outcome o = run(c, Path::kTranslated);
    std::vector<uint8_t> want = valid_block();
    const uint16_t words[3] = {r.check, r.w2, r.w4};
    for (int i = 0; i < 3; i++) {
      want[0x7F0 + 2 * i] = r.cleared ? 0 : (uint8_t)words[i];
      want[0x7F1 + 2 * i] = r.cleared ? 0 : (uint8_t)(words[i] >> 8);
    }
    EXPECT_EQ(stored_block(), want);
    EXPECT_EQ(o.word(0x19FE), (uint16_t)(r.w2 + r.w4));
    EXPECT_EQ(o.cpu.db, 0x7E);
  }
}

TEST_F(SaveRamTest, EraseDialogAgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t state, held1, held2, press1, press2;
    std::vector<uint32_t> path;
  };
  const Row rows[] = {
      {"opens", 0, 0x4000, 0x00B0, 0, 0,
       {0xFD25, 0xFD25, 0xFD2C, 0xFD37, 0xFD3B, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40,
        0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40, 0xFD40,
        0xFD40, 0xFD40, 0xFD40, 0xFD4D, 0xFDC3}},
      {"stays closed", 0, 0x40B0, 0x0001, 0, 0, {0xFD25, 0xFD25, 0xFD2C, 0xFD4D, 0xFDC3}},
      {"Left from 1", 1, 0, 0, 0x0000, 0x0200,
       {0xFD25, 0xFD25, 0xFD50, 0xFD5C, 0xFD84, 0xFD8C, 0x81F5A7, 0x81F5A7, 0x81F5B1, 0x81F5E2, 0x81F5E2, 0x81F5EA,
        0x81F5F6, 0x81F5B7, 0xFD9B, 0xFDC3}},
      {"Right from 2", 2, 0, 0, 0x0100, 0x0000,
       {0xFD25, 0xFD25, 0xFD50, 0xFD6D, 0xFD72, 0x81F5A7, 0x81F5A7, 0x81F5B1, 0x81F5E2, 0x81F5E2, 0x81F5EA,
        0x81F5F6, 0x81F5B7, 0xFD81, 0xFDC3}},
      {"Right at 1", 1, 0, 0, 0x0100, 0, {0xFD25, 0xFD25, 0xFD50, 0xFD6D, 0xFDC3}},
      {"Left at 2", 2, 0, 0, 0x0200, 0, {0xFD25, 0xFD25, 0xFD50, 0xFD5C, 0xFD84, 0xFDC3}},
      {"nothing pressed", 2, 0, 0, 0x0040, 0, {0xFD25, 0xFD25, 0xFD50, 0xFD5C, 0xFD61, 0xFD6A, 0xFDC3}},
      {"confirm at 1", 1, 0, 0, 0, 0x1000,
       {0xFD25, 0xFD25, 0xFD50, 0xFD5C, 0xFD61, 0xFD9E, 0xFDC0, 0xFDC5, 0xFDC5, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB,
        0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB,
        0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDCB, 0xFDD5, 0xFDE1, 0xFDE7, 0xFDC3}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint32_t> want;
    for (uint32_t a : r.path) want.push_back(a > 0xFFFF ? a : (0x840000 | a));
    // No yield inside $00:B91B, the object pass's sprite hider: serving
    // calls of $80:B91B as well, it resumes the interpreter in bank $00,
    // whose far calls push another bank byte than the listing's.
    std::vector<uint32_t> got =
        differential(dialog(0x84FD25, r.state, r.held1, r.held2, r.press1, r.press2, 0x04),
                     {.pick = [](int, const std::string &fn) { return fn.find("_B91B_") == std::string::npos; },
                      .wide_index = {.writes = r.path.size() > 30 && r.path[3] == 0xFD37 ? kOpening : kWideStores}});
    // The restart runs natively between $FD37 and $FD3B: its own blocks
    // (and the object pass's) are its own test's; here, that it is entered.
    const auto call = std::find(got.begin(), got.end(), 0x84FD37u);
    if (call != got.end() && call + 1 != got.end()) {
      EXPECT_EQ(call[1], 0x858FD8u);
      got.erase(call + 1, std::find(call + 1, got.end(), 0x84FD3Bu));
    }
    EXPECT_EQ(got, want);
  }
  // The erase, with Left and Right held as well, in both mirror banks.
  for (uint32_t routine : {0x84FD25u, 0x04FD25u}) {
    SCOPED_TRACE(testing::Message() << std::hex << routine);
    const std::vector<uint32_t> y =
        differential(dialog(routine, 2, 0, 0, 0x8300, 0, 0x0C), {.yields = {20, 97, 40}, .wide_index = {.writes = kWideStores}});
    ASSERT_FALSE(y.empty());
    EXPECT_EQ(y.front(), routine);
    EXPECT_EQ(y.back(), (routine & 0xFF0000) | 0xFDC3);
  }
}

TEST_F(SaveRamTest, EraseDialogSteps) {
  struct Row {
    const char *what;
    uint16_t state, held1, held2, press1, press2;
    uint8_t choices;
    uint16_t state_after, cursor;  // cursor: $03FC, 0 for "the sprites as they were"
    bool opened, closed, erased;
    uint16_t sound;                // 0: none
    uint8_t choices_after;
  };
  const Row rows[] = {
      {"held $40B0 opens", 0, 0x4000, 0x00B0, 0, 0, 0x04, 1, 0, true, false, false, 0, 0x04},
      {"one more bit keeps it closed", 0, 0x40B0, 0x0100, 0, 0, 0x04, 0, 0, false, false, false, 0, 0x04},
      {"Left moves 1 to 2", 1, 0, 0, 0, 0x0200, 0x04, 2, 0x7088, false, false, false, 0x2C, 0x04},
      {"Right at 1 stays", 1, 0, 0, 0x0100, 0, 0x04, 1, 0, false, false, false, 0, 0x04},
      {"Right moves 2 to 1", 2, 0, 0, 0x0100, 0, 0x04, 1, 0x70B0, false, false, false, 0x2C, 0x04},
      {"Left at 2 stays", 2, 0, 0, 0, 0x0200, 0x04, 2, 0, false, false, false, 0, 0x04},
      {"B at 2 erases", 2, 0, 0, 0x8000, 0, 0x04, 0, 0xE080, false, true, true, 0x29, 0x00},
      {"Start at 2 erases, Left and Right aside", 2, 0, 0, 0x1300, 0, 0xFD, 0, 0xE080, false, true, true, 0x29,
       0xF9},
      {"B at 1 closes without erasing", 1, 0, 0, 0x8000, 0, 0x0C, 0, 0xE080, false, true, false, 0, 0x08},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(dialog(0x84FD25, r.state, r.held1, r.held2, r.press1, r.press2, r.choices), Path::kTranslated);
    EXPECT_EQ(o.word(0x007B), r.state_after);
    EXPECT_EQ(o.word(0x0286), r.opened ? 0x3F02 : 0x5A5A) << "the objects restarted";
    EXPECT_EQ(ran_natively(o, "bank_85_8FD8_M0X0", 0x858FD8), r.opened);
    EXPECT_EQ(o.word(0x003C), r.opened ? 0x0200 : 0x0240);
    for (uint16_t e = 0; e < 12; e++) {
      const uint16_t pos = o.word((uint16_t)(0x03D0 + 4 * e)), tile = o.word((uint16_t)(0x03D2 + 4 * e));
      if (r.opened) {
        EXPECT_EQ(pos, (0x20 + e) << 8 | (0x10 + e));
        EXPECT_EQ(tile, 0x3100 | (0x30 + e));
      } else if (r.closed) {
        EXPECT_EQ(pos, 0xE080);
        EXPECT_EQ(tile, 0xE080);
      } else if (e < 11) {
        EXPECT_EQ(pos, 0x5555);
      }
    }
    if (!r.opened && !r.closed) {
      EXPECT_EQ(o.word(0x03FC), r.cursor ? r.cursor : 0x5555);
    }
    EXPECT_EQ(stored_block(), r.erased ? std::vector<uint8_t>(0x800, 0) : valid_block());
    EXPECT_EQ(o.word(0x0E6A), r.sound ? 2 : 0);
    if (r.sound) {
      EXPECT_EQ(o.word(0x0E6C), r.sound);
    }
    EXPECT_EQ(o.ram[0x0085], r.choices_after);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.m, 0);
  }
}

TEST_F(SaveRamTest, ErasedBlockIsWhatTheNextStoreWrites) {
  // Battery RAM kept between runs: run 1 stores a valid block, run 2 loads
  // it, erases it in the dialog and stores again, run 3 loads what run 2
  // stored. The store is RtlWriteSram, the load RtlReadSram.
  testkit::TempDir dir;
  RtlSetSaveRoot(dir.path().c_str());
  boot(0x84);
  load_block(valid_block());
  RtlWriteSram();
  const std::string file = dir.file("save.srm");
  const std::string first = testkit::read_text(file);
  ASSERT_EQ(first.size(), 0x800u);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()), valid_block());

  const Case erase = far(0x84FD25, [](CpuState *) {
    RtlReadSram();
    put16(0x007B, 2);
    put16(0x006A, 0x8000);
  });
  const Outcome o = run(erase, Path::kTranslated);
  EXPECT_EQ(o.word(0x007B), 0);
  RtlWriteSram();
  const std::string second = testkit::read_text(file);
  EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.end()), std::vector<uint8_t>(0x800, 0));
  const std::string backup = testkit::read_text(file + ".bak");
  EXPECT_EQ(std::vector<uint8_t>(backup.begin(), backup.end()), valid_block());

  // The next run: the block check fails on the marker, the mark check
  // passes (0 = 0 + 0) and leaves the block as it is.
  const Outcome check = run(far(0x84E8B9, [](CpuState *) { RtlReadSram(); }), Path::kTranslated);
  EXPECT_EQ(check.cpu.c, 1);
  const Outcome marks = run(far(0x84FCF1, [](CpuState *) { RtlReadSram(); }), Path::kTranslated);
  EXPECT_EQ(marks.word(0x19FE), 0);
  EXPECT_EQ(stored_block(), std::vector<uint8_t>(0x800, 0));
  RtlSetSaveRoot(nullptr);
}

TEST_F(SaveRamTest, FlagFixAndDialogClose) {
  struct Row {
    uint8_t choices, after;
  };
  const Row rows[] = {{0x04, 0x00}, {0xFC, 0xF8}, {0x06, 0x06}, {0x02, 0x02}, {0x00, 0x00}, {0xF9, 0xF9}};
  for (uint32_t routine : {0x84FDD7u, 0x04FDD7u, 0x84FDC5u}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << routine << " choices " << (int)r.choices);
      const Case c = near(routine, [r](CpuState *cpu) {
        put8(0x0085, r.choices);
        put16(0x007B, 2);
        cpu->a = 0xAB00;
        cpu->db = 0x7E;
      });
      const bool close = (routine & 0xFFFF) == 0xFDC5;
      std::vector<uint16_t> path = {(uint16_t)routine, (uint16_t)routine};
      if (close) {
        for (int i = 0; i < 24; i++) path.push_back(0xFDCB);
        path.push_back(0xFDD5);
      }
      if (((r.choices & 6) == 4)) path.push_back(0xFDE1);
      path.push_back(0xFDE7);
      EXPECT_EQ(differential(c, {.wide_index = {.writes = kWideStores}}), in_bank((uint8_t)(routine >> 16), path));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.ram[0x0085], r.after);
      EXPECT_EQ(o.cpu.m, 0);
      // A keeps its high byte; the low byte is the new choice byte or its
      // bits 1-2.
      const uint8_t low = (r.choices & 6) == 4 ? r.after : (uint8_t)(r.choices & 6);
      EXPECT_EQ(o.cpu.a, (close ? 0xE000 : 0xAB00) | low);
      EXPECT_EQ(o.word(0x007B), close ? 0 : 2);
    }
  }
}

TEST_F(SaveRamTest, BankClocks) {
  // A dialog step that does nothing, 64 cycles (16 + 1 taken BNE, 16, 5,
  // 13, 3, 10): 6 clocks each in bank $84 with FastROM, 8 without, and 8 in
  // bank $04 either way. No refresh falls into so short a run.
  struct Row {
    uint32_t routine;
    uint8_t memsel;
    uint64_t clocks;
  };
  for (const Row &r : {Row{0x84FD25, 1, 6}, Row{0x84FD25, 0, 8}, Row{0x04FD25, 1, 8}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine << " memsel " << (int)r.memsel);
    Case c = dialog(r.routine, 2, 0, 0, 0, 0);
    const auto base = c.setup;
    c.setup = [=](CpuState *cpu) {
      base(cpu);
      g_memsel = r.memsel;
    };
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.cycles, 8u + 64u);
    EXPECT_EQ(o.cpu.master - kStartMaster, (8u + 64u) * r.clocks);  // the driver's JSL at the same rate
  }
}

}  // namespace
}  // namespace gamekit
