// Cartridge bus cost on this game's DSP-1 board: every access synchronises
// the DSP-1 first, and every console-bus write reaches cart_write.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "support/cart_builder.h"

namespace {

struct Board {
  Snes snes{};
  Cart *cart;
  Board() {
    cart = cart_init(&snes);
    snes.cart = cart;
    std::vector<uint8_t> image = testkit::CartBuilder::dsp_hirom().build();
    snes_loadRom(&snes, image.data(), (int32_t)image.size());
  }
  ~Board() { cart_free(cart); }
};

// ROM reads with no time passing between them (the common case inside one
// translated block).
void BM_DspBoardRomReadSameClock(benchmark::State &state) {
  Board b;
  uint16_t a = 0x8000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cart_read(b.cart, 0xC0, a));
    a = (uint16_t)(a + 1) | 0x8000;
  }
}
BENCHMARK(BM_DspBoardRomReadSameClock);

// ROM reads with the clock moving on by one fast access each time.
void BM_DspBoardRomReadAdvancingClock(benchmark::State &state) {
  Board b;
  uint16_t a = 0x8000;
  for (auto _ : state) {
    b.snes.master_clock += 6;
    benchmark::DoNotOptimize(cart_read(b.cart, 0xC0, a));
    a = (uint16_t)(a + 1) | 0x8000;
  }
}
BENCHMARK(BM_DspBoardRomReadAdvancingClock);

// The work-RAM writes every console-bus write also hands to the cartridge.
void BM_DspBoardWorkRamWrite(benchmark::State &state) {
  Board b;
  uint16_t a = 0;
  for (auto _ : state) {
    cart_write(b.cart, 0x7E, a++, 0x55);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DspBoardWorkRamWrite);

}  // namespace
