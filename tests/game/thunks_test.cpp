// Call thunks, the two bank-$81 stubs, the delayed jump and the node list:
// against their listings (with a yield at every block) and by their
// results.
#include <gtest/gtest.h>

#include "tests/game/screens_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace {

// An interpreted routine that records X, the data bank and its calls.
constexpr uint16_t kProbe = 0xC300;

class ThunksTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_screens(*this);
    // The bank-$81 thunk and the leftover-sprite hider it calls for $00:B91B.
    vo::place_object_lists(*this);
    vo::place_view_params(*this);
    // PHB; SEP #$20; PLA; STA $0F16; REP #$20; STX $0F10; INC $0F18; RTS
    code(kProbe).phb().sep(0x20).pla().sta_abs(kSeenDb).rep(0x20).stx_abs(kSeenX).inc_abs(kStubCalls).rts();
    // Pointer words for $BA36 in bank $00: the probe, the VRAM queue flush,
    // and the full palette upload (translated for bank $80 only).
    code(0x00C380).bytes({(uint8_t)kProbe, (uint8_t)(kProbe >> 8), 0x01, 0x8E, 0x13, 0x84});
  }
};

Case far_call(uint32_t routine, uint16_t x, uint8_t db = 0x00) {
  return Case{routine, 3, [=](CpuState *cpu) {
                cpu->x = x;
                cpu->db = db;
                cpu->a = 0x1234;
                cpu->y = 0x5678;
              }};
}

TEST_F(ThunksTest, CallThunksAgreeWithTheirListing) {
  struct Row {
    const char *what;
    uint32_t thunk;
    uint16_t x;
    std::vector<uint16_t> resumes;
  };
  const std::vector<Row> rows = {
      {"by address, interpreted target", 0x80BA28, kProbe, {0xBA28, 0xBA28, 0xBA34}},
      {"by address, translated target", 0x80BA28, 0x8E01, {0xBA28, 0xBA28, 0x8E01, 0x8E01, 0x8E4B, 0xBA34}},
      {"through pointer, interpreted target", 0x80BA36, 0xC380, {0xBA36, 0xBA36, 0xBA3C}},
      {"through pointer, bank $00", 0x00BA36, 0xC382, {0xBA36, 0xBA36, 0x8E01, 0x8E01, 0x8E4B, 0xBA3C}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint32_t> want;
    for (uint16_t a : r.resumes) want.push_back((r.thunk & 0xFF0000) | a);
    EXPECT_EQ(differential(far_call(r.thunk, r.x, 0x7E)), want);
  }
}

TEST_F(ThunksTest, CallByAddressParksTheAddressAndSetsTheDataBank) {
  const Outcome o = run(far_call(0x80BA28, kProbe, 0x7E), Path::kTranslated);
  EXPECT_EQ(o.word(0x1F28), kProbe);
  EXPECT_EQ(o.word(kSeenX), 0x1F28) << "the routine starts with X = $1F28";
  EXPECT_EQ(o.word(kSeenDb) & 0xFF, 0x80);
  EXPECT_EQ(o.word(kStubCalls), 1);
  EXPECT_EQ(o.cpu.db, 0x7E) << "the caller's data bank comes back";
  EXPECT_EQ(o.cpu.n, 0);  // flags from the restored data bank byte
  EXPECT_EQ(o.cpu.z, 0);
  const std::vector<Event> calls = o.of(Ev::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].addr, 0x80C300u);
  EXPECT_EQ(calls[0].site, 0x80BA31u);

  // A translated target runs natively: the VRAM queue flush.
  const Outcome flush = run(far_call(0x80BA28, 0x8E01), Path::kTranslated);
  EXPECT_TRUE(flush.of(Ev::kCall).empty());
  EXPECT_EQ(flush.word(0x1F28), 0x8E01);
  bool flush_ran = false;
  for (const Event &e : flush.writes()) flush_ran |= (e.addr & 0xFFFF) == 0x2115 && e.name && std::string(e.name) == "bank_80_8E01_M0X0";
  EXPECT_TRUE(flush_ran);
}

TEST_F(ThunksTest, CallThroughPointerUsesItsOwnBank) {
  // Bank $00: the word at $00:C384 names $8413, translated only for bank
  // $80; the mirror rule still runs it natively.
  const Outcome o = run(far_call(0x00BA36, 0xC384, 0x7E), Path::kTranslated);
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.x, 0xC384) << "the routine starts with X unchanged";
  bool palette_ran = false;
  for (const Event &e : o.writes()) palette_ran |= e.name && std::string(e.name) == "bank_80_8413_M0X0";
  EXPECT_TRUE(palette_ran);

  const Outcome probe = run(far_call(0x80BA36, 0xC380, 0x7E), Path::kTranslated);
  EXPECT_EQ(probe.word(kSeenX), 0xC380);
  EXPECT_EQ(probe.word(kSeenDb) & 0xFF, 0x80);
  const std::vector<Event> calls = probe.of(Ev::kCall);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].addr, 0x80C300u);
  EXPECT_EQ(calls[0].site, 0x80BA39u);
}

TEST_F(ThunksTest, StubsFarCallTheirBankEightyOneRoutines) {
  // $00:B91B runs the hider $01:8179 through the bank-$81 thunk: view 2's
  // end of last time is $0230, the new end $0220.
  const Case hide{0x00B91B, 2, [](CpuState *) {
                    put16(0x00B8, 2);
                    put16(0x1EF2, 0x0230);
                    put16(0x003C, 0x0220);
                  }};
  EXPECT_EQ(differential(hide, {.wide_index = {.count = 1}}),
            (std::vector<uint32_t>{0x00B91B, 0x00B91B, 0x81CC26, 0x81CC26, 0x018179, 0x018179, 0x018185, 0x01818D,
                                   0x0181A0, 0x81CC32, 0x00B922}));
  // The word-fill list runs natively; the ROM list is empty.
  EXPECT_EQ(differential(Case{0x80B93E, 2, nullptr}),
            (std::vector<uint32_t>{0x80B93E, 0x80B93E, 0x8194C2, 0x8194C2, 0x819578, 0x819578, 0x819579, 0x819586,
                                   0x8194CC, 0x80B942}));

  const Outcome o = run(hide, Path::kTranslated);
  EXPECT_TRUE(o.of(Ev::kCall).empty());
  EXPECT_EQ(o.word(0x1F28), 0x8179);
  EXPECT_EQ(o.word(0x1EF2), 0x0220);
  EXPECT_EQ(o.word(0x0220), 0xE0E0);
  EXPECT_EQ(o.cpu.pb, 0x00);
}

// $1EF6, $0FA8; the jump at $B93A goes through $1EF6 to the probe.
Case delayed(uint32_t routine, uint16_t jump, uint16_t wait) {
  return Case{routine, 2, [=](CpuState *) {
                put16(0x1EF6, jump);
                put16(0x0FA8, wait);
              }};
}

TEST_F(ThunksTest, DelayedJumpAgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t jump, wait;
    std::vector<uint16_t> resumes;
  };
  const std::vector<Row> rows = {
      {"no jump", 0, 5, {0xB92D, 0xB92D, 0xB93D}},
      {"no wait", kProbe, 0, {0xB92D, 0xB92D, 0xB932, 0xB93A}},
      {"three passes", kProbe, 3, {0xB92D, 0xB92D, 0xB932, 0xB937, 0xB937, 0xB937, 0xB93A}},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      EXPECT_EQ(differential(delayed((uint32_t)bank << 16 | 0xB92D, r.jump, r.wait)), in_bank(bank, r.resumes));
    }
  }
}

TEST_F(ThunksTest, DelayedJumpLeavesTheJumpToTheInterpreter) {
  const Outcome idle = run(delayed(0x00B92D, 0, 7), Path::kTranslated);
  EXPECT_EQ(idle.cpu.a, 0);
  EXPECT_EQ(idle.cpu.z, 1);
  EXPECT_TRUE(idle.of(Ev::kBalanced).empty());
  EXPECT_EQ(idle.word(kStubCalls), 0);

  const Outcome o = run(delayed(0x80B92D, kProbe, 2), Path::kTranslated);
  const std::vector<Event> b = o.of(Ev::kBalanced);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].addr, 0x80B93Au);
  EXPECT_EQ(b[0].site, 0x80B93Au);
  EXPECT_EQ(b[0].value, 2u);         // the near call's frame
  EXPECT_EQ(b[0].s, 0x01F0 - 2);     // entry S of $B92D
  EXPECT_EQ(o.word(kStubCalls), 1);  // the interpreter took the jump
  EXPECT_EQ(o.cpu.s, 0x01F0);
}

// Node list words, then the call: A = value, X = node, Z as given.
Case link(uint16_t node, uint16_t value, bool z, std::function<void()> list) {
  return Case{0x80C25A, 3, [=](CpuState *cpu) {
                list();
                cpu->a = value;
                cpu->x = node;
                cpu->y = 0x4321;
                cpu->z = z;
              }};
}

void empty_list() {
  put16(0x00B0, 0x00B0);
  put16(0x00B2, 0x00B0);
}

void one_node() {
  put16(0x00B0, 0x1000);
  put16(0x00B2, 0x1000);
  put16(0x1000, 0x00B0);
  put16(0x1002, 0x00B0);
  put16(0x1004, 0xCEFF);
}

TEST_F(ThunksTest, NodeListAgreesWithItsListing) {
  EXPECT_EQ(differential(link(0x1000, 0xCEFF, false, empty_list)),
            in_bank(0x80, {0xC25A, 0xC25A, 0xC25C, 0xC279, 0xC279, 0xC265, 0xC266}));
  EXPECT_EQ(differential(link(0x1100, 0xCEFF, false, one_node)),
            in_bank(0x80, {0xC25A, 0xC25A, 0xC25C, 0xC279, 0xC279, 0xC265, 0xC266}));
  EXPECT_EQ(differential(link(0x1100, 0xCEFF, true, one_node)), in_bank(0x80, {0xC25A, 0xC25A, 0xC266}));
}

TEST_F(ThunksTest, NodesAreLinkedAtTheEnd) {
  const Outcome first = run(link(0x1000, 0xCEFF, false, empty_list), Path::kTranslated);
  EXPECT_EQ(first.word(0x00B0), 0x1000);
  EXPECT_EQ(first.word(0x00B2), 0x1000);
  EXPECT_EQ(first.word(0x1000), 0x00B0);
  EXPECT_EQ(first.word(0x1002), 0x00B0);
  EXPECT_EQ(first.word(0x1004), 0xCEFF);
  EXPECT_EQ(first.cpu.a, 0x00B0);
  EXPECT_EQ(first.cpu.y, 0x4321);
  EXPECT_EQ(first.cpu.x, 0x1000);

  const Outcome second = run(link(0x1100, 0x0042, false, one_node), Path::kTranslated);
  EXPECT_EQ(second.word(0x00B0), 0x1000);
  EXPECT_EQ(second.word(0x00B2), 0x1100);
  EXPECT_EQ(second.word(0x1000), 0x1100);
  EXPECT_EQ(second.word(0x1002), 0x00B0);
  EXPECT_EQ(second.word(0x1100), 0x00B0);
  EXPECT_EQ(second.word(0x1102), 0x1000);
  EXPECT_EQ(second.word(0x1104), 0x0042);

  const Outcome skipped = run(link(0x1100, 0x0042, true, one_node), Path::kTranslated);
  EXPECT_TRUE(skipped.writes().size() <= 3u) << "only the driver's return frame";
  for (const Event &e : skipped.writes()) EXPECT_GE(e.addr & 0xFFFF, 0x01E0u) << describe(e);
  EXPECT_EQ(skipped.word(0x1100), 0);
  EXPECT_EQ(skipped.cpu.a, 0x0042);
}

}  // namespace
}  // namespace gamekit
