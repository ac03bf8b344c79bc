// The object op chain, the four-sprite handler and a player colour effect
// called as the interpreter's bounce calls them, on a started console over
// a synthetic cartridge holding the op list, descriptors and tables. One
// iteration is one object (or one effect step).
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/sprites/colour_effects.h"
#include "game/sprites/object_sprites.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

void words(testkit::CartBuilder &cart, uint32_t at, std::initializer_list<uint16_t> ws) {
  std::vector<uint8_t> b;
  for (uint16_t w : ws) b.push_back((uint8_t)w), b.push_back((uint8_t)(w >> 8));
  cart.place(at, b);
}

struct Console {
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    words(cart, 0x009000, {0xFE02, 0xCF0B, 0xCCF1, 0xC2E5, 0x9100});
    words(cart, 0x009100, {0xC3C4, 0x9200, 0x9300});
    words(cart, 0x009200, {0x9400, 0x9500});
    words(cart, 0x009300, {0x0200, 0x0100, 0x0000});
    words(cart, 0x009400, {0xBD76, 0x3A10, 0x0002});
    words(cart, 0x009500, {0xDBD6, 0x9600, 0x9640, 0x0000, 0x9600, 0x9600});
    words(cart, 0x009600, {0xFFF0, 0xFFF0, 0xFFF0, 0x0000, 0x0000, 0xFFF0, 0x0000, 0x0000});
    words(cart, 0x009640, {0x2100, 0x2102, 0x2120, 0x2122});
    words(cart, 0x00DBD2, {0x1800, 0x1900});
    words(cart, 0x00DD35, {0x0050, 0x0150});
    words(cart, 0x84EFF7, {0xE600, 0xE700, 0xE608, 0xE708});
    image = cart.build();
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

void put16(uint16_t at, uint16_t v) {
  g_ram[at] = (uint8_t)v;
  g_ram[at + 1] = (uint8_t)(v >> 8);
}

// Calls fn as from a JSR at bank:$E000 with S = $01F0.
uint32_t call(KorvexRoutine fn, uint8_t bank, uint8_t db) {
  g_cpu.s = 0x01F0;
  g_ram[g_cpu.s--] = 0xE0;
  g_ram[g_cpu.s--] = 0x02;
  g_cpu.pb = bank;
  g_cpu.db = db;
  g_cpu.m = g_cpu.xflag = 0;
  cpu_mirrors_to_p(&g_cpu);
  g_cpu.host_return_valid = 2;
  return fn(&g_cpu);
}

void object() {
  put16(0x00B4, 0x1000);
  put16(0x1022, 0x0040);
  put16(0x1092, 1);
  put16(0x003C, 0x0200);
  put16(0x00CC, 0x03E0);
}

// Move, screen words, mask, view descriptor, view selection, one sprite.
void BM_OpChainOneSprite(benchmark::State &state) {
  console();
  for (auto _ : state) {
    object();
    g_cpu.x = 0x9000;
    benchmark::DoNotOptimize(call(bank_00_FE02_M0X0, 0x00, 0x00));
  }
}
BENCHMARK(BM_OpChainOneSprite);

void BM_FourSpriteGroup(benchmark::State &state) {
  console();
  for (auto _ : state) {
    object();
    put16(0x00B8, 0);
    put16(0x00A8, 0x1100);
    g_cpu.x = 0x9500;
    benchmark::DoNotOptimize(call(Sub_00DBD6_M0X0, 0x00, 0x00));
  }
}
BENCHMARK(BM_FourSpriteGroup);

// Colour by race order (index 2: a pulse through $F096), then the table
// update.
void BM_ColourByRaceOrder(benchmark::State &state) {
  console();
  for (auto _ : state) {
    put16(0x0002, 0);
    put16(0x0004, 0);
    put16(0x00C8, 0x1300);
    put16(0x13E6, 2);
    put16(0x002C, 0);
    put16(0x0D6E, 0);
    g_cpu.y = 0;
    benchmark::DoNotOptimize(call(bank_84_EF8C_M0X0, 0x84, 0x84));
  }
}
BENCHMARK(BM_ColourByRaceOrder);

}  // namespace
