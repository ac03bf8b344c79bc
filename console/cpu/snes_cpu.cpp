/*
 * Allocates, resets and serialises the 65816 register record, and converts the host's performance
 * counter to nanoseconds through a scale cached in s_ns_scale.
 */
#include "console/cpu/snes_cpu.h"

#include <cstdlib>

#include "console/cpu/p_unpack816.h"
#include "console/saveload.h"
#include "platform/platform.h"

Cpu *cpu_init() { return static_cast<Cpu *>(calloc(1, sizeof(Cpu))); }

void cpu_free(Cpu *cpu) { free(cpu); }

void cpu_reset(Cpu *cpu) {
  cpu->a = cpu->x = cpu->y = 0;
  cpu->s = 0x0100;
  cpu->pc = 0;
  cpu->d = 0;
  cpu->pb = cpu->db = 0;
  cpu->c = cpu->z = cpu->v = cpu->n = 0;
  cpu->i = 1;
  cpu->dflag = 0;
  cpu->xflag = cpu->m = 1;
  cpu->e = 1;
}

uint8_t cpu_getFlags(const Cpu *cpu) {
  // Each flag must hold 0 or 1, since a larger value would spill into higher bits; after
  // cpu_reset, i, xflag and m give 0x34.
  return (uint8_t)(cpu->c | cpu->z << 1 | cpu->i << 2 | cpu->dflag << 3 | cpu->xflag << 4 | cpu->m << 5 |
                   cpu->v << 6 | cpu->n << 7);
}

void cpu_setFlags(Cpu *cpu, uint8_t p) { p816_unpack(cpu, p); }

void cpu_saveload(Cpu *cpu, SaveLoadStream *s) {
  // The record's layout is the block's layout (little-endian host).
  sl_transfer(s, cpu, sizeof(Cpu));
}

namespace {
double s_ns_scale = -1.0;
}

double quellforge_host_ns_scale() {
  if (s_ns_scale < 0) {
    int64_t freq = 0;
    // A failed query caches 0.0 rather than the negative marker, so it is not repeated.
    s_ns_scale = (plat_perf_frequency(&freq) && freq > 0) ? 1e9 / (double)freq : 0.0;
  }
  return s_ns_scale;
}

uint64_t quellforge_host_now_ns() {
  double scale = quellforge_host_ns_scale();
  if (scale == 0.0) return 0;
  int64_t t = 0;
  if (!plat_perf_counter(&t)) return 0;
  return (uint64_t)((double)t * scale);
}
