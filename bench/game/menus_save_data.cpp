// Translated menu and save-data routines called as the interpreter's
// bounce calls them (return frame pushed), on a started console over a
// synthetic cartridge: the battery-RAM block check, the erase dialog's
// erasing step, the BG1-only screen's whole content, and one frame of the
// two-kart screen's per-player state. One iteration is one call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/menus/bg1_screen.h"
#include "game/menus/player_marks.h"
#include "game/menus/save_ram.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    cart.place(0x84F92B, {0xFF, 0xFF});  // the BG1-only screen's sprite position list: empty
    image = cart.build();
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.d = 0;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls fn as from a JSR (kind 2) or JSL (kind 3) at bank:$E000, S = $01F0.
uint32_t call(KorvexRoutine fn, uint8_t bank, uint8_t kind, bool wide) {
  g_cpu.s = 0x01F0;
  if (kind == 3) g_ram[g_cpu.s--] = bank;
  g_ram[g_cpu.s--] = 0xE0;
  g_ram[g_cpu.s--] = kind == 3 ? 0x03 : 0x02;
  g_cpu.pb = bank;
  g_cpu.m = g_cpu.xflag = wide ? 0 : 1;
  cpu_mirrors_to_p(&g_cpu);
  g_cpu.host_return_valid = kind;
  return fn(&g_cpu);
}

void BM_BlockCheck(benchmark::State &state) {
  console();
  memset(g_sram, 0, (size_t)g_sram_size);
  g_sram[6] = 0x34, g_sram[7] = 0x12, g_sram[2] = 0x34, g_sram[3] = 0x12;
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_84_E8B9_M0X0, 0x84, 3, true));
  state.counters["blocks"] = 771;
}
BENCHMARK(BM_BlockCheck);

void BM_EraseDialogErases(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_ram[0x7B] = 2, g_ram[0x7C] = 0;
    g_ram[0x6B] = 0x80;
    g_ram[0x0E6A] = 0;
    g_cpu.db = 0x7E;
    benchmark::DoNotOptimize(call(bank_84_FD25_M0X0, 0x84, 3, true));
  }
  state.counters["blocks"] = 1070;
}
BENCHMARK(BM_EraseDialogErases);

void BM_BG1ScreenContents(benchmark::State &state) {
  console();
  g_ram[0] = g_ram[1] = 0xFF;  // every code string and label read at $0000 ends at once
  for (auto _ : state) {
    g_cpu.db = 0x85;
    g_ram[0x30] = 2, g_ram[0x31] = 0;
    g_ram[0x0150] = 1, g_ram[0x0151] = 0;
    benchmark::DoNotOptimize(call(bank_84_F61B_M1X1, 0x84, 3, false));
  }
}
BENCHMARK(BM_BG1ScreenContents);

void BM_PlayerStateFrame(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_cpu.db = 0x85;
    g_ram[0x0196] = 1;  // player 1 blinking
    g_ram[0x0020] = 0x00, g_ram[0x0021] = 0x40;
    call(bank_84_F4E6_M0X0, 0x85, 3, true);
    call(bank_84_F581_M0X0, 0x85, 3, true);
    benchmark::DoNotOptimize(call(bank_84_F48D_M0X0, 0x85, 3, true));
  }
}
BENCHMARK(BM_PlayerStateFrame);

}  // namespace
