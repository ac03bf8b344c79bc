// View parameter sets and leftover sprites ($01/$81:81C4, $81:853C,
// $01:8179): against the listing (with a yield at every block) and by the
// words they load and the sprite entries they hide.
#include <gtest/gtest.h>

#include "game/mode_setup/views_objects.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace {

// Checks three 65816 routines that prepare a view: one hides sprite entries beyond a new end, one
// loads a parameter set and one resets such words. The fixture places their listings and ROM data
// in the cartridge before each test. One test runs them through differential and names the blocks
// they pass; the others run the translated path alone and read memory and registers from the
// outcome. A Case seeds RAM and CPU state before its routine starts.
class ViewParamsTest : public GameKitTest {
 protected:
  void SetUp() override {
    vo::place_view_params(*this);
    // The set at $81A8: view 2, then six words.
    const uint16_t set[] = {0x0002, 0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
    for (int i = 0; i < 7; i++) rom16(0x8181A8 + 2 * i, set[i]);
    // Four words indexed by $B6, starting right after the reset's RTS at $855E. Each value carries
    // its index, so $B6 = 6 must give $A006.
    for (uint16_t x = 0; x < 8; x += 2) rom16(0x81855F + x, (uint16_t)(0xA000 + x));
    rom16(0x818520, 0x7E57);
  }
  void rom16(uint32_t at, uint16_t v) { cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

  // The hider's sprite entries: every word of $0200-$02FF numbered.
  static void oam() {
    // Each word holds its own address and none equals $E0E0, so changed and untouched words can be
    // told apart.
    for (uint16_t a = 0x0200; a < 0x0300; a += 2) put16(a, a);
  }
  static Case hider(uint16_t view, uint16_t last_end, uint16_t end) {
    return Case{0x018179, 2, [=](CpuState *) {
                  oam();
                  put16(0x00B8, view);
                  put16(0x1EF0 + view, last_end);
                  put16(0x003C, end);
                }};
  }
  // $1EF0,X and $1EF8,X: one cycle more in the interpreter.
  std::vector<uint32_t> check(const Case &c) {
    const WritePredicate stores = [](const Event &e) {
      const uint16_t a = (uint16_t)e.addr;
      return e.name && (strstr(e.name, "_8179_") || strstr(e.name, "_81C4_")) && a >= 0x1EF0 && a < 0x1F00;
    };
    return differential(c, {.wide_index = {.writes = stores, .bank = (uint8_t)(c.routine >> 16)}});
  }
};

TEST_F(ViewParamsTest, AgreeWithTheirListings) {
  // The difference $20 shifted right four times gives 2, so the loop block $818D appears twice.
  // The $0234 case below gives $14 >> 4 = 1 and a single pass, while an equal or lower old end
  // branches straight to $81A0.
  EXPECT_EQ(check(hider(0, 0x0240, 0x0220)), in_bank(0x01, {0x8179, 0x8179, 0x8185, 0x818D, 0x818D, 0x81A0}));
  EXPECT_EQ(check(hider(2, 0x0220, 0x0220)), in_bank(0x01, {0x8179, 0x8179, 0x81A0}));
  EXPECT_EQ(check(hider(2, 0x0200, 0x0220)), in_bank(0x01, {0x8179, 0x8179, 0x81A0}));
  EXPECT_EQ(check(hider(0, 0x0234, 0x0220)), in_bank(0x01, {0x8179, 0x8179, 0x8185, 0x818D, 0x81A0}));
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    EXPECT_EQ(check(Case{(uint32_t)bank << 16 | 0x81C4, 2,
                         [bank](CpuState *cpu) {
                           put16(0x00CA, 0x1100);
                           cpu->db = bank;
                         }}),
              in_bank(bank, {0x81C4, 0x81C4, 0x81CC}));
  }
  EXPECT_EQ(check(Case{0x81853C, 2,
                       [](CpuState *cpu) {
                         put16(0x00B6, 6);
                         cpu->db = 0x81;
                       }}),
            in_bank(0x81, {0x853C, 0x853C}));
}

TEST_F(ViewParamsTest, HiderHidesWholeGroupsBeyondTheNewEnd) {
  struct Row {
    const char *what;
    uint16_t view, last_end, end;
    uint16_t hidden_from, hidden_to;  // entries given $E0E0
  };
  // In the $8300 row, $8300 - $0220 = $80E0 has bit 15 set, so BMI takes it as negative and skips
  // the loop.
  const Row rows[] = {
      {"eight entries", 0, 0x0240, 0x0220, 0x0220, 0x0240},
      {"a difference of 20: one group", 2, 0x0234, 0x0220, 0x0220, 0x0230},
      {"same end", 0, 0x0220, 0x0220, 0, 0},
      {"new end above", 2, 0x0200, 0x0240, 0, 0},
      {"more than $7FFF above counts as below", 0, 0x8300, 0x0220, 0, 0},
      {"less than a group", 0, 0x022C, 0x0220, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(hider(r.view, r.last_end, r.end), Path::kTranslated);
    for (uint16_t a = 0x0200; a < 0x0300; a += 2) {
      // Stores land four bytes apart, so only the first word of an entry changes; the second keeps
      // its number.
      const bool hidden = a >= r.hidden_from && a < r.hidden_to && (a & 3) == 0;
      EXPECT_EQ(o.word(a), hidden ? 0xE0E0 : a) << std::hex << a;
    }
    // The new end is stored on the hiding and the skipping path alike, ready for the next
    // comparison. X and A are reloaded there, from $B8 and $3C.
    EXPECT_EQ(o.word(0x1EF0 + r.view), r.end);
    EXPECT_EQ(o.cpu.x, r.view);
    EXPECT_EQ(o.cpu.a, r.end);
  }
}

TEST_F(ViewParamsTest, LoaderTakesTheSetOfItsOwnBank) {
  const Outcome o = run(Case{0x0181C4, 2,
                             [](CpuState *cpu) {
                               // Two different words, so that $0FE0 shows which one was picked by
                               // the view index read from the set.
                               put16(0x00C8, 0x1000);
                               put16(0x00CA, 0x1100);
                               put16(0x1EF8, 0x7777);
                               put16(0x1EFA, 0x8888);
                               cpu->db = 0x01;
                             }},
                        Path::kTranslated);
  EXPECT_EQ(o.word(0x00B8), 2);
  EXPECT_EQ(o.word(0x1EFA), 0) << "$1EF8 + the new view index";
  EXPECT_EQ(o.word(0x1EF8), 0x7777);
  EXPECT_EQ(o.word(0x0FE0), 0x1100) << "dp $C8 + the new view index";
  EXPECT_EQ(o.word(0x00CE), 0x1111);
  EXPECT_EQ(o.word(0x00CC), 0x2222);
  EXPECT_EQ(o.word(0x00BA), 0x3333);
  EXPECT_EQ(o.word(0x0FE2), 0x4444);
  EXPECT_EQ(o.word(0x0FE4), 0x5555);
  EXPECT_EQ(o.word(0x0FDC), 0x6666);
  // The last loads leave A with the seventh word of the set, X with the word for $BA and Y with
  // the set's address.
  EXPECT_EQ(o.cpu.a, 0x6666);
  EXPECT_EQ(o.cpu.x, 0x3333);
  EXPECT_EQ(o.cpu.y, 0x81A8);
}

TEST_F(ViewParamsTest, ResetClearsTheGroupAndPresetsItsWords) {
  const Outcome o = run(Case{0x81853C, 2,
                             [](CpuState *cpu) {
                               // Non-zero start values make the clears visible; words that were
                               // zero already would pass without them.
                               for (uint16_t w : {0xB8, 0xCE, 0xCC, 0xBA}) put16(w, 0xFFFF);
                               put16(0x010A, 0xFFFF);
                               put16(0x010C, 0xFFFF);
                               put16(0x00B6, 6);
                               cpu->db = 0x81;
                             }},
                        Path::kTranslated);
  for (uint16_t w : {0xB8, 0xCE, 0xCC, 0xBA, 0x010A, 0x010C}) EXPECT_EQ(o.word(w), 0) << std::hex << w;
  EXPECT_EQ(o.word(0x1EFE), 0xA006);
  EXPECT_EQ(o.word(0x1EF6), 0xBA60);
  EXPECT_EQ(o.word(0x1EFC), 0x7E57);
  EXPECT_EQ(o.cpu.x, 6);
  EXPECT_EQ(o.cpu.a, 0x7E57);
}

}  // namespace
}  // namespace gamekit
