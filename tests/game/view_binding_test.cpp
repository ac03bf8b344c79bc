// View slot binding by game type ($01/$81:F155 and its variants and
// binders): against the listing (with a yield at every block) and by the
// words each view and slot ends with.
#include <gtest/gtest.h>

#include "game/mode_setup/views_objects.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace {

class ViewBindingTest : public GameKitTest {
 protected:
  void SetUp() override { vo::place_view_binding(*this); }

  // Every per-view word and both slots' +$D2 start as junk.
  static void junk() {
    for (uint16_t w : {0xA4, 0xA6, 0xA8, 0xAA, 0xAC, 0xAE, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE})
      put16(w, (uint16_t)(0x5A00 | w));
    put16(0x0E04, 0x1234);
    put16(0x0E06, 0x5678);
    put16(0x10D2, 0x9999);
    put16(0x11D2, 0x8888);
  }
  static Case selector(uint8_t bank, uint16_t game_type) {
    return Case{(uint32_t)bank << 16 | 0xF155, 2, [=](CpuState *cpu) {
                  junk();
                  put16(0x002E, game_type);
                  cpu->db = 0x7E;  // the binders' absolute stores go through it
                }};
  }
  // The store to $00D2,Y and $0E04,X: one cycle more in the interpreter.
  std::vector<uint32_t> check(const Case &c) {
    const WritePredicate stores = [](const Event &e) {
      const uint16_t a = (uint16_t)e.addr;
      return e.name && strstr(e.name, "_F1") && (a == 0x10D2 || a == 0x11D2 || a == 0x0E04 || a == 0x0E06);
    };
    return differential(c, {.wide_index = {.writes = stores, .bank = (uint8_t)(c.routine >> 16)}});
  }
};

TEST_F(ViewBindingTest, EveryGameTypeAgreesWithTheListing) {
  struct Row {
    uint16_t game_type;
    std::vector<uint16_t> resumes;
  };
  const std::vector<uint16_t> driven_twice = {0xF155, 0xF155, 0xF157, 0xF160, 0xF160, 0xF19F, 0xF19F, 0xF1BD, 0xF169,
                                              0xF19F, 0xF19F, 0xF1BD, 0xF172};
  const std::vector<uint16_t> slot0 = {0xF155, 0xF155, 0xF157, 0xF173, 0xF173, 0xF19F, 0xF19F, 0xF1BD, 0xF17C,
                                       0xF1AD, 0xF1AD, 0xF1BD, 0xF188};
  const std::vector<uint16_t> slot1 = {0xF155, 0xF155, 0xF157, 0xF189, 0xF189, 0xF1AD, 0xF1AD, 0xF1BD, 0xF195,
                                       0xF19F, 0xF19F, 0xF1BD, 0xF19E};
  // Odd game types take the entry below in the translation; the listing's
  // jump would read a misaligned table word (no game data has them).
  const std::vector<Row> rows = {{0, driven_twice}, {2, slot0}, {4, slot1}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "game type " << r.game_type << ", bank $" << std::hex << (int)bank);
      EXPECT_EQ(check(selector(bank, r.game_type)), in_bank(bank, r.resumes));
    }
  }
}

TEST_F(ViewBindingTest, BindingsByGameType) {
  struct Row {
    uint16_t game_type;
    uint16_t a8, aa, a4, a6, ac, ae, d2_slot0, d2_slot1;
  };
  const Row rows[] = {
      {0, 0x1000, 0x1100, 0, 0, 0xC0C0, 0xC0C0, 0, 2},
      {1, 0x1000, 0x1100, 0, 0, 0xC0C0, 0xC0C0, 0, 2},
      {2, 0x1000, 0x1000, 0, 6, 0xC0C0, 0x00C0, 0, 0xFFFF},
      {3, 0x1000, 0x1000, 0, 6, 0xC0C0, 0x00C0, 0, 0xFFFF},
      {4, 0x1100, 0x1100, 6, 0, 0x00C0, 0xC0C0, 0xFFFF, 2},
      {5, 0x1100, 0x1100, 6, 0, 0x00C0, 0xC0C0, 0xFFFF, 2},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "game type " << r.game_type << ", bank $" << std::hex << (int)bank);
      const Outcome o = run(selector(bank, r.game_type), Path::kTranslated);
      EXPECT_EQ(o.word(0xA8), r.a8);
      EXPECT_EQ(o.word(0xAA), r.aa);
      EXPECT_EQ(o.word(0xA4), r.a4);
      EXPECT_EQ(o.word(0xA6), r.a6);
      EXPECT_EQ(o.word(0xAC), r.ac);
      EXPECT_EQ(o.word(0xAE), r.ae);
      EXPECT_EQ(o.word(0x10D2), r.d2_slot0);
      EXPECT_EQ(o.word(0x11D2), r.d2_slot1);
      for (uint16_t w : {0xD4, 0xD6, 0xDC, 0xDE}) EXPECT_EQ(o.word(w), 0x00C0) << std::hex << w;
      for (uint16_t w : {0xD8, 0xDA, 0x0E04, 0x0E06}) EXPECT_EQ(o.word(w), 0) << std::hex << w;
      EXPECT_EQ(o.cpu.x, 2) << "the second view's index";
      EXPECT_EQ(o.cpu.a, 0x00C0);
    }
  }
}

TEST_F(ViewBindingTest, BindersLeaveTheirRegisters) {
  // The driven-view binder: Y = the slot; the following binder keeps Y.
  const Outcome driven = run(Case{0x01F19F, 2, [](CpuState *cpu) {
                                    junk();
                                    cpu->a = 0x1100;
                                    cpu->x = 2;
                                    cpu->y = 0x4444;
                                  }},
                             Path::kTranslated);
  EXPECT_EQ(driven.cpu.y, 0x1100);
  EXPECT_EQ(driven.cpu.x, 2);
  EXPECT_EQ(driven.cpu.a, 0x00C0);
  EXPECT_EQ(driven.word(0x11D2), 2);
  EXPECT_EQ(driven.word(0xAA), 0x1100);
  EXPECT_EQ(driven.word(0xA8), 0x5AA8) << "the other view's words are left";

  const Outcome following = run(Case{0x81F1AD, 2, [](CpuState *cpu) {
                                       junk();
                                       cpu->a = 0x1000;
                                       cpu->x = 0;
                                       cpu->y = 0x1100;
                                     }},
                                Path::kTranslated);
  EXPECT_EQ(following.cpu.y, 0x1100);
  EXPECT_EQ(following.cpu.a, 0x00C0);
  EXPECT_EQ(following.word(0x11D2), 0xFFFF);
  EXPECT_EQ(following.word(0x10D2), 0x9999);
  EXPECT_EQ(following.word(0xA4), 6);
  EXPECT_EQ(following.word(0xAC), 0x00C0);
}

TEST_F(ViewBindingTest, LargerGameTypesTakeTheTablesWordInTheInterpreter) {
  // Game type 6 reads $F160 ($00A9), 7 reads $F161 ($1000): both low RAM,
  // where a return waits.
  for (uint16_t game_type : {6, 7}) {
    SCOPED_TRACE(game_type);
    const uint16_t target = game_type == 6 ? 0x00A9 : 0x1000;
    Case c = selector(0x81, game_type);
    auto setup = c.setup;
    c.setup = [=](CpuState *cpu) {
      setup(cpu);
      put8(target, 0x60);  // RTS
    };
    EXPECT_EQ(differential(c), in_bank(0x81, {0xF155, 0xF155, 0xF157}));
    const Outcome o = run(c, Path::kTranslated);
    const std::vector<Event> tails = o.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, 0x810000u | target);
    EXPECT_EQ(tails[0].site, 0x81F157u);
    EXPECT_EQ(o.word(0xAC), 0x5AAC) << "no binding";
  }
}

}  // namespace
}  // namespace gamekit
