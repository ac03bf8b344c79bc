// A started console over a synthetic LoROM cartridge with small 65816
// routines, for tests of the interpreter bridge, the slice scheduler and
// the fallbacks: the test's translated twins are installed as the program
// (cpu_select_program), the bridge starts between frames with its switches
// forgotten, and the game CPU is in native mode with 16-bit registers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/snes/snes.h"
#include "machine/session.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_bridge_internal.h"
#include "runtime/interp_tier.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace testkit {

// Registers and memory that must agree between two ways of running code.
struct MachineState {
  uint16_t a, x, y, s, d;
  uint8_t db, pb, p, e;
  std::vector<uint8_t> ram;
};

inline MachineState capture_machine() {
  cpu_mirrors_to_p(&g_cpu);
  return MachineState{g_cpu.a, g_cpu.x, g_cpu.y,  g_cpu.s, g_cpu.d, g_cpu.db,
                      g_cpu.pb, g_cpu.p, g_cpu.e, std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram)};
}

inline void expect_same_machine(const MachineState &want, const MachineState &got) {
  EXPECT_EQ(got.a, want.a);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.s, want.s);
  EXPECT_EQ(got.d, want.d);
  EXPECT_EQ(got.db, want.db);
  EXPECT_EQ(got.pb, want.pb);
  EXPECT_EQ(got.p, want.p);
  EXPECT_EQ(got.e, want.e);
  size_t first = want.ram.size();
  for (size_t i = 0; i < want.ram.size(); i++) {
    if (want.ram[i] != got.ram[i]) {
      first = i;
      break;
    }
  }
  EXPECT_EQ(first, want.ram.size()) << "work RAM differs first at $" << std::hex << first;
}

inline void reset_bridge_for_test() {
  RtlSessionReset();
  interp_bridge_set_scheduler_aot_policy(-1);
  interp_bridge_set_lle_bounce_exclusions(nullptr, 0);
  interp_bridge_set_pre_opcode_hook(0, nullptr);
  interp_bridge_reload_switches();
  interp_tier_reset();
}

class InterpRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_bridge_for_test();
    tier2_capture_reset();
  }

  void TearDown() override {
    cpu_select_program(nullptr, 0, nullptr, 0);
    reset_bridge_for_test();
    tier2_capture_reset();
    snes_free(g_snes);
    g_rom = nullptr;
    g_memsel = 0;
  }

  // Starts the console with this cartridge and these rows as the program.
  void start(const CartBuilder &cart, std::vector<DispatchEntry> rows = {}) {
    if (g_snes) snes_free(g_snes);
    RtlSessionReset();
    image_ = cart.build();
    testkit::CapturedOutput captured;
    Snes *snes = SnesInit(image_.data(), (int32_t)image_.size());
    captured.err();
    captured.out();
    ASSERT_NE(snes, nullptr);
    rows_ = std::move(rows);
    // Without rows: an empty program, not the built-in table.
    static const DispatchEntry kNone[1] = {};
    cpu_select_program(rows_.empty() ? kNone : rows_.data(), (uint32_t)rows_.size(), nullptr, 0);
    native16();
    g_cpu.master = 0;
    g_cpu.master_at_block = 0;
    g_cpu.cycles = 0;
    snes_refresh_state_set(0, 0);
    g_memsel = 0;
  }

  static void native16() {
    g_cpu.e = 0;
    g_cpu.m = 0;
    g_cpu.xflag = 0;
    g_cpu.i = 1;
    g_cpu.s = 0x01FF;
    g_cpu.d = 0;
    g_cpu.db = 0;
    g_cpu.pb = 0;
    cpu_mirrors_to_p(&g_cpu);
  }

  static void set_mode(int m, int x) {
    g_cpu.m = (uint8_t)m;
    g_cpu.xflag = (uint8_t)x;
    if (x) {
      g_cpu.x &= 0xFF;
      g_cpu.y &= 0xFF;
    }
    cpu_mirrors_to_p(&g_cpu);
  }

  // The return address a JSR at `site` leaves on the stack.
  static void push_return(uint32_t site) {
    const uint16_t ret = (uint16_t)(site + 2);
    cpu_write8(&g_cpu, 0, g_cpu.s--, (uint8_t)(ret >> 8));
    cpu_write8(&g_cpu, 0, g_cpu.s--, (uint8_t)ret);
  }

  static uint16_t word(uint32_t addr) { return (uint16_t)(g_ram[addr] | g_ram[addr + 1] << 8); }
  static void set_word(uint32_t addr, uint16_t v) {
    g_ram[addr] = (uint8_t)v;
    g_ram[addr + 1] = (uint8_t)(v >> 8);
  }

  // Slices of `step` master clocks from `pc` until the main line reaches
  // `end` (or `max_slices` have run). Returns the slices run.
  static int run_slices(uint32_t pc, uint32_t end, uint64_t step, int max_slices = 200000) {
    int n = 0;
    for (; n < max_slices && pc != end; n++) {
      interp_bridge_set_master_deadline(g_cpu.master + step);
      EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, pc), 1u) << "slice " << n;
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
      interp_bridge_lle_took_wai();
      interp_bridge_lle_took_quiescent();
    }
    EXPECT_EQ(pc, end) << "the main line never got there";
    return n;
  }

  std::vector<uint8_t> image_;
  std::vector<DispatchEntry> rows_;
};

}  // namespace testkit
