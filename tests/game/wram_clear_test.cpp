// The work-RAM clear and the low settings reset: against their listings
// (with a yield at every block), by what survives the clear, the range
// tests and the decimal checksum, and by the return through the kept stack.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/asset_listings_g3.h"
#include "tests/game/listings_g7.h"

namespace gamekit {
namespace {

// The surviving words before the clear.
struct Survivors {
  uint16_t first, second, mode, type, variant;  // $1012, $1112, dp $2C, $2E, $30
  uint16_t settings[5];                          // $1F30-$1F38
};

// All in range, checksum right.
constexpr Survivors kKept = {0x000E, 0x0004, 0x0006, 0x0004, 0x0002, {0x1234, 0x0001, 0x0000, 0x0000, 0x1235}};
// All out of range, checksum wrong.
constexpr Survivors kReplaced = {0x0010, 0x0010, 0x0008, 0x0006, 0x0006, {0x1234, 0x0001, 0x0000, 0x0000, 0x1234}};

constexpr uint16_t kStack = 0x1FF0;  // S of the caller: in the kept stack area

uint8_t pattern(uint32_t i) {
  const uint8_t p = (uint8_t)(i * 5 + (i >> 8) + 1);
  return p == kFillBytePlain ? 0x11 : p;
}

class WramClearTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_fills(*this);
    g7::place_wram_clear(*this);
  }

  // Work RAM full of a pattern, the survivors as given, the caller's data
  // bank its own program bank (as in the mode start).
  static Case clear(uint8_t bank, const Survivors &v, uint16_t s = kStack) {
    return Case{(uint32_t)bank << 16 | 0xE404, 2, [=](CpuState *cpu) {
                  for (uint32_t i = 0; i < 0x20000; i++) g_ram[i] = pattern(i);
                  put16(0x1012, v.first);
                  put16(0x1112, v.second);
                  put16(0x002C, v.mode);
                  put16(0x002E, v.type);
                  put16(0x0030, v.variant);
                  for (int i = 0; i < 5; i++) put16(0x1F30 + 2 * i, v.settings[i]);
                  cpu->db = bank;
                  cpu->s = s;
                }};
  }
};

TEST_F(WramClearTest, AgreesWithItsListing) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const std::vector<uint32_t> kept = differential(clear(bank, kKept));
    EXPECT_EQ(g7::within(kept, bank << 16 | 0xE404, bank << 16 | 0xE4B2),
              in_bank(bank, {0xE404, 0xE404, 0xE41A, 0xE427, 0xE435, 0xE445, 0xE451, 0xE468, 0xE477, 0xE486,
                             0xE48C, 0xE4B1}));
    std::vector<uint16_t> reset = {0x8522, 0x8522};
    reset.insert(reset.end(), 43, 0x852D);
    reset.push_back(0x853B);
    EXPECT_EQ(g7::within(kept, 0x818522, 0x81853B), in_bank(0x81, reset));
    EXPECT_EQ(g7::within(kept, 0x819699, 0x8196B4), in_bank(0x81, {0x9699, 0x9699}));

    const std::vector<uint32_t> replaced = differential(clear(bank, kReplaced));
    EXPECT_EQ(g7::within(replaced, bank << 16 | 0xE404, bank << 16 | 0xE4B2),
              in_bank(bank, {0xE404, 0xE404, 0xE41A, 0xE427, 0xE432, 0xE435, 0xE442, 0xE445, 0xE451, 0xE465,
                             0xE468, 0xE474, 0xE477, 0xE483, 0xE486, 0xE48C, 0xE4A5, 0xE4B1}));
  }
}

// The return frames of the running calls lie from $1F3A upward and come
// through the clear; so does a caller's frame right at the bottom of that
// area, with the callees' frames reaching into the settings words.
TEST_F(WramClearTest, ReturnsToItsCallerThroughTheKeptStack) {
  for (uint16_t s : {kStack, (uint16_t)0x1F3B}) {
    SCOPED_TRACE(testing::Message() << "S $" << std::hex << s);
    differential(clear(0x81, kKept, s));
    const Outcome o = run(clear(0x81, kKept, s), Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(o.cpu.s, s);
    EXPECT_EQ(o.cpu.pb, 0x81);
    EXPECT_TRUE(o.of(Ev::kRewritten).empty());
    EXPECT_TRUE(o.of(Ev::kPopped).empty());
    EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a callee ran in the interpreter";
  }
}

TEST_F(WramClearTest, FillsAllButTheSurvivingWords) {
  const Outcome o = run(clear(0x01, kKept), Path::kTranslated);
  const uint8_t fill = kFillBytePlain;
  for (uint32_t i = 0x2000; i < 0x20000; i++) {
    if (i == 0x1FFFF) continue;
    ASSERT_EQ(o.ram[i], fill) << std::hex << "$" << 0x7E0000 + i;
  }
  EXPECT_EQ(o.ram[0x1FFFF], 0);
  // Direct page: the carried characters, the tested words, the rest kept.
  EXPECT_EQ(o.word(0x0000), kKept.first);
  EXPECT_EQ(o.word(0x0002), kKept.second);
  for (uint32_t i = 0x04; i < 0x2C; i++) EXPECT_EQ(o.ram[i], pattern(i)) << std::hex << "dp $" << i;
  EXPECT_EQ(o.word(0x002C), kKept.mode);
  EXPECT_EQ(o.word(0x002E), kKept.type);
  EXPECT_EQ(o.word(0x0030), kKept.variant);
  // Low page: filled, the characters restored, $0140 and the settings bytes.
  for (uint32_t i = 0x32; i < 0x1F30; i++) {
    uint8_t want = fill;
    if (i >= 0x1F00 && i < 0x1F2C) want = 0;
    if (i == 0x1F01) want = 0x05;
    if (i == 0x1F14) want = 0xE0;
    if (i == 0x0140 || i == 0x0141) want = 0;
    if (i == 0x1012) want = (uint8_t)kKept.first;
    if (i == 0x1112) want = (uint8_t)kKept.second;
    if (i == 0x1013 || i == 0x1113) want = 0;
    ASSERT_EQ(o.ram[i], want) << std::hex << "$" << i;
  }
  for (int i = 0; i < 5; i++) EXPECT_EQ(o.word((uint16_t)(0x1F30 + 2 * i)), kKept.settings[i]);
  // The stack area: only the frames of the calls below the caller's S.
  for (uint32_t i = 0x1F3A; i < 0x2000; i++) {
    if (i > kStack - 8 && i <= kStack) continue;
    ASSERT_EQ(o.ram[i], pattern(i)) << std::hex << "$" << i;
  }
  EXPECT_EQ(o.cpu.a, 0x1235);  // the decimal sum
  EXPECT_EQ(o.cpu.x, 0x1F2B);
  EXPECT_EQ(o.cpu.y, 0x1F2C);
  EXPECT_EQ(o.cpu.dflag, 0);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.db, 0x01);
}

TEST_F(WramClearTest, SurvivorsAreForcedIntoTheirRanges) {
  struct Row {
    uint16_t first, second, mode, type, variant;
    uint16_t want_first, want_second, want_mode, want_type, want_variant;
  };
  const Row rows[] = {
      {0x0010, 0x0010, 0x0006, 0x0005, 0x0004, 0, 2, 6, 4, 4},
      {0x0007, 0x000E, 0x0007, 0x0006, 0x0005, 6, 14, 6, 2, 4},
      {0x000F, 0x000F, 0x0008, 0x0000, 0x0006, 14, 14, 0, 0, 0},
      {0xFFFF, 0x0001, 0x0001, 0x0003, 0x0003, 0, 0, 0, 2, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.first << " " << r.second << " " << r.mode << " " << r.type
                                    << " " << r.variant);
    Survivors v = kKept;
    v.first = r.first;
    v.second = r.second;
    v.mode = r.mode;
    v.type = r.type;
    v.variant = r.variant;
    const Outcome o = run(clear(0x81, v), Path::kTranslated);
    EXPECT_EQ(o.word(0x1012), r.want_first);
    EXPECT_EQ(o.word(0x1112), r.want_second);
    EXPECT_EQ(o.word(0x0000), r.want_first);
    EXPECT_EQ(o.word(0x0002), r.want_second);
    EXPECT_EQ(o.word(0x002C), r.want_mode);
    EXPECT_EQ(o.word(0x002E), r.want_type);
    EXPECT_EQ(o.word(0x0030), r.want_variant);
  }
}

TEST_F(WramClearTest, SettingsWordsKeptOnlyWithTheirDecimalSum) {
  struct Row {
    uint16_t w[5];
    bool kept;
    uint16_t sum;
  };
  const Row rows[] = {
      {{0x1234, 0x0001, 0x0000, 0x0000, 0x1235}, true, 0x1235},
      {{0x1234, 0x0001, 0x0000, 0x0000, 0x1234}, false, 0x1235},
      // $9999 + $0001 gives $0000 and a carry, which the next addition takes.
      {{0x9999, 0x0001, 0x0000, 0x0000, 0x0001}, true, 0x0001},
      {{0x9999, 0x0001, 0x0000, 0x0000, 0x0000}, false, 0x0001},
      {{0x0999, 0x0001, 0x4000, 0x0500, 0x5500}, true, 0x5500},
      // The carry out of the last addition is dropped.
      {{0x0000, 0x0002, 0x5000, 0x5000, 0x0002}, true, 0x0002},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.w[0] << " " << r.w[1] << " " << r.w[2] << " " << r.w[3]
                                    << " sum " << r.w[4]);
    Survivors v = kKept;
    for (int i = 0; i < 5; i++) v.settings[i] = r.w[i];
    const Outcome o = run(clear(0x01, v), Path::kTranslated);
    for (int i = 0; i < 4; i++) EXPECT_EQ(o.word((uint16_t)(0x1F30 + 2 * i)), r.kept ? r.w[i] : 0) << i;
    EXPECT_EQ(o.word(0x1F38), r.w[4]);
    EXPECT_EQ(o.cpu.a, r.sum);
    EXPECT_EQ(o.cpu.dflag, 0);
  }
}

// The low settings reset called on its own: $1F00-$1F2B cleared but for
// $1F01 and $1F14, $1F2C onward kept; registers as the block move leaves
// them.
TEST_F(WramClearTest, LowSettingsResetOnItsOwn) {
  const Case c{0x818522, 3, [](CpuState *cpu) {
                 for (uint32_t i = 0x1E00; i < 0x1F80; i++) put8(i, pattern(i));
                 cpu->db = 0x80;
                 cpu->s = kStack;
               }};
  EXPECT_EQ(g7::within(differential(c), 0x818522, 0x81853B).size(), 2u + 43u + 1u);
  const Outcome o = run(c, Path::kTranslated);
  for (uint32_t i = 0x1F00; i < 0x1F2C; i++) {
    const uint8_t want = i == 0x1F01 ? 0x05 : i == 0x1F14 ? 0xE0 : 0;
    EXPECT_EQ(o.ram[i], want) << std::hex << "$" << i;
  }
  for (uint32_t i = 0x1F2C; i < 0x1F40; i++) EXPECT_EQ(o.ram[i], pattern(i)) << std::hex << "$" << i;
  EXPECT_EQ(o.ram[0x1EFF], pattern(0x1EFF));
  EXPECT_EQ(o.cpu.a, 0x0005);
  EXPECT_EQ(o.cpu.x, 0x1F2B);
  EXPECT_EQ(o.cpu.y, 0x1F2C);
  EXPECT_EQ(o.cpu.db, 0x80);
}

}  // namespace
}  // namespace gamekit
