// The game CPU as translated routines, their memory bus and the interpreter
// bridge see it. One instance, g_cpu.
#pragma once
#include <cstdint>

struct CpuState {
  uint16_t a, x, y, s, d;
  uint8_t db, pb;
  // Kind of the current translated call frame: 0 none/unknown, 2 entered by
  // a near call (JSR), 3 by a far call (JSL); 1 is a legacy "size unknown".
  uint8_t host_return_valid;
  uint8_t p;  // N V M X D I Z C
  uint8_t m, xflag, e, n, v, z, c, i, dflag;
  uint8_t open_bus;
  uint8_t *ram;
  uint64_t cycles;
  uint64_t master;
  uint64_t master_at_block;
};

extern CpuState g_cpu;

// Memory-speed flag (MEMSEL bit 0): banks $80-$BF run at 6 master clocks
// per cycle while it is 1, 8 while it is 0.
extern uint8_t g_memsel;

void cpu_state_init(CpuState *cpu, uint8_t *ram);

inline void cpu_p_to_mirrors(CpuState *cpu) {
  uint8_t p = cpu->p;
  cpu->m = p >> 5 & 1;
  cpu->xflag = p >> 4 & 1;
  cpu->i = p >> 2 & 1;
  cpu->dflag = p >> 3 & 1;
  cpu->n = p >> 7 & 1;
  cpu->v = p >> 6 & 1;
  cpu->z = p >> 1 & 1;
  cpu->c = p & 1;
}

inline void cpu_mirrors_to_p(CpuState *cpu) {
  cpu->p = (uint8_t)((cpu->n ? 0x80 : 0) | (cpu->v ? 0x40 : 0) | (cpu->m ? 0x20 : 0) | (cpu->xflag ? 0x10 : 0) |
                     (cpu->dflag ? 0x08 : 0) | (cpu->i ? 0x04 : 0) | (cpu->z ? 0x02 : 0) | (cpu->c ? 0x01 : 0));
}

// Master clocks per CPU cycle for code running in `bank`, chosen now: 8 in
// banks $00-$7F; 6 in banks $80-$FF while MEMSEL bit 0 is set, else 8.
inline uint32_t cpu_clocks_per_cycle(uint8_t bank) { return (bank & 0x80) && g_memsel ? 6 : 8; }

// Charges a basic block of `cycles` CPU cycles for code in `bank`: records
// the block's start clock, then adds the cycles and their master clocks.
inline void cpu_charge_block(CpuState *cpu, uint8_t bank, uint32_t cycles) {
  cpu->master_at_block = cpu->master;
  cpu->cycles += cycles;
  cpu->master += (uint64_t)cycles * cpu_clocks_per_cycle(bank);
}

// One extra cycle known only at run time (taken branch, D low byte non-zero,
// page crossing), charged at the same clocks per cycle.
inline void cpu_charge_extra(CpuState *cpu, uint8_t bank, uint32_t cycles = 1) {
  cpu->cycles += cycles;
  cpu->master += (uint64_t)cycles * cpu_clocks_per_cycle(bank);
}
