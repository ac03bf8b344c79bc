// The console core's own 65816 register record (the first block of every
// console save state) and the host's nanosecond clock.
#pragma once
#include <cstdint>

struct SaveLoadStream;

struct Cpu {
  uint16_t a, x, y;
  uint16_t s;
  uint16_t pc;
  uint16_t d;
  uint8_t pb, db;
  uint8_t c, z, v, n, i, dflag, xflag, m, e;
  uint8_t reserved;
};
static_assert(sizeof(Cpu) == 24, "Cpu save block is 24 bytes");

Cpu *cpu_init();
void cpu_free(Cpu *cpu);
void cpu_reset(Cpu *cpu);
uint8_t cpu_getFlags(const Cpu *cpu);
void cpu_setFlags(Cpu *cpu, uint8_t p);
void cpu_saveload(Cpu *cpu, SaveLoadStream *s);

// Monotonic host time in nanoseconds; 0 when the counter is unavailable.
uint64_t quellforge_host_now_ns();
// Nanoseconds per counter tick (computed on first use, 0 when unavailable).
double quellforge_host_ns_scale();
