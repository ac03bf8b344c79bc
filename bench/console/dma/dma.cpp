// General DMA and HDMA throughput through the console bus, and the PPU's
// VRAM data port.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

Snes *make_console() {
  g_cpu = CpuState{};
  g_cpu.ram = g_ram;
  snes_beam_hold(1);  // measure the transfer, not the beam it would drive
  Snes *snes = snes_init(g_ram);
  snes_reset(snes, true);
  return snes;
}

// One MDMAEN write moving 65,536 bytes from work RAM into VRAM, mode 1.
void BM_GeneralDmaToVram64K(benchmark::State &state) {
  Snes *snes = make_console();
  for (uint32_t i = 0; i < 0x10000; i++) g_ram[i] = (uint8_t)i;
  snes_write(snes, 0x2115, 0x80);
  for (auto _ : state) {
    snes_write(snes, 0x2116, 0);
    snes_write(snes, 0x2117, 0);
    const uint8_t regs[] = {0x01, 0x18, 0x00, 0x00, 0x7E, 0x00, 0x00};
    for (int r = 0; r < 7; r++) snes_write(snes, (uint16_t)(0x4300 + r), regs[r]);
    snes_write(snes, 0x420B, 0x01);
    benchmark::DoNotOptimize(snes->ppu->vram[0x7FFF]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * 65536);
  snes_free(snes);
  snes_beam_hold(0);
}
BENCHMARK(BM_GeneralDmaToVram64K)->Unit(benchmark::kMicrosecond);

// One frame of HDMA lines 0-224 at one clock. A callgrind count of the frame
// alone toggles on it (--toggle-collect='*hdma_still_frame*').
[[gnu::noinline]] void hdma_still_frame(Snes *snes) {
  dma_initHdma(snes->dma);
  for (int line = 0; line < 225; line++) dma_doHdma(snes->dma);
}

// A frame of HDMA: eight repeat-mode channels writing one byte per line to
// PPU registers over 225 lines.
void BM_HdmaFrameEightChannels(benchmark::State &state) {
  Snes *snes = make_console();
  uint8_t *table = g_ram + 0x1000;
  for (int k = 0; k < 2; k++) {
    *table++ = 0xFF;  // 127 lines, repeat
    for (int i = 0; i < 127; i++) *table++ = (uint8_t)i;
  }
  *table = 0x00;
  const uint8_t targets[8] = {0x26, 0x27, 0x28, 0x29, 0x2C, 0x2D, 0x31, 0x32};
  for (int c = 0; c < 8; c++) {
    uint16_t base = (uint16_t)(0x4300 | c << 4);
    snes_write(snes, base + 0, 0x00);
    snes_write(snes, base + 1, targets[c]);
    snes_write(snes, base + 2, 0x00);
    snes_write(snes, base + 3, 0x10);
    snes_write(snes, base + 4, 0x7E);
  }
  snes_write(snes, 0x420C, 0xFF);
  for (auto _ : state) {
    hdma_still_frame(snes);
    benchmark::DoNotOptimize(snes->ppu->tm);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 225 * 8);
  snes_free(snes);
  snes_beam_hold(0);
}
BENCHMARK(BM_HdmaFrameEightChannels)->Unit(benchmark::kMicrosecond);

// The HDMA of a Mode 7 race frame (the mode7_hdma test cartridge's): two
// repeat-mode channels of four bytes a line onto M7A-M7D and one of two
// bytes a line onto COLDATA, over 225 lines.
void BM_HdmaFrameMode7Matrix(benchmark::State &state) {
  Snes *snes = make_console();
  uint8_t *table = g_ram + 0x1000;
  const uint16_t starts[3] = {0x1000, 0x1800, 0x2000};
  const int unit[3] = {4, 4, 2};
  for (int c = 0; c < 3; c++) {
    table = g_ram + starts[c];
    for (int first = 0; first < 225; first += 112) {
      const int count = 225 - first < 112 ? 225 - first : 112;
      *table++ = (uint8_t)(0x80 | count);
      for (int i = 0; i < count * unit[c]; i++) *table++ = (uint8_t)(first * 7 + i * 3);
    }
    *table = 0x00;
  }
  const uint8_t modes[3] = {0x03, 0x03, 0x02}, targets[3] = {0x1B, 0x1D, 0x32};
  for (int c = 0; c < 3; c++) {
    const uint16_t base = (uint16_t)(0x4310 + (c << 4));
    snes_write(snes, base + 0, modes[c]);
    snes_write(snes, base + 1, targets[c]);
    snes_write(snes, base + 2, (uint8_t)starts[c]);
    snes_write(snes, base + 3, (uint8_t)(starts[c] >> 8));
    snes_write(snes, base + 4, 0x7E);
  }
  snes_write(snes, 0x420C, 0x0E);
  for (auto _ : state) {
    hdma_still_frame(snes);
    benchmark::DoNotOptimize(snes->ppu->m7a);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 225 * 10);
  snes_free(snes);
  snes_beam_hold(0);
}
BENCHMARK(BM_HdmaFrameMode7Matrix)->Unit(benchmark::kMicrosecond);

// One frame of HDMA lines 0-224 with the clock moving on a line each time,
// as the beam runs them.
[[gnu::noinline]] void hdma_frame(Snes *snes) {
  dma_initHdma(snes->dma);
  for (int line = 0; line < 225; line++) {
    snes->master_clock += 1364;
    dma_doHdma(snes->dma);
  }
}

// Per-line tables in ROM on the DSP-1 board, as a race's come (the
// hdma_lines test cartridge's): four channels, each loading a one-line
// entry from bank $C1 every line, two of them indirect (their data in ROM
// too): BG1HOFS twice, COLDATA, WH0/WH1 through an address, COLDATA through
// an address. A callgrind count of the frame alone toggles on hdma_frame.
void BM_HdmaFrameRomLines(benchmark::State &state) {
  Snes *snes = make_console();
  testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
  constexpr int kLines = 225;
  std::vector<uint8_t> scroll, blue, window, red, window_data, red_data;
  const uint16_t kScroll = 0x1000, kBlue = 0x2000, kWindow = 0x3000, kRed = 0x4000;
  const uint16_t kWindowData = 0x5000, kRedData = 0x6000;
  for (int l = 0; l < kLines; l++) {
    const int s5 = (5 * l) & 0x3FF, wh0 = 40 + (3 * l) % 100;
    scroll.insert(scroll.end(), {1, (uint8_t)s5, (uint8_t)(s5 >> 8)});
    blue.insert(blue.end(), {1, (uint8_t)(0x80 | l / 8)});
    const uint16_t w = (uint16_t)(kWindowData + 2 * l), r = (uint16_t)(kRedData + l);
    window.insert(window.end(), {1, (uint8_t)w, (uint8_t)(w >> 8)});
    red.insert(red.end(), {1, (uint8_t)r, (uint8_t)(r >> 8)});
    window_data.insert(window_data.end(), {(uint8_t)wh0, (uint8_t)(wh0 + 20 + l % 60)});
    red_data.push_back((uint8_t)(0x20 | (31 - l / 8)));
  }
  for (auto *t : {&scroll, &blue, &window, &red}) t->push_back(0);
  cart.place(0xC10000 + kScroll, scroll).place(0xC10000 + kBlue, blue).place(0xC10000 + kWindow, window);
  cart.place(0xC10000 + kRed, red).place(0xC10000 + kWindowData, window_data).place(0xC10000 + kRedData, red_data);
  const std::vector<uint8_t> image = cart.build();
  fflush(stdout);
  if (!snes_loadRom(snes, image.data(), (int32_t)image.size()) || !snes->cart || !snes->cart->dsp1) {
    state.SkipWithError("the DSP-1 board did not load");
    snes_free(snes);
    snes_beam_hold(0);
    return;
  }
  const uint8_t modes[4] = {0x02, 0x00, 0x41, 0x40}, targets[4] = {0x0D, 0x32, 0x26, 0x32};
  const uint16_t tables[4] = {kScroll, kBlue, kWindow, kRed};
  for (int c = 0; c < 4; c++) {
    const uint16_t base = (uint16_t)(0x4300 | c << 4);
    snes_write(snes, base + 0, modes[c]);
    snes_write(snes, base + 1, targets[c]);
    snes_write(snes, base + 2, (uint8_t)tables[c]);
    snes_write(snes, base + 3, (uint8_t)(tables[c] >> 8));
    snes_write(snes, base + 4, 0xC1);
    snes_write(snes, base + 7, 0xC1);
  }
  snes_write(snes, 0x420C, 0x0F);
  for (auto _ : state) {
    hdma_frame(snes);
    benchmark::DoNotOptimize(snes->ppu->fixed_color);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * kLines * 4);
  snes_free(snes);
  snes_beam_hold(0);
}
BENCHMARK(BM_HdmaFrameRomLines)->Unit(benchmark::kMicrosecond);

// The VRAM data port alone: 32,768 word writes through $2118/$2119.
void BM_PpuVramPortWords(benchmark::State &state) {
  Ppu *ppu = ppu_init();
  ppu_reset(ppu);
  ppu_write(ppu, 0x15, 0x80);
  for (auto _ : state) {
    ppu_write(ppu, 0x16, 0);
    ppu_write(ppu, 0x17, 0);
    for (int i = 0; i < 0x8000; i++) {
      ppu_write(ppu, 0x18, (uint8_t)i);
      ppu_write(ppu, 0x19, (uint8_t)(i >> 8));
    }
    benchmark::DoNotOptimize(ppu->vram[0x7FFF]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * 65536);
  ppu_free(ppu);
}
BENCHMARK(BM_PpuVramPortWords)->Unit(benchmark::kMicrosecond);

}  // namespace
