// The SPC700 interpreter over a plain 64 KiB memory (spc_runOpcodeFlat),
// apart from the audio unit's bus in spc.cpp.
#include "console/audio/spc.h"

#include <cstdint>

#include "console/audio/spc_core.h"

namespace {

struct FlatBus {
  uint8_t *mem;
  [[gnu::always_inline]] uint8_t read(uint16_t adr) const { return mem[adr]; }
  [[gnu::always_inline]] uint8_t read_mem(uint16_t adr) const { return mem[adr]; }
  [[gnu::always_inline]] void write(uint16_t adr, uint8_t val) const { mem[adr] = val; }
};

}  // namespace

int spc_runOpcodeFlat(Spc *s, uint8_t *mem) { return run_one(s, FlatBus{mem}); }
