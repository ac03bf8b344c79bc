// Mode-gated routines: the battery-RAM slot mark against its listing (the
// battery-RAM check's listing and translation underneath) on valid, invalid
// and cleared battery RAM, with the slot words it computes, including the
// ones that fall on the register area; and the mode test.
#include <gtest/gtest.h>

#include <cstring>

#include "game/mode_setup/screens_records.h"
#include "tests/game/native_calls.h"
#include "tests/game/save_ram_listings.h"
#include "tests/game/screens_records_listings.h"

namespace gamekit {
namespace {

enum class Saved { kValid, kBadMarker, kBadSum, kCleared };

// The resume addresses of a run through the battery-RAM check: the slot
// mark's blocks up to the call, the check's (one loop head per word), then
// the slot mark's blocks after the call. The marker lies in the summed
// words, so a bad marker fails the sum; cleared battery RAM sums to its
// checksum word and fails the marker only.
std::vector<uint32_t> mark_path(Saved saved) {
  std::vector<uint32_t> p = in_bank(0x81, {0xBF30, 0xBF30, 0xBF37, 0xBF3F});
  std::vector<uint16_t> check = {0xE8B9, 0xE8B9};
  for (int i = 0; i < 766; i++) check.push_back(0xE8BE);
  check.push_back(0xE8CB);
  if (saved == Saved::kValid || saved == Saved::kCleared) check.push_back(0xE8D3);
  check.push_back(saved == Saved::kValid ? 0xE8DC : 0xE8DE);
  for (uint32_t a : in_bank(0x84, check)) p.push_back(a);
  const std::vector<uint16_t> after =
      saved == Saved::kValid ? std::vector<uint16_t>{0xBF43, 0xBF45, 0xBF64} : std::vector<uint16_t>{0xBF43, 0xBF64};
  for (uint32_t a : in_bank(0x81, after)) p.push_back(a);
  return p;
}

// Forced yields in the slot mark, at the check's first and last passes and
// at every 61st pass between.
const YieldSample kMarkYields{12, 61, 6};

class ModeGatedTest : public GameKitTest {
 protected:
  void SetUp() override {
    sr::place_mode_gated(*this);
    save_ram_listing::place_block_check(*this);
  }

  // $BF30 near-called with data bank $81, the mode word, $0174 and the
  // battery RAM as given; the slot area $1880-$2077 holds $EEEE.
  static Case mark(uint16_t mode, uint16_t w174, Saved saved, uint8_t sel0, uint8_t sel1) {
    return Case{0x81BF30, 2, [=](CpuState *cpu) {
                  cpu->db = 0x81;
                  put16(0x002C, mode);
                  put16(0x0174, w174);
                  for (uint32_t a = 0x1880; a < 0x2000; a++) put8(a, 0xEE);
                  ASSERT_EQ(sr::battery_size(), 0x800u);
                  if (saved == Saved::kCleared) return;
                  sr::make_battery_valid(sel0, sel1);
                  if (saved == Saved::kBadMarker) sr::battery()[0x007] = 0x13;
                  if (saved == Saved::kBadSum) sr::battery()[0x002] ^= 1;
                }};
  }

  // Work-RAM bytes that differ from the set-up, outside the stack page and
  // the check's work word dp $00-$01.
  static std::vector<uint32_t> changed(const Outcome &o, const Outcome &before) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0x0002; i < o.ram.size(); i++)
      if ((i < 0x0100 || i >= 0x0200) && o.ram[i] != before.ram[i]) v.push_back(i);
    return v;
  }
  // The set-up alone: the routine's call replaced by a stop.
  Outcome setup_only(const Case &c) {
    Case none = c;
    none.call = 0;
    none.routine = 0x81E000;
    code(0x81E000).stp();
    none.stop = 0x81E000;
    return run(none, Path::kInterpreter);
  }
};

TEST_F(ModeGatedTest, ValidBatteryRamMarksTheSelectedSlot) {
  struct Row {
    uint8_t sel0, sel1;
    uint16_t word;
  } rows[] = {
      {0x00, 0x03, 0x18B8},
      {0x01, 0x00, 0x1908},
      {0x02, 0x05, 0x19D8},  // n = 21
      {0x20, 0x00, 0x1898},  // bit 5 of $600E comes back as the carry: n = 1
      {0x0E, 0x07, 0x1FF8},  // n = $77, the last slot in low work RAM
      {0x0F, 0x00, 0x2008},  // n = $78, the first beyond it
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "$600E = $" << (int)r.sel0 << ", $600F = $" << (int)r.sel1);
    const Case c = mark(4, 2, Saved::kValid, r.sel0, r.sel1);
    EXPECT_EQ(differential(c, {.yields = kMarkYields}), sampled(mark_path(Saved::kValid), kMarkYields));
    const Outcome before = setup_only(c);
    const Outcome o = run(c, Path::kTranslated);
    std::vector<uint32_t> marks;
    for (const Event &e : o.writes())
      if (e.kind == Ev::kWrite16 && e.value == 6) marks.push_back(e.addr);
    EXPECT_EQ(marks, std::vector<uint32_t>{r.word});
    if (r.word < 0x2000) {
      EXPECT_EQ(o.word(r.word), 6);
      EXPECT_EQ(changed(o, before), (std::vector<uint32_t>{r.word, (uint32_t)r.word + 1}));
    } else {
      EXPECT_TRUE(changed(o, before).empty()) << "bank $00 has no work RAM at $2000";
    }
    expect_native(o, "bank_84_E8B9_M0X0", 0x84E8B9);
    EXPECT_TRUE(o.of(Ev::kCall).empty());
  }
}

TEST_F(ModeGatedTest, NothingIsWrittenWithoutAValidBatteryRam) {
  for (Saved saved : {Saved::kBadMarker, Saved::kBadSum, Saved::kCleared}) {
    SCOPED_TRACE(testing::Message() << "case " << (int)saved);
    const Case c = mark(4, 2, saved, 0, 3);
    EXPECT_EQ(differential(c, {.yields = kMarkYields}), sampled(mark_path(saved), kMarkYields));
    const Outcome before = setup_only(c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_TRUE(changed(o, before).empty());
    expect_native(o, "bank_84_E8B9_M0X0", 0x84E8B9);
  }
}

TEST_F(ModeGatedTest, OtherModesAndSettingsDoNotAskTheBatteryRam) {
  struct Row {
    uint16_t mode, w174;
    std::vector<uint16_t> blocks;
  } rows[] = {
      {0, 2, {0xBF30, 0xBF30, 0xBF64}},
      {3, 2, {0xBF30, 0xBF30, 0xBF64}},
      {6, 2, {0xBF30, 0xBF30, 0xBF64}},
      {0x0104, 2, {0xBF30, 0xBF30, 0xBF64}},
      {4, 0, {0xBF30, 0xBF30, 0xBF37, 0xBF64}},
      {4, 0x0202, {0xBF30, 0xBF30, 0xBF37, 0xBF64}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << ", $0174 = $" << std::hex << r.w174);
    const Case c = mark(r.mode, r.w174, Saved::kValid, 0, 3);
    EXPECT_EQ(differential(c), in_bank(0x81, r.blocks));
    const Outcome before = setup_only(c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_TRUE(o.of(Ev::kCall).empty());
    EXPECT_TRUE(changed(o, before).empty());
  }
}

TEST_F(ModeGatedTest, LargeSelectorsStoreIntoTheRegisterAreaThroughTheBus) {
  // $600E = $11: n = $88, X = $2100, the word at $2108-$2109 (BG2SC, BG3SC).
  const Case c = mark(4, 2, Saved::kValid, 0x11, 0x00);
  differential(c, {.yields = kMarkYields});
  const Outcome before = setup_only(c);
  const Outcome o = run(c, Path::kTranslated);
  std::vector<Event> marks;
  for (const Event &e : o.writes())
    if (e.kind == Ev::kWrite16 && e.value == 6) marks.push_back(e);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].addr, 0x002108u) << "bank $00, direct page indexed";
  EXPECT_TRUE(changed(o, before).empty()) << "work RAM is not under the register area";
  EXPECT_EQ(o.cpu.x, 0x2100);
}

TEST_F(ModeGatedTest, ModeTestGivesZeroOnlyInModeSix) {
  for (uint16_t mode : {0, 1, 4, 5, 6, 7, 0x0106, 0xFFFF}) {
    const Case c{0x81C733, 2, [=](CpuState *cpu) {
                   cpu->db = 0x81;
                   put16(0x002C, mode);
                 }};
    const std::vector<uint16_t> blocks =
        mode == 6 ? std::vector<uint16_t>{0xC733, 0xC733, 0xC73F} : std::vector<uint16_t>{0xC733, 0xC733, 0xC73D, 0xC73F};
    EXPECT_EQ(differential(c), in_bank(0x81, blocks)) << mode;
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.x, mode == 6 ? 0 : 2) << mode;
    EXPECT_EQ(o.cpu.a, mode) << mode;
  }
}

}  // namespace
}  // namespace gamekit
