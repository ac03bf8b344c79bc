// Translated routines under the frame scheduler's slices and the runtime's
// own bridge: a main line that calls a handler is run in slices; a slice
// deadline reached inside the translated chain yields at the block it was
// reached in, the next slice resumes the interpreter there, and the frame
// ends as it does without the yield.
#include <gtest/gtest.h>

#include <set>

#include "runtime/interp_bridge.h"
#include "tests/game/frame_core_listings.h"
#include "tests/game/input_listings.h"
#include "tests/game/scene_support.h"

namespace gamekit {
namespace {

constexpr uint32_t kMainLine = 0x80D000;  // JSR $8237; WAI

class SchedulerYieldTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_frame_core(*this);
    place_pause_quit(*this);  // the joypad reading and the quit check, over their stubs
    scn::place_scene_vblank(*this);  // the character scene's step, over its stub
    code(kMainLine).jsr(0x8237).op(0xCB);  // WAI
    boot(0x80);
    interp_bridge_set_scheduler_aot_policy(1);
    interp_bridge_reset_between_frames();
  }
  void TearDown() override {
    interp_bridge_set_master_deadline(0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_reset_between_frames();
    GameKitTest::TearDown();
  }

  // A fresh frame: the console, the handshake free, the kit passing every
  // call on to the runtime and recording it.
  void start_frame() {
    boot(0x80);
    interp_bridge_reset_between_frames();
    kit_reset();
    g_kit.own_bridge = false;
    g_kit.log = true;
    put16(0x0044, 0);
  }

  // Runs slices from pc with this deadline until the main line waits.
  // Returns the resume address of every slice.
  std::vector<uint32_t> run_slices(uint64_t first_deadline) {
    std::vector<uint32_t> resumes;
    uint32_t pc = kMainLine;
    uint64_t deadline = first_deadline;
    for (int slice = 0; slice < 8; slice++) {
      interp_bridge_set_master_deadline(deadline);
      const uint32_t r = interp_bridge_run_until_quiescent(&g_cpu, pc);
      interp_bridge_set_master_deadline(0);
      EXPECT_NE(r, 0u) << "slice gave up";
      pc = interp_bridge_lle_resume_pc();
      resumes.push_back(pc);
      if (interp_bridge_lle_took_wai()) break;
      deadline = g_cpu.master + 10000000;
    }
    return resumes;
  }
};

TEST_F(SchedulerYieldTest, DeadlineInsideTheHandlerResumesAtItsBlock) {
  // A frame without a deadline inside: the whole handler runs natively.
  start_frame();
  const std::vector<uint32_t> plain = run_slices(g_cpu.master + 10000000);
  ASSERT_FALSE(plain.empty());
  const std::vector<uint8_t> ram(g_ram, g_ram + 0x2000);
  const CpuState end = g_cpu;
  std::vector<Event> queries;
  for (const Event &e : g_kit.events)
    if (e.kind == Ev::kQuery) queries.push_back(e);
  ASSERT_EQ(queries.size(), 53u) << "every deadline test of the handler chain";
  EXPECT_EQ(get16(0x0044), 0xFFFF);
  EXPECT_EQ(sound_dispatches(g_kit.events), 1);

  // Deadlines at each test's clock: the slice ends there, the next slice
  // resumes the interpreter, and the frame ends the same.
  const std::set<uint32_t> blocks = {0x808237, 0x80823D, 0x80946E, 0x809486, 0x808245, 0x85809B, 0x81CB35,
                                     0x80BA28, 0x808E01, 0x808E4B, 0x80BA34, 0x81CB42, 0x8580B7, 0x808249,
                                     0x8081B5, 0x8081B8, 0x80843C, 0x808445, 0x80846A, 0x808442,
                                     0x8081BB, 0x809EB2, 0x809EC7, 0x8081BE, 0x80824C, 0x809632, 0x809639,
                                     0x80963E, 0x809643, 0x809653, 0x809655, 0x809675, 0x8096DA, 0x80974A,
                                     0x80975D, 0x80976B, 0x809790, 0x80979B, 0x80979D, 0x8097A1, 0x8097A3};
  std::set<uint32_t> seen;
  for (const Event &q : queries) {
    SCOPED_TRACE(testing::Message() << "deadline " << q.master);
    start_frame();
    const std::vector<uint32_t> resumes = run_slices(q.master);
    ASSERT_GE(resumes.size(), 2u);
    EXPECT_TRUE(blocks.count(resumes[0])) << std::hex << "resumed at $" << resumes[0];
    seen.insert(resumes[0]);
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_EQ(0, memcmp(ram.data(), g_ram, 0x0F10)) << "memory differs from the frame without a yield";
    EXPECT_EQ(g_cpu.a, end.a);
    EXPECT_EQ(g_cpu.s, end.s);
    EXPECT_EQ(sound_dispatches(g_kit.events), 1);
    EXPECT_EQ(get16(0x0D1A), 1) << "the character scene's step counted the frame";
  }
  EXPECT_EQ(seen, blocks);
}

}  // namespace
}  // namespace gamekit
