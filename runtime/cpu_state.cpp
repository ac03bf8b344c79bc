#include "runtime/cpu_state.h"

#include "console/snes/snes.h"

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

namespace {

void start_game_cpu(uint8_t *ram) { cpu_state_init(&g_cpu, ram); }

// The console reaches the game CPU through its link: this CPU, from the
// start of the program.
[[maybe_unused]] const bool s_console_linked =
    (snes_link_cpu(SnesCpuLink{&g_cpu.master, &g_cpu.master_at_block, start_game_cpu}), true);

}  // namespace
