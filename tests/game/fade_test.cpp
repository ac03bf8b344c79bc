// The brightness fade stepper: against its listing (with a yield at each of
// its deadline tests) and by the INIDISP values of whole fades.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/frame_core/input.h"
#include "tests/game/input_listings.h"

namespace gamekit {
namespace {

class FadeTest : public GameKitTest {
 protected:
  void SetUp() override { place_fade(*this); }

  static Case fade_case(uint32_t routine, uint16_t fade, uint16_t step, uint16_t bright) {
    return Case{routine, 2, [=](CpuState *) {
                  put16(0x0048, fade);
                  put16(0x015E, step);
                  put16(0x0160, bright);
                }};
  }

  // Calls the stepper `calls` times in one console run and returns the
  // INIDISP byte each call wrote.
  std::vector<uint8_t> fade(uint8_t bank, uint16_t fade_word, uint16_t step, int calls) {
    boot(bank);
    put16(0x0048, fade_word);
    put16(0x015E, step);
    put16(0x0160, 0x0F00);
    g_kit.log = true;
    std::vector<uint8_t> inidisp;
    const KorvexRoutine fn = bank ? bank_80_B181_M0X0 : bank_00_B181_M0X0;
    for (int i = 0; i < calls; i++) {
      g_kit.events.clear();
      push16_frame(0xE000);
      g_cpu.host_return_valid = 2;
      EXPECT_EQ(fn(&g_cpu), 0u);
      uint8_t v = 0xFF;
      for (const Event &e : g_kit.events)
        if (e.kind == Ev::kWrite8 && (e.addr & 0xFFFF) == 0x2100) v = (uint8_t)e.value;
      inidisp.push_back(v);
    }
    return inidisp;
  }
};

// Every path agrees with the listing, and the stepper yields only at its
// own address (the entry step and its first block): its description names
// no other block start.
TEST_F(FadeTest, StepperAgreesWithItsListingAndYieldsOnlyAtItsAddress) {
  struct Row {
    const char *what;
    uint16_t fade, step;
  };
  const std::vector<Row> rows = {
      {"idle", 0x0000, 0x0060},          {"fading out", 0x8F00, 0x0060}, {"fade-out ends", 0x8030, 0x0060},
      {"fading in", 0x0100, 0x0060},     {"fade-in ends", 0x0EA0, 0x0060},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      EXPECT_EQ(differential(fade_case((uint32_t)bank << 16 | 0xB181, r.fade, r.step, 0x0A00)),
                in_bank(bank, {0xB181, 0xB181}));
    }
  }
  // Decimal mode reaches the subtraction and addition as on the processor.
  const Case decimal{0x80B181, 2, [](CpuState *cpu) {
                       put16(0x0048, 0x0199);
                       put16(0x015E, 0x0001);
                       cpu->dflag = 1;
                     }};
  differential(decimal);
}

TEST_F(FadeTest, FadeOutFromFullBrightnessEndsInForcedBlank) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const std::vector<uint8_t> v = fade(bank, 0x8F00, 0x0060, 41);
    for (int n = 1; n <= 40; n++) EXPECT_EQ(v[n - 1], (0x0F00 - n * 0x60) >> 8) << "call " << n;
    EXPECT_EQ(v[39], 0x00);
    EXPECT_EQ(v[40], 0x80);
    EXPECT_EQ(get16(0x0048), 0);
    EXPECT_EQ(get16(0x0160), 0x8000);
    EXPECT_EQ(g_cpu.a, 0x8080);  // high byte: the brightness word's, low: INIDISP
    EXPECT_EQ(g_cpu.n, 1);
    EXPECT_EQ(g_cpu.m, 0);
  }
}

TEST_F(FadeTest, FadeInEndsExactlyAtFifteen) {
  const std::vector<uint8_t> v = fade(0x80, 0x0100, 0x0060, 38);
  EXPECT_EQ(v[0], 0x01);
  EXPECT_EQ(v[36], 0x0E);
  EXPECT_EQ(v[37], 0x0F);
  EXPECT_EQ(get16(0x0048), 0);
  EXPECT_EQ(get16(0x0160), 0x0F00);
  // A sum of exactly $0F00 ends the fade too.
  const std::vector<uint8_t> w = fade(0x80, 0x0EA0, 0x0060, 1);
  EXPECT_EQ(w[0], 0x0F);
  EXPECT_EQ(get16(0x0048), 0);
}

TEST_F(FadeTest, FadeOutReachingExactlyZeroShowsBlackBeforeTheBlank) {
  const std::vector<uint8_t> v = fade(0x00, 0x8060, 0x0060, 2);
  EXPECT_EQ(v[0], 0x00);
  EXPECT_EQ(v[1], 0x80);
}

TEST_F(FadeTest, IdleStepperOnlyRefreshesInidisp) {
  const Outcome o = run(fade_case(0x80B181, 0, 0x0060, 0x0C34), Path::kTranslated);
  std::vector<Event> w;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) != 0x01EF && (e.addr & 0xFFFF) != 0x01F0) w.push_back(e);  // driver's frame
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].addr, 0x002100u);
  EXPECT_EQ(w[0].value, 0x0Cu);
  EXPECT_EQ(o.cpu.a & 0xFF, 0x0C);
  EXPECT_EQ(o.word(0x0160), 0x0C34);
}

}  // namespace
}  // namespace gamekit
