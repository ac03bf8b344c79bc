// Sound start-up (the sound program from $82:8000 into the audio unit, then
// two port commands) and the sound state reset.
#include <gtest/gtest.h>

#include "console/audio/apu.h"
#include "console/snes/snes.h"
#include "game/sound/sound.h"
#include "tests/game/listings_g10.h"

namespace gamekit {
namespace {

// Exercises the sound start-up and the sound state reset, mainly by running a 65816 listing and
// its translation from the same state and comparing what they leave. SetUp places the listings for
// banks $01 and $81; the start-up tests then put their own upload stream at $82:8000 before they
// run anything. A Case joins an entry address to a setup of memory and registers, and run() turns
// it into an Outcome with work RAM, registers and recorded writes.
class SoundStartupTest : public GameKitTest {
 protected:
  void SetUp() override {
    snd::place_boot(*this);
    snd::place_startup(*this, 0x01);
    snd::place_startup(*this, 0x81);
  }
};

TEST_F(SoundStartupTest, StartupSendsTheProgramThenTwoCommands) {
  cart.place(0x828000, snd::block_stream({{0x0300, {0x2F, 0xFE}}}, 0x0300));
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    // $0E0C starts nonzero so that the zero expected later proves a store.
    const Case c{(uint32_t)bank << 16 | 0xF4D9, 2, [](CpuState *) { put16(0x0E0C, 0x0305); }};
    const Outcome ref = run(c, Path::kInterpreter);
    const Outcome tr = run(c, Path::kTranslated);
    // Two outcomes that agree prove little if the reference run never returned, so its ending is
    // settled first.
    ASSERT_EQ(ref.end, RunEnd::kAddress);
    expect_same(ref, tr, "translated");
    // A yield in each of the start-up's own blocks (the first and the last
    // tests of the run) and inside the upload.
    for (int k : {0, 1, 2, 3, 5, 20, tr.queries - 3, tr.queries - 2, tr.queries - 1})
      expect_same(ref, run(c, Path::kTranslated, k), "yield " + std::to_string(k));
    // Read from the live console, so it shows the state after the last yield run, not a field of
    // tr.
    EXPECT_EQ(g_snes->apu->ram[0x0300], 0x2F);
    EXPECT_EQ(tr.word(0x0E0C), 0);
    EXPECT_EQ(tr.cpu.m, 0);
    EXPECT_EQ(tr.cpu.xflag, 0);
    // Work RAM: only $0E0C and the upload pointer change besides the stack.
    for (size_t i = 0x0200; i < 0x20000; i++) {
      if (i != 0x0E0C && i != 0x0E0D) {
        ASSERT_EQ(tr.ram[i], 0) << std::hex << i;
      }
    }
    // $12 lies below the scan's start at $0200 and so needs its own check: the pointer's bank byte
    // is $82.
    EXPECT_EQ(tr.ram[0x12], 0x82);
  }
}

TEST_F(SoundStartupTest, StartupWordsOnThePorts) {
  cart.place(0x828000, snd::block_stream({}, 0x0300));
  const Outcome o = run(Case{0x81F4D9, 2, nullptr}, Path::kTranslated);
  std::vector<std::pair<uint32_t, uint32_t>> words;
  // A byte write is passed over, while an extra word write to $2140 would lengthen the list and
  // fail the test.
  for (const Event &e : o.writes())
    if (e.kind == Ev::kWrite16 && (e.addr & 0xFFFF) == 0x2140) words.emplace_back(e.addr & 0xFFFF, e.value);
  const std::vector<std::pair<uint32_t, uint32_t>> want = {{0x2140, 0x4020}, {0x2140, 0x4000}};
  EXPECT_EQ(words, want);
}

TEST_F(SoundStartupTest, ResetPutsTheDispatchWordsBack) {
  struct Row {
    uint32_t routine;
    uint8_t xflag;
  };
  for (const Row r : {Row{0x81F4B2, 0}, Row{0x81F4B2, 1}, Row{0x01F4B2, 1}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine << " X=" << (int)r.xflag);
    const Case c{r.routine, 3, [r](CpuState *cpu) {
                   // The $A5 filler makes both a cleared byte and an untouched one recognisable
                   // afterwards.
                   for (uint16_t a : {0x0120, 0x0E18, 0x0E0C, 0x0040, 0x0042}) put16(a, 0xA5A5);
                   cpu->x = 0x0012;
                   cpu->y = 0x0034;
                   cpu->xflag = r.xflag;
                   cpu_mirrors_to_p(cpu);
                 }};
    EXPECT_EQ(differential(c), in_bank((uint8_t)(r.routine >> 16), {0xF4B2, 0xF4B2}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0120), 0);
    EXPECT_EQ(o.word(0x0E18), 0x001E);
    EXPECT_EQ(o.word(0x0E0C), 0x0001);
    EXPECT_EQ(o.ram[0x40], 0xA5);  // dp $40 kept
    EXPECT_EQ(o.ram[0x41], 0x3F);
    EXPECT_EQ(o.ram[0x42], 0);
    EXPECT_EQ(o.ram[0x43], 0);
    EXPECT_EQ(o.cpu.a, 0x003F);
    EXPECT_EQ(o.cpu.x, 0x0012);
    EXPECT_EQ(o.cpu.y, 0x0034);
  }
}

}  // namespace
}  // namespace gamekit
