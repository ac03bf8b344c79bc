#include "runtime/cpu_state.h"

CpuState g_cpu;
uint8_t g_memsel;

void cpu_state_init(CpuState *cpu, uint8_t *ram) {
  *cpu = CpuState{};
  cpu->s = 0x01FF;
  cpu->p = 0x34;
  cpu->m = 1;
  cpu->xflag = 1;
  cpu->e = 1;
  cpu->i = 1;
  cpu->ram = ram;
}
