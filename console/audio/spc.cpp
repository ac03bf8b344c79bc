// SPC700 interpreter. One call executes one whole instruction; the audio
// unit then lets it occupy its cycle count. The core is written once over a
// bus type (console/audio/spc_core.h): the audio unit's bus (I/O registers
// $F0-$FF, boot ROM), here, or a plain 64 KiB memory, in spc_flat.cpp.
#include "console/audio/spc.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/audio/apu.h"
#include "console/audio/spc_core.h"
#include "console/saveload.h"

const uint32_t spc700::cyclesPerOpcode[256] = {
    // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 6, 8,   // 0x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 4, 6,   // 1x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 4, 5, 4,   // 2x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 6, 5, 2, 2, 3, 8,   // 3x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 6, 6,   // 4x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 4, 5, 2, 2, 4, 3,   // 5x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 4, 5, 5,   // 6x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 6,   // 7x
    2, 8, 4, 5, 3, 4, 3, 6, 2, 6, 5, 4, 5, 2, 4, 5,   // 8x
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 12, 5,  // 9x
    3, 8, 4, 5, 3, 4, 3, 6, 2, 6, 4, 4, 5, 2, 4, 4,   // Ax
    2, 8, 4, 5, 4, 5, 5, 6, 5, 5, 5, 5, 2, 2, 3, 4,   // Bx
    3, 8, 4, 5, 4, 5, 4, 7, 2, 5, 6, 4, 5, 2, 4, 9,   // Cx
    2, 8, 4, 5, 5, 6, 6, 7, 4, 5, 5, 5, 2, 2, 6, 3,   // Dx
    2, 8, 4, 5, 3, 4, 3, 6, 2, 4, 5, 3, 4, 3, 4, 3,   // Ex
    2, 8, 4, 5, 4, 5, 5, 6, 3, 4, 5, 4, 2, 2, 4, 3,   // Fx
};

namespace spc_trace {
int s_trace_on = -1;
}  // namespace spc_trace

namespace {

// The audio unit's bus. Plain RAM is touched directly; I/O and the boot-ROM
// window go through the unit.
struct ApuBus {
  Apu *apu;
  [[gnu::always_inline]] uint8_t read(uint16_t adr) const {
    if ((adr & 0xFFF0) == 0x00F0) {
      if ((adr & 0xFC) == 0xF4) return apu_readInPort(apu, adr & 3);  // polled: no call
      return apu_cpuRead(apu, adr);
    }
    return read_mem(adr);
  }
  // A read outside the I/O registers.
  [[gnu::always_inline]] uint8_t read_mem(uint16_t adr) const {
    // The boot ROM, where the unit waits for its program: as apu_cpuRead.
    if (adr >= 0xFFC0 && apu->rom_readable) return bootRom[adr - 0xFFC0];
    return apu->ram[adr];
  }
  [[gnu::always_inline]] void write(uint16_t adr, uint8_t val) const {
    if ((adr & 0xFFF0) == 0x00F0)
      apu_cpuWrite(apu, adr, val);
    else
      apu->ram[adr] = val;
  }
};

// Instruction trace: (address, opcode) of every instruction while
// QUELLFORGE_SPC_TRACE is set.
struct TraceEntry {
  uint16_t pc;
  uint8_t op;
};
constexpr uint32_t kTraceSize = 65536;
TraceEntry *s_trace = nullptr;
uint32_t s_trace_pos = 0;    // next slot
uint32_t s_trace_count = 0;  // stops at kTraceSize

}  // namespace

namespace spc_trace {

bool trace_enabled() {
  if (s_trace_on < 0) {
    s_trace_on = getenv("QUELLFORGE_SPC_TRACE") != nullptr;
    if (s_trace_on) {
      s_trace = static_cast<TraceEntry *>(calloc(kTraceSize, sizeof(TraceEntry)));
      if (!s_trace) s_trace_on = 0;
    }
  }
  return s_trace_on != 0;
}

void trace_record(uint16_t pc, uint8_t op) {
  s_trace[s_trace_pos] = {pc, op};
  s_trace_pos = (s_trace_pos + 1) % kTraceSize;
  if (s_trace_count < kTraceSize) s_trace_count++;
}

void trace_halt_report(uint16_t pc, uint8_t op) {
  const char *kind = op == 0xEF ? "SLEEP" : op == 0xFF ? "STOP" : "other";
  fprintf(stderr, "[spc] HALT at pc=%04x opcode=%02x (%s) after %u traced insns\n", pc, op, kind, s_trace_count);
  uint32_t first = (s_trace_pos + kTraceSize - s_trace_count) % kTraceSize;
  for (uint32_t k = 0; k < s_trace_count; k++) {
    const TraceEntry &e = s_trace[(first + k) % kTraceSize];
    fprintf(stderr, "[spc] %04x: %02x\n", e.pc, e.op);
  }
  s_trace_count = 0;
}

}  // namespace spc_trace

uint8_t spc_getFlags(const Spc *s) {
  return (uint8_t)(s->n << 7 | s->v << 6 | s->p << 5 | s->b << 4 | s->h << 3 | s->i << 2 | s->z << 1 | s->c);
}

void spc_setFlags(Spc *s, uint8_t psw) {
  s->n = psw >> 7 & 1;
  s->v = psw >> 6 & 1;
  s->p = psw >> 5 & 1;
  s->b = psw >> 4 & 1;
  s->h = psw >> 3 & 1;
  s->i = psw >> 2 & 1;
  s->z = psw >> 1 & 1;
  s->c = psw & 1;
}

Spc *spc_init(Apu *apu) {
  Spc *s = static_cast<Spc *>(calloc(1, sizeof(Spc)));
  if (s) s->apu = apu;
  return s;
}

void spc_free(Spc *spc) { free(spc); }

void spc_reset(Spc *s) {
  s->a = s->x = s->y = s->sp = 0;
  uint8_t lo = apu_cpuRead(s->apu, 0xFFFE);
  uint8_t hi = apu_cpuRead(s->apu, 0xFFFF);
  s->pc = (uint16_t)(lo | hi << 8);
  spc_setFlags(s, 0);
  s->stopped = false;
  s->op_cycles = 0;
}

int spc_runOpcode(Spc *s) { return run_one(s, ApuBus{s->apu}); }

void spc_doOpcode(Spc *s, uint8_t opcode) { kOpTable<ApuBus>[opcode](s, ApuBus{s->apu}); }

uint8_t spc_adcm(Spc *s, uint8_t dst, uint8_t src) { return adc8(s, dst, src); }

uint8_t spc_sbcm(Spc *s, uint8_t dst, uint8_t src) { return adc8(s, dst, (uint8_t)~src); }

bool spc_traced() { return spc_trace::s_trace_on != 0; }

void spc_saveload(Spc *s, SaveLoadStream *st) {
  uint8_t blk[15] = {s->a, s->x, s->y, s->sp, (uint8_t)s->pc, (uint8_t)(s->pc >> 8), s->c, s->z,
                     s->v, s->n, s->i, s->h, s->p, s->b, s->stopped};
  sl_transfer(st, blk, sizeof blk);
  s->a = blk[0];
  s->x = blk[1];
  s->y = blk[2];
  s->sp = blk[3];
  s->pc = (uint16_t)(blk[4] | blk[5] << 8);
  s->c = blk[6] != 0;
  s->z = blk[7] != 0;
  s->v = blk[8] != 0;
  s->n = blk[9] != 0;
  s->i = blk[10] != 0;
  s->h = blk[11] != 0;
  s->p = blk[12] != 0;
  s->b = blk[13] != 0;
  s->stopped = blk[14] != 0;
}
