// Emulated 65816 instructions per host second: a mixed loop of loads,
// stores, arithmetic, branches and a JSR/RTS pair on flat memory, reached
// through the byte callbacks, the byte and word callbacks, or direct pages
// (the way the interpreter bridge serves work RAM and ROM), or direct pages
// for the data only (code in the low work-RAM mirror, which the bridge
// reads through its callback).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "console/cpu/interp816.h"

namespace {

struct Flat {
  std::unique_ptr<uint8_t[]> mem{new uint8_t[1u << 24]()};
};

uint8_t flat_read(void *owner, uint32_t adr) { return static_cast<Flat *>(owner)->mem[adr]; }
void flat_write(void *owner, uint32_t adr, uint8_t v) { static_cast<Flat *>(owner)->mem[adr] = v; }
bool flat_read_word(void *owner, uint32_t lo, uint32_t hi, uint16_t *out) {
  uint8_t *m = static_cast<Flat *>(owner)->mem.get();
  *out = (uint16_t)(m[lo] | m[hi] << 8);
  return true;
}
bool flat_write_word(void *owner, uint32_t lo, uint32_t hi, uint16_t v, int) {
  uint8_t *m = static_cast<Flat *>(owner)->mem.get();
  m[lo] = (uint8_t)v;
  m[hi] = (uint8_t)(v >> 8);
  return true;
}

// $00:8000, native mode, 16-bit registers.
const uint8_t kProgram[] = {
    0xC2, 0x30,        // 8000 REP #$30
    0xA2, 0x00, 0x00,  // 8002 LDX #$0000
    0xA0, 0x00, 0x00,  // 8005 LDY #$0000
    0xA5, 0x10,        // 8008 loop: LDA $10
    0x18,              // 800A CLC
    0x69, 0x03, 0x00,  // 800B ADC #$0003
    0x85, 0x10,        // 800E STA $10
    0x9D, 0x00, 0x02,  // 8010 STA $0200,X
    0xE8,              // 8013 INX
    0xE8,              // 8014 INX
    0xE0, 0x40, 0x00,  // 8015 CPX #$0040
    0xD0, 0x03,        // 8018 BNE $801D
    0xA2, 0x00, 0x00,  // 801A LDX #$0000
    0x20, 0x30, 0x80,  // 801D JSR $8030
    0xC6, 0x12,        // 8020 DEC $12
    0x80, 0xE4,        // 8022 BRA loop
};
const uint8_t kSubroutine[] = {
    0xB7, 0x20,        // 8030 LDA [$20],Y
    0x49, 0x55, 0x00,  // 8032 EOR #$0055
    0x8D, 0x00, 0x03,  // 8035 STA $0300
    0x60,              // 8038 RTS
};

enum class Access { kBytes, kWords, kDirect, kDirectData };

void run_mixed_loop(benchmark::State &state, Access access) {
  Flat flat;
  memcpy(&flat.mem[0x8000], kProgram, sizeof kProgram);
  memcpy(&flat.mem[0x8030], kSubroutine, sizeof kSubroutine);
  flat.mem[0x20] = 0x00;  // [$20] -> $7E:4000
  flat.mem[0x21] = 0x40;
  flat.mem[0x22] = 0x7E;
  flat.mem[0xFFFC] = 0x00;
  flat.mem[0xFFFD] = 0x80;

  InterpCpu *cpu = interp816_init(&flat, flat_read, flat_write);
  if (access == Access::kWords) {
    cpu->read_word = flat_read_word;
    cpu->write_word = flat_write_word;
  }
  static Interp816Map map;
  uint8_t open_bus = 0;
  if (access == Access::kDirect || access == Access::kDirectData) {
    for (int p = 0; p < kInterp816Pages; p++) {
      map.read[p] = map.write[p] = &flat.mem[(size_t)p << kInterp816PageShift];
      map.clocks[p] = 8;
    }
    if (access == Access::kDirectData) map.read[0x8000 >> kInterp816PageShift] = nullptr;
    cpu->map = &map;
    cpu->open_bus = &open_bus;
  }
  interp816_reset(cpu);
  cpu->e = 0;
  cpu->s = 0x1FF0;

  constexpr int kSteps = 4096;
  uint64_t cycles = 0;
  for (auto _ : state) {
    for (int k = 0; k < kSteps; k++) cycles += (uint64_t)interp816_runOpcode(cpu);
    benchmark::DoNotOptimize(cycles);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * kSteps);
  state.counters["cycles_per_insn"] = (double)cycles / (double)(state.iterations() * kSteps);
  interp816_free(cpu);
}

void BM_Interp816MixedLoop(benchmark::State &state) { run_mixed_loop(state, Access::kBytes); }
void BM_Interp816MixedLoopWordCallbacks(benchmark::State &state) { run_mixed_loop(state, Access::kWords); }
void BM_Interp816MixedLoopDirectPages(benchmark::State &state) { run_mixed_loop(state, Access::kDirect); }
void BM_Interp816MixedLoopDirectData(benchmark::State &state) { run_mixed_loop(state, Access::kDirectData); }

}  // namespace

BENCHMARK(BM_Interp816MixedLoop);
BENCHMARK(BM_Interp816MixedLoopWordCallbacks);
BENCHMARK(BM_Interp816MixedLoopDirectPages);
BENCHMARK(BM_Interp816MixedLoopDirectData);
