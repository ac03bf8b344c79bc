// The cartridge whose main line runs long general DMAs (tests/e2e/long_dma.s)
// through the real frame driver, saved to a slot and loaded back at every
// presented frame of a stretch: every save succeeds and keeps its slot, every
// load succeeds, and the frame after it is the one the game played on from
// the saved state, however deep into a transfer and however many frames past
// the frame's start the processor stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "e2e_console.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_state.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

class LongDmaCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("long_dma")); }

  // What a frame leaves: the picture, work RAM, the video memories, the
  // processor's clock and registers.
  std::vector<uint8_t> played() const {
    std::vector<uint8_t> b(frame_bytes(), frame_bytes() + 224 * kPitch);
    b.insert(b.end(), g_ram, g_ram + 0x20000);
    const uint8_t *video = reinterpret_cast<const uint8_t *>(g_ppu->cgram);
    b.insert(b.end(), video, video + kPpuMemBlockSize);
    const uint64_t clock = g_cpu.master;
    const uint16_t regs[] = {g_cpu.a, g_cpu.x, g_cpu.y, g_cpu.s, g_cpu.d, g_cpu.pb, g_cpu.db, g_cpu.p};
    b.insert(b.end(), reinterpret_cast<const uint8_t *>(&clock), reinterpret_cast<const uint8_t *>(&clock + 1));
    b.insert(b.end(), reinterpret_cast<const uint8_t *>(regs), reinterpret_cast<const uint8_t *>(regs + 8));
    return b;
  }

  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_{dir_.path()};
};

TEST_F(LongDmaCart, EveryFrameOfAStretchSavesAndLoadsAndPlaysOn) {
  run_frames(3);
  ASSERT_GT(wram16(0x0012), 0) << "no NMI taken";
  constexpr int kStretch = 40;  // three pairs of passes
  uint64_t most_ahead = 0;
  for (int k = 0; k < kStretch; k++) {
    SCOPED_TRACE("frame " + std::to_string(k) + " of the stretch");
    most_ahead = std::max(most_ahead, g_cpu.master - frame_driver_base_clock());
    {
      testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
      const bool saved = RtlSaveLoad(1, 3);
      const std::string out = captured.out();
      ASSERT_TRUE(saved) << out << RtlSnapshotFileError();
      EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    }
    run_frame();
    const std::vector<uint8_t> after = played();
    {
      testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
      const bool loaded = RtlSaveLoad(0, 3);
      ASSERT_TRUE(loaded) << captured.out() << RtlSnapshotFileError();
    }
    run_frame();
    ASSERT_TRUE(played() == after) << "the frame after the load differs";
  }
  EXPECT_GE(most_ahead, 10 * kMasterClocksPerFrame) << "the eight-channel pass never reached a frame's end";
  EXPECT_GE(wram16(0x0010), 4) << "passes done";
}

}  // namespace
