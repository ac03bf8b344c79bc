// The audio unit against the game CPU's clock over many frames of port
// writes made by interpreted code: the unit must end each frame where the
// frame's end maps to, not one cycle further per write.
#include <gtest/gtest.h>

#include "console/audio/dsp.h"
#include "support/captured_output.h"
#include "support/frame_rig.h"

namespace {

using namespace testkit;

class ApuPortDrift : public FrameRigTest {};

// Main line (8-bit A, 16-bit X and Y): 10,000 times STA $2140 / INC A and a
// delay of 87 DEX passes, about 448 cycles a write (100 a frame); then WAI.
CartBuilder port_writer() {
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x008000, {0x18, 0xFB,              // CLC / XCE
                        0xC2, 0x10, 0xE2, 0x20,  // REP #$10 / SEP #$20
                        0xA0, 0x10, 0x27,        // LDY #10000
                        0x8D, 0x40, 0x21,        // loop: STA $2140
                        0x1A,                    // INC A
                        0xA2, 0x57, 0x00,        // LDX #87
                        0xCA, 0xD0, 0xFD,        // DEX / BNE
                        0x88, 0xD0, 0xF3,        // DEY / BNE loop
                        0xCB, 0x80, 0xFD});      // WAI / BRA
  return cart;
}

TEST_F(ApuPortDrift, TenThousandWritesLeaveTheUnitOnTheCpuClock) {
  boot(port_writer());
  Apu *apu = g_snes->apu;
  testkit::CapturedOutput captured(testkit::kStderr);
  frame();  // the first write anchors the unit's clock to the guest clock
  ASSERT_TRUE(apu->anchor_valid);
  const uint64_t guest0 = apu->guest_anchor, unit0 = apu->apu_anchor;
  dsp_advance(apu->dsp, dsp_available(apu->dsp));

  uint64_t samples = 0;
  int frames = 0;
  for (; frames < 105; frames++) {
    frame();
    const uint32_t made = dsp_available(apu->dsp);
    samples += made;
    dsp_advance(apu->dsp, made);
    // Where the frame's end lies on the unit's clock by the first anchor.
    const uint64_t mapped = unit0 + (uint64_t)snes_frame_counter * kApuCyclesPerFrame - guest0;
    ASSERT_LE(apu->total_cycles, mapped + 1) << "frame " << snes_frame_counter;
    ASSERT_GE(apu->total_cycles + 1, mapped) << "frame " << snes_frame_counter;
    ASSERT_EQ(apu_portQueueDepth(apu), 0u);
  }
  EXPECT_EQ(captured.err().find("[apu]"), std::string::npos);
  EXPECT_EQ(g_cpu.y, 0) << "the main line made all its writes";
  EXPECT_EQ(samples, (uint64_t)frames * 534) << "exactly a frame's worth of samples per frame";
}

}  // namespace
