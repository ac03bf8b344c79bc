// The slice scheduler run core on a synthetic cartridge: interpreted code in
// one-line slices, bounces into a translated routine, and whole frames of
// the frame driver (nothing drawn), with and without the translated routine. Counters: interpreted instructions per second, and the
// ratio of emulated master clocks to the console's 21,477,272 a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

constexpr double kMasterClocksPerSecond = 21477272.0;

// $8000: CLC / XCE / REP #$30 / loop: LDA $10 / CLC / ADC #3 / STA $10 /
//        JSR $9000 / BRA loop ; $9000: INC $12 / RTS
std::vector<uint8_t> &image() {
  static std::vector<uint8_t> img = [] {
    testkit::CartBuilder cart = testkit::CartBuilder::lorom();
    cart.place(0x008000, {0x18, 0xFB, 0xC2, 0x30, 0xA5, 0x10, 0x18, 0x69, 0x03, 0x00, 0x85, 0x10, 0x20, 0x00, 0x90,
                          0x80, 0xF3});
    cart.place(0x009000, {0xE6, 0x12, 0x60});
    return cart.build();
  }();
  return img;
}

// The translated twin of $9000.
uint32_t bank_00_9000_M0X0(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9000_M0X0", 0x009000)) return y;
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009000, 7 + 6)) return y;
  cpu_write16(cpu, 0, 0x12, (uint16_t)(cpu_read16(cpu, 0, 0x12) + 1));
  return cpu_return_epilogue(cpu, &f, 0x009002, 2);
}
const DispatchEntry kRows[] = {{0x009000, 0, {bank_00_9000_M0X0, nullptr, nullptr, nullptr}, 0, {}}};

void boot(bool with_twin) {
  snes_free(g_snes);
  SnesInit(image().data(), (int32_t)image().size());
  static const DispatchEntry kNone[1] = {};
  cpu_select_program(with_twin ? kRows : kNone, with_twin ? 1 : 0, nullptr, 0);
  interp_bridge_reset_between_frames();
  GameSessionReset();
  g_cpu.master = 0;
  snes_refresh_state_set(0, 0);
}

void report(benchmark::State &state, uint64_t insns, uint64_t clocks) {
  state.counters["insns/s"] = benchmark::Counter((double)insns, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter((double)clocks / kMasterClocksPerSecond, benchmark::Counter::kIsRate);
}

void slices(benchmark::State &state, bool with_twin) {
  boot(with_twin);
  uint32_t pc = 0x008000;
  const uint64_t insns0 = interp816_insns_total(), clocks0 = g_cpu.master;
  for (auto _ : state) {
    interp_bridge_set_master_deadline(g_cpu.master + 1364);
    interp_bridge_run_until_quiescent(&g_cpu, pc);
    interp_bridge_set_master_deadline(0);
    pc = interp_bridge_lle_resume_pc();
  }
  report(state, interp816_insns_total() - insns0, g_cpu.master - clocks0);
  cpu_select_program(nullptr, 0, nullptr, 0);
}

void BM_InterpretedLineSlices(benchmark::State &state) { slices(state, false); }
BENCHMARK(BM_InterpretedLineSlices);

void BM_LineSlicesWithBounces(benchmark::State &state) { slices(state, true); }
BENCHMARK(BM_LineSlicesWithBounces);

void frames(benchmark::State &state, bool with_twin) {
  boot(with_twin);
  RtlRegisterGame(&kGameInfo);
  frame_driver_set_line_renderer([](Ppu *, int) {});
  const uint64_t insns0 = interp816_insns_total(), clocks0 = g_cpu.master;
  uint64_t c0, y0, c1, y1;  // audio catch-up takes and their cycles
  snes_catchup_stats(&c0, &y0);
  for (auto _ : state) RtlRunFrame(0);
  snes_catchup_stats(&c1, &y1);
  state.counters["catchups/frame"] = (double)(c1 - c0) / state.iterations();
  state.counters["apucyc/frame"] = (double)(y1 - y0) / state.iterations();
  report(state, interp816_insns_total() - insns0, g_cpu.master - clocks0);
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  frame_driver_set_line_renderer(nullptr);
  cpu_select_program(nullptr, 0, nullptr, 0);
}

void BM_Frames(benchmark::State &state) { frames(state, true); }
BENCHMARK(BM_Frames)->Unit(benchmark::kMillisecond);

// The same frames with the subroutine interpreted as well: the interpreter
// runs everything.
void BM_FramesInterpreted(benchmark::State &state) { frames(state, false); }
BENCHMARK(BM_FramesInterpreted)->Unit(benchmark::kMillisecond);

}  // namespace
