// The translated unpacker ($84:E09E, output bank $7F) called far as the
// game's loaders call it, on a started console over a synthetic cartridge
// holding packed blocks. bytes_per_second counts output bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/asset_loading/unpack.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

constexpr uint32_t kMixed = 0xC10000;  // about 16 KiB out, every command kind
constexpr uint32_t kLiteral = 0xC20000;  // 16 KiB of literal runs
constexpr uint32_t kFills = 0xC30000;    // 16 KiB of long byte fills

std::vector<uint8_t> mixed_block(size_t *out_bytes) {
  std::vector<uint8_t> b;
  size_t n = 0;
  while (n < 16000) {
    b.insert(b.end(), {0x07, 1, 2, 3, 4, 5, 6, 7, 8});  // literal 8
    b.insert(b.end(), {0x3F, 0x00});                     // byte fill 32
    b.insert(b.end(), {0x5F, 0x12, 0x34});               // word fill 32
    b.insert(b.end(), {0x7F, 0x80});                     // rising fill 32
    b.insert(b.end(), {0xDF, 0x40});                     // relative copy 32
    b.insert(b.end(), {0xFD, 0x1F, 0x60});               // inverted relative copy 32 (long)
    b.insert(b.end(), {0x9F, 0x00, 0x00});               // absolute copy 32
    n += 8 + 32 * 6;
  }
  b.push_back(0xFF);
  *out_bytes = n;
  return b;
}

std::vector<uint8_t> literal_block(size_t *out_bytes) {
  std::vector<uint8_t> b;
  for (int r = 0; r < 16; r++) {
    b.insert(b.end(), {0xE3, 0xFF});  // literal 1024
    for (int i = 0; i < 1024; i++) b.push_back((uint8_t)(i * 7 + r));
  }
  b.push_back(0xFF);
  *out_bytes = 16 * 1024;
  return b;
}

std::vector<uint8_t> fill_block(size_t *out_bytes) {
  std::vector<uint8_t> b;
  for (int r = 0; r < 16; r++) b.insert(b.end(), {0xE7, 0xFF, (uint8_t)r});  // fill 1024
  b.push_back(0xFF);
  *out_bytes = 16 * 1024;
  return b;
}

struct Console {
  size_t mixed = 0, literal = 0, fills = 0;
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    cart.place(kMixed, mixed_block(&mixed));
    cart.place(kLiteral, literal_block(&literal));
    cart.place(kFills, fill_block(&fills));
    image = cart.build();
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_cpu.db = 0x81;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// JSL $84:E09E from $81:E000 with S = $01F0.
uint32_t far_call(uint32_t source, uint16_t dest) {
  KorvexStackReset();
  g_cpu.s = 0x01F0;
  g_ram[0x01F0] = 0x81;
  g_ram[0x01EF] = 0xE0;
  g_ram[0x01EE] = 0x03;
  g_cpu.s = 0x01ED;
  g_cpu.pb = 0x84;
  g_cpu.host_return_valid = 3;
  g_cpu.m = g_cpu.xflag = 0;
  g_cpu.a = (uint16_t)(source >> 16);
  g_cpu.y = (uint16_t)source;
  g_cpu.x = dest;
  return bank_84_E09E_M0X0(&g_cpu);
}

void run(benchmark::State &state, uint32_t source, size_t bytes) {
  console();
  for (auto _ : state) benchmark::DoNotOptimize(far_call(source, 0x0000));
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}

void BM_UnpackMixed(benchmark::State &state) { run(state, kMixed, console().mixed); }
BENCHMARK(BM_UnpackMixed);

void BM_UnpackLiteral(benchmark::State &state) { run(state, kLiteral, console().literal); }
BENCHMARK(BM_UnpackLiteral);

void BM_UnpackFills(benchmark::State &state) { run(state, kFills, console().fills); }
BENCHMARK(BM_UnpackFills);

}  // namespace
