// The SuperFX and the SA-1. GSU instructions per second (from ROM and from
// the instruction cache), and whole frames of one synthetic program on a
// plain LoROM board beside the same program on an SA-1 board, where it
// starts the SA-1 on an endless loop of its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/cart/cart.h"
#include "console/cart/sa1.h"
#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "support/cart_builder.h"
#include "support/gsu_program.h"

namespace {

using namespace testkit::gsu;

constexpr double kMasterClocksPerSecond = 21477272.0;

// loop: ADD R3 / INC R2 / PLOT / SWAP / STW (R4) / BRA loop / NOP, from ROM
// or, with CACHE first, from the instruction cache.
void gsu_loop(benchmark::State &state, bool cached) {
  testkit::GsuRig g;
  const Bytes body = {add(3), inc(2), kPlot, kSwap, stw(4), 0x05, 0xF9, kNop};
  g.place(0x8000, cat({cached ? Bytes{kCache} : Bytes{kNop}, body}));
  g.write(0x3039, 1);     // fast clock
  g.write(0x303A, 0x01);  // 4 bits per pixel
  g.set_reg(0, 7);
  g.start(0x8000);
  SuperFx *s = g.sfx();
  uint64_t master = 0;
  const uint64_t insns0 = s->trace_count;
  for (auto _ : state) superfx_sync(s, master += 100000);
  state.counters["insns/s"] = benchmark::Counter((double)(s->trace_count - insns0), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter((double)master / kMasterClocksPerSecond, benchmark::Counter::kIsRate);
}

void BM_SuperFxFromRom(benchmark::State &state) { gsu_loop(state, false); }
BENCHMARK(BM_SuperFxFromRom);
void BM_SuperFxFromCache(benchmark::State &state) { gsu_loop(state, true); }
BENCHMARK(BM_SuperFxFromCache);

// $8000: CLC / XCE / SEP #$30 / SA-1 reset vector $A000 / STZ $2200 /
//        REP #$30 / loop: LDA $10 / CLC / ADC #3 / STA $10 / JSR $9000 /
//        BRA loop; $9000: INC $12 / RTS.
// $A000 (SA-1): LDA #$FF / STA $222A / loop: INC $3000 / LDA $A100 / BRA loop.
// On a LoROM board the SA-1 register writes reach nothing.
std::vector<uint8_t> image(bool sa1) {
  testkit::CartBuilder cart = sa1 ? testkit::CartBuilder::lorom().cart_type(0x35).map_mode(0x23).ram_size_byte(3)
                                  : testkit::CartBuilder::lorom();
  cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x30, 0xA9, 0x00, 0x8D, 0x03, 0x22, 0xA9, 0xA0, 0x8D, 0x04, 0x22, 0x9C,
                        0x00, 0x22, 0xC2, 0x30, 0xA5, 0x10, 0x18, 0x69, 0x03, 0x00, 0x85, 0x10, 0x20, 0x00, 0x90,
                        0x80, 0xF3});
  cart.place(0x009000, {0xE6, 0x12, 0x60});
  cart.place(0x00A000, {0xA9, 0xFF, 0x8D, 0x2A, 0x22, 0xEE, 0x00, 0x30, 0xAD, 0x00, 0xA1, 0x80, 0xF8});
  return cart.build();
}

void frames(benchmark::State &state, bool sa1) {
  static std::vector<uint8_t> img;
  img = image(sa1);
  snes_free(g_snes);
  SnesInit(img.data(), (int32_t)img.size());
  static const DispatchEntry kNone[1] = {};
  cpu_select_program(kNone, 0, nullptr, 0);
  interp_bridge_reset_between_frames();
  GameSessionReset();
  g_cpu.master = 0;
  snes_refresh_state_set(0, 0);
  RtlRegisterGame(&kGameInfo);
  frame_driver_set_line_renderer([](Ppu *, int) {});
  Sa1 *chip = g_snes->cart->sa1;
  const uint64_t sa1_insns0 = sa1_instructions_executed(chip);
  const uint64_t insns0 = interp816_insns_total();
  for (auto _ : state) RtlRunFrame(0);
  state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["sa1_insns/s"] =
      benchmark::Counter((double)(sa1_instructions_executed(chip) - sa1_insns0), benchmark::Counter::kIsRate);
  state.counters["all_insns/s"] =
      benchmark::Counter((double)(interp816_insns_total() - insns0), benchmark::Counter::kIsRate);
  frame_driver_set_line_renderer(nullptr);
  cpu_select_program(nullptr, 0, nullptr, 0);
}

void BM_FramesPlainBoard(benchmark::State &state) { frames(state, false); }
BENCHMARK(BM_FramesPlainBoard)->Unit(benchmark::kMillisecond);
void BM_FramesSa1Board(benchmark::State &state) { frames(state, true); }
BENCHMARK(BM_FramesSa1Board)->Unit(benchmark::kMillisecond);

}  // namespace
