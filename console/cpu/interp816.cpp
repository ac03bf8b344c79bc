// 65816 interpreter: processor record, lifecycle, flag packing and save block.
#include "console/cpu/interp816.h"

#include <bit>
#include <cstdlib>

#include "console/cpu/p_unpack816.h"
#include "console/saveload.h"

// Creates, resets and serialises the processor record that the interpreter works on. The owner and
// the bus callbacks are stored at creation, and reset needs them because it fetches the start
// address through `read`. Flags are kept as separate bytes of 0 or 1, which loading restores as a
// rule.
static_assert(std::endian::native == std::endian::little, "the save block is written in host byte order");

InterpCpu *interp816_init(void *owner, Interp816Read read, Interp816Write write) {
  auto *cpu = static_cast<InterpCpu *>(calloc(1, sizeof(InterpCpu)));
  if (!cpu) return nullptr;
  cpu->owner = owner;
  cpu->read = read;
  cpu->write = write;
  cpu->map = &kInterp816NoDirectPages;
  cpu->brk_hook_enabled = 1;
  return cpu;
}

void interp816_free(InterpCpu *cpu) { free(cpu); }

void interp816_reset(InterpCpu *cpu) {
  cpu->a = cpu->x = cpu->y = 0;
  cpu->s = 0x0100;
  cpu->d = 0;
  cpu->pb = cpu->db = 0;
  cpu->c = cpu->z = cpu->v = cpu->n = 0;
  cpu->i = 1;
  cpu->dflag = 0;
  cpu->xflag = cpu->m = cpu->e = 1;
  cpu->irq_wanted = cpu->nmi_wanted = cpu->waiting = cpu->stopped = 0;
  cpu->cycles = 0;
  // The vector is read low byte first from bank 0: bytes $00 and $80 give a PC of $8000.
  uint8_t lo = cpu->read(cpu->owner, 0xFFFC);
  uint8_t hi = cpu->read(cpu->owner, 0xFFFD);
  cpu->pc = (uint16_t)(lo | hi << 8);
}

void interp816_set_brk_hook_enabled(InterpCpu *cpu, int enabled) {
  if (!cpu) return;
  cpu->brk_hook_enabled = enabled ? 1 : 0;
}

void interp816_setFlags(InterpCpu *cpu, uint8_t p) { p816_unpack(cpu, p); }

// The order and widths here are the block's format, 28 bytes in all, so moving a field breaks
// existing blocks. `cycles` is left out and keeps its value over a load, while the BRK hook
// setting is replaced.
void interp816_saveload(InterpCpu *cpu, SaveLoadStream *s) {
  sl_transfer(s, &cpu->a, 2);
  sl_transfer(s, &cpu->x, 2);
  sl_transfer(s, &cpu->y, 2);
  sl_transfer(s, &cpu->s, 2);
  sl_transfer(s, &cpu->pc, 2);
  sl_transfer(s, &cpu->d, 2);
  sl_transfer(s, &cpu->pb, 1);
  sl_transfer(s, &cpu->db, 1);
  uint8_t *bytes[] = {&cpu->c,          &cpu->z,          &cpu->v,       &cpu->n,       &cpu->i,
                      &cpu->dflag,      &cpu->xflag,      &cpu->m,       &cpu->e,       &cpu->irq_wanted,
                      &cpu->nmi_wanted, &cpu->waiting,    &cpu->stopped, &cpu->brk_hook_enabled};
  // A flag byte holds 0 or 1; a block from elsewhere may hold anything.
  for (uint8_t *b : bytes) {
    sl_transfer(s, b, 1);
    *b = *b ? 1 : 0;
  }
}

