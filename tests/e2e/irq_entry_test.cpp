// The interrupt-entry cartridge (tests/e2e/irq_entry.s) through the real
// frame driver: where each handler's first instruction latches the beam.
// From WAI: the signal, then 12 master clocks of wake-up, 60 of the native
// interrupt sequence, 32 of the bank $00 stub's JML and 26 into the
// handler's LDA SLHV, 130 in all; the NMI is signalled 6 clocks into its
// line, a V-IRQ 14, an H+V-IRQ 18 after dot H's start. To a running main
// line at the first instruction boundary after the signal, without the
// wake-up.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

class IrqEntryCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("irq_entry")); }

  struct Pos {
    int h, v;
  };
  Pos logged(int entry) const { return {wram16(0x0100 + 4 * entry), wram16(0x0102 + 4 * entry)}; }
};

TEST_F(IrqEntryCart, HandlersStartAfterTheWakeUpAndTheInterruptSequence) {
  run_frames(6);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish";
  const struct {
    const char *name;
    int v, h;
  } from_wai[] = {{"NMI", 225, 34}, {"V-IRQ", 100, 36}, {"H+V-IRQ", 50, 200 + 37}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(from_wai[i].name);
    EXPECT_EQ(logged(i).v, from_wai[i].v);
    EXPECT_EQ(logged(i).h, from_wai[i].h);
  }
  const Pos running = logged(3);
  EXPECT_EQ(running.v, 60);
  EXPECT_GE(running.h, 200 + 34) << "not before the signal and the sequence";
  EXPECT_LT(running.h, 200 + 34 + 16) << "at most one instruction of the loop later";
}

}  // namespace
