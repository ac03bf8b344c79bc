// The mode start sequence: against its listing with every callee in place
// (a yield at every block of the sequence and of the work-RAM clear), and by
// the state it leaves from either entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/mode_setup/mode_start.h"
#include "tests/game/angle_listings.h"
#include "tests/game/asset_listings_g3.h"
#include "tests/game/listings_g7.h"
#include "tests/game/listings_g8.h"
#include "tests/game/native_calls.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

constexpr uint16_t kStack = 0x1FF0;

uint8_t pattern(uint32_t i) { return (uint8_t)(i * 3 + (i >> 9) + 0x21); }

// Names of the routines whose deadline tests get a forced yield.
const std::vector<std::string> kOwn = {"Seq_01E000_M0X0",   "bank_81_E000_M1X1", "bank_01_E404_M0X0",
                                       "bank_81_E404_M0X0", "bank_81_8522_M0X0", "bank_81_9699_M0X0"};

class ModeStartTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_screens(*this);
    place_unpackers(*this);
    place_fills(*this);
    place_widen(*this);
    place_fixed_unpacks(*this, 0x81);
    cart.place(0xC70000, {0x21, 0x3C, 0xFF});
    cart.place(0xC40594, {0x21, 0x4D, 0xFF});
    g8::place_all(*this, 0x01);
    const uint16_t fb90[2] = {0x0004, 0x0008}, fb94[2] = {0x0010, 0x0020};
    const g8::ViewRecord recs[4] = {{{0x0040, 0xE000, 0x0100, 0x0010, 0x0200, 0x0300}},
                                    {{0x0050, 0xE400, 0x0120, 0x0014, 0x0280, 0x0280}},
                                    {{0x0060, 0xE800, 0x0140, 0x0018, 0x0300, 0x0200}},
                                    {{0x0070, 0xEC00, 0x0160, 0x001C, 0x0380, 0x0180}}};
    g8::place_view_data(*this, 0x01, fb90, fb94, recs);
    g7::place_wram_clear(*this);
    g7::place_mode_start(*this);
    // The arctangent table build with the general angle routine and its
    // packed table.
    angles::place_general_angle(*this);
    angles::place_angle_build(*this);
    cart.place(0xC61F46, angles::packed_literals(angles::arctan_table()));
    // Callers: far calls with the widths of each entry, and with the others.
    // (Banks $01 and $81 share the ROM: each caller has its own address.)
    code(0x01D000).jsl(0x01E000).stp();
    code(0x81D010).sep(0x30).jsl(0x81E000).stp();
    code(0x01D100).sep(0x30).jsl(0x01E000).stp();
    code(0x81D110).jsl(0x81E000).stp();
  }

  // A caller at $D000 (own widths) or $D100 (the other widths) of bank $01,
  // $D010 or $D110 of bank $81.
  static Case start(uint8_t bank, bool own_widths = true) {
    const uint32_t caller = (uint32_t)bank << 16 | (own_widths ? 0xD000 : 0xD100) | (bank == 0x81 ? 0x10 : 0);
    const bool sep = (bank == 0x81) == own_widths;
    return Case{caller, 0,
                [](CpuState *cpu) {
                  for (uint32_t i = 0; i < 0x20000; i++) g_ram[i] = pattern(i);
                  put16(0x0140, 0x0001);
                  put16(0x1012, 0x0004);
                  put16(0x1112, 0x0009);
                  cpu->db = 0x7E;
                  cpu->s = kStack;
                },
                caller + (sep ? 6 : 4), 4000000};  // the whole sequence takes about a million cycles
  }

  // The differential check with forced yields at the deadline tests made
  // on behalf of the sequence and the work-RAM clear; returns their resume
  // addresses. Everything but the clocks must agree: the DSP-1 wait loops
  // of the perspective set-up poll the status register a different number
  // of times in the interpreter, whose instructions see the clock advance
  // one by one. The sequence's own time is checked by its_block_cycles.
  std::vector<uint32_t> check(const Case &c) {
    return differential(c, {.yields = {.routines = kOwn}, .untimed = true});
  }

  // Cycles charged from each deadline test of the sequence to the next test
  // (or to the end of the run).
  static std::vector<uint64_t> its_block_cycles(const Outcome &o) {
    std::vector<uint64_t> d;
    for (size_t i = 0; i < o.events.size(); i++) {
      const Event &e = o.events[i];
      if (e.kind != Ev::kQuery) continue;
      const std::string name = e.name;
      if (name != "Seq_01E000_M0X0" && name != "bank_81_E000_M1X1") continue;
      uint64_t next = o.cpu.cycles;
      for (size_t j = i + 1; j < o.events.size(); j++)
        if (o.events[j].kind == Ev::kQuery) {
          next = o.events[j].cycles;
          break;
        }
      d.push_back(next - e.cycles);
    }
    return d;
  }

  static bool ran(const Outcome &o, const char *name) {
    for (const Event &e : o.events)
      if (e.kind == Ev::kQuery && std::string(e.name) == name) return true;
    return false;
  }
};

TEST_F(ModeStartTest, AgreesWithItsListing) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const std::vector<uint32_t> resumes = check(start(bank));
    EXPECT_EQ(g7::within(resumes, bank << 16 | 0xE000, bank << 16 | 0xE048),
              in_bank(bank, {0xE000, 0xE000, 0xE008, 0xE00C, 0xE00F, 0xE012, 0xE015, 0xE019, 0xE01D, 0xE021}));
    const std::vector<uint32_t> clear = g7::within(resumes, bank << 16 | 0xE404, bank << 16 | 0xE4B2);
    ASSERT_GE(clear.size(), 12u);
    EXPECT_EQ(clear.front(), (uint32_t)bank << 16 | 0xE404);
    EXPECT_EQ(clear.back(), (uint32_t)bank << 16 | 0xE4B1);
    // Entry test, then the blocks: $E000-$E005, the seven call blocks and
    // the stores to the return; the translated callees charge their own
    // blocks.
    const Outcome o = run(start(bank), Path::kTranslated);
    EXPECT_EQ(its_block_cycles(o), (std::vector<uint64_t>{0, 19, 8, 6, 6, 6, 8, 8, 8, 62}));
    expect_native(o, "bank_81_E4B3_M0X0", 0x81E4B3);
  }
}

TEST_F(ModeStartTest, StartsAModeFromEitherEntry) {
  const Outcome low = run(start(0x01), Path::kTranslated);
  const Outcome high = run(start(0x81), Path::kTranslated);
  for (const Outcome *o : {&low, &high}) {
    SCOPED_TRACE(o == &low ? "bank $01, 16-bit entry" : "bank $81, 8-bit entry");
    EXPECT_EQ(o->end, RunEnd::kAddress);
    EXPECT_EQ(o->cpu.s, kStack);
    EXPECT_EQ(o->cpu.db, 0x7E);
    EXPECT_EQ(o->cpu.a, 0x0060);
    EXPECT_EQ(o->cpu.m, 0);
    EXPECT_EQ(o->cpu.xflag, 0);
    EXPECT_EQ(o->cpu.i, 0);
    EXPECT_EQ(o->cpu.dflag, 0);
    EXPECT_EQ(o->word(0x0048), 0x8F00);
    EXPECT_EQ(o->word(0x015E), 0x0060);
    EXPECT_EQ(o->word(0x0036), 0x001A);
    EXPECT_EQ(o->word(0x0032), 0x0004);
    EXPECT_EQ(o->word(0x0140), 0x0000);
    EXPECT_EQ(o->word(0x1012), 0x0004);
    EXPECT_EQ(o->word(0x1112), 0x0008);
    // The perspective set-up ran in full although $0140 was set on entry:
    // its fixed view leaves view kind 6.
    EXPECT_EQ(o->word(0x00A4), 0x0006);
    // The sound start-up ran to its end after the clear (its last step
    // clears $0E0C).
    EXPECT_EQ(o->word(0x0E0C), 0x0000);
    // The arctangent table at $7F:0000 and the angle table at $7F:9000
    // (row i, column j: the angle of (i, j) for j >= i).
    const std::vector<uint8_t> arctan = angles::arctan_table();
    for (uint32_t q = 0; q < 256; q++) ASSERT_EQ(o->ram[0x10000 + q], arctan[q]) << "arctangent " << q;
    for (int i : {0, 1, 17, 63})
      for (int j : {i, 40 > i ? 40 : i, 63})
        EXPECT_EQ(o->ram[0x19000 + 64 * i + j], angles::model_angle((int16_t)i, (int16_t)j, arctan.data()).angle)
            << "row " << i << " column " << j;
    std::vector<Event> nmitimen;
    for (const Event &e : o->writes())
      if ((uint16_t)e.addr == 0x4200) nmitimen.push_back(e);
    ASSERT_FALSE(nmitimen.empty());
    EXPECT_EQ(nmitimen.back().value, 0xB1u);
    EXPECT_EQ(nmitimen.back().addr >> 16, o == &low ? 0x01u : 0x81u);
    EXPECT_TRUE(ran(*o, "bank_01_E404_M0X0") != ran(*o, "bank_81_E404_M0X0"));
  }
  EXPECT_TRUE(ran(low, "bank_01_E404_M0X0"));
  // Same work RAM and registers; only the bank bytes the far calls pushed
  // below the caller's S differ.
  EXPECT_EQ(low.cpu.x, high.cpu.x);
  EXPECT_EQ(low.cpu.y, high.cpu.y);
  for (uint32_t i = 0; i < low.ram.size(); i++) {
    if (i >= kStack - 16u && i <= kStack) continue;
    ASSERT_EQ(low.ram[i], high.ram[i]) << std::hex << "$" << i;
  }
}

// Each entry has a translation for its own widths only; a call with the
// other widths finds its mirror bank's translation through the runtime's
// mirrored look-up, and the sequence does the same work.
TEST_F(ModeStartTest, OtherWidthsTakeTheMirrorTranslation) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Outcome own = run(start(bank), Path::kTranslated);
    const Outcome o = run(start(bank, false), Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(ran(o, "Seq_01E000_M0X0"), bank == 0x81);
    EXPECT_EQ(ran(o, "bank_81_E000_M1X1"), bank == 0x01);
    EXPECT_EQ(o.cpu.db, own.cpu.db);
    EXPECT_EQ(o.cpu.a, own.cpu.a);
    EXPECT_EQ(o.cpu.s, own.cpu.s);
    for (uint32_t i = 0; i < o.ram.size(); i++) {
      if (i >= kStack - 16u && i <= kStack) continue;
      ASSERT_EQ(o.ram[i], own.ram[i]) << std::hex << "$" << i;
    }
  }
}

// A yield in a translated callee ends the sequence's translation too: the
// interpreter resumes at the callee and runs the rest of the sequence, to
// the same work RAM.
TEST_F(ModeStartTest, AYieldInTheArctangentBuildHandsTheRestToTheInterpreter) {
  const Case c = start(0x01);
  const Outcome plain = run(c, Path::kTranslated);
  const std::vector<Event> tests = plain.of(Ev::kQuery);
  int first = -1;
  for (int i = 0; i < (int)tests.size() && first < 0; i++)
    if (std::string(tests[i].name) == "bank_81_E4B3_M0X0") first = i;
  ASSERT_GE(first, 0);
  const Outcome o = run(c, Path::kTranslated, first);
  EXPECT_EQ(o.end, RunEnd::kAddress);
  EXPECT_EQ(o.yields(), std::vector<uint32_t>{0x81E4B3});
  bool yielded = false;
  size_t sequence_tests = 0;
  for (const Event &e : o.events) {
    if (e.kind == Ev::kYield) yielded = true;
    if (yielded && e.kind == Ev::kQuery && std::string(e.name) == "Seq_01E000_M0X0") sequence_tests++;
  }
  EXPECT_EQ(sequence_tests, 0u) << "the sequence's translation did not go on after the yield";
  EXPECT_TRUE(ran(o, "bank_00_FF93_M0X0")) << "the interpreter's JSL $00FF93 reaches its translation";
  EXPECT_EQ(o.stack_depth, 0);
  EXPECT_EQ(o.cpu.s, plain.cpu.s);
  EXPECT_EQ(o.cpu.a, plain.cpu.a);
  for (uint32_t i = 0; i < o.ram.size(); i++) ASSERT_EQ(o.ram[i], plain.ram[i]) << std::hex << "$" << i;
}

}  // namespace
}  // namespace gamekit
