// The interrupt-entry cartridge (tests/e2e/irq_entry.s) through the real
// frame driver: where each handler's first instruction latches the beam.
// From WAI: the signal, then 12 master clocks of wake-up, 60 of the native
// interrupt sequence and 32 of the bank $00 stub's JML, 104 in all (26
// dots); to a running main line at the first instruction boundary after
// the signal, without the wake-up.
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
  } from_wai[] = {{"NMI", 225, 26}, {"V-IRQ", 100, 26}, {"H+V-IRQ", 50, 200 + 26}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(from_wai[i].name);
    EXPECT_EQ(logged(i).v, from_wai[i].v);
    EXPECT_EQ(logged(i).h, from_wai[i].h);
  }
  const Pos running = logged(3);
  EXPECT_EQ(running.v, 60);
  EXPECT_GE(running.h, 200 + 23) << "not before the point and the sequence";
  EXPECT_LT(running.h, 200 + 23 + 16) << "at most one instruction of the loop later";
}

}  // namespace
