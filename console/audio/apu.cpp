// The audio unit: SPC700 bus and I/O registers, timers, the per-cycle
// schedule and the time-stamped queue of game-CPU port writes.
#include "console/audio/apu.h"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_trace.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/audio_lock.h"
#include "console/saveload.h"

static_assert(offsetof(Apu, cpu_cycles_left) - offsetof(Apu, ram) == 65569, "save block layout");
static_assert(offsetof(Apu, cycles) - offsetof(Apu, ram) == 65540, "save block layout");
static_assert(offsetof(Apu, timer) - offsetof(Apu, ram) == 65554, "save block layout");
static_assert(offsetof(Apu, port_queue) - offsetof(Apu, ram) == kApuSaveBlockSize, "save block layout");
static_assert(std::endian::native == std::endian::little, "save blocks are little-endian");

// Boot program, mapped at $FFC0-$FFFF while rom_readable is set. It sets the
// stack, clears the direct page ($01-$EF; $00 is left as it is), shows the
// ready signature $AA/$BB on ports 0/1 and waits for $CC on port 0. Every
// command then carries an address on ports 2-3 and a mode on port 1, and its
// port-0 value is echoed back. Mode non-zero: a block follows, byte k on
// port 1 announced by k (mod 256) on port 0 and echoed, stored from the
// address on; a port-0 value ahead of the expected counter (Y - port 0
// negative) is the next command. Mode zero: jump to the address, with A, X
// and Y zero. Cycles per instruction in the right-hand column (branches:
// taken/not taken).
const uint8_t bootRom[64] = {
    0xCD, 0xEF,        // FFC0  mov x,#$EF          2
    0xBD,              // FFC2  mov sp,x            2
    0xE8, 0x00,        // FFC3  mov a,#$00          2
    0xC6,              // FFC5  mov (x),a           4  clear $EF down to $01
    0x1D,              // FFC6  dec x               2
    0xD0, 0xFC,        // FFC7  bne $FFC5           4/2
    0x8F, 0xAA, 0xF4,  // FFC9  mov $F4,#$AA        5  ready signature
    0x8F, 0xBB, 0xF5,  // FFCC  mov $F5,#$BB        5
    0x78, 0xCC, 0xF4,  // FFCF  cmp $F4,#$CC        5  wait for the first command
    0xD0, 0xFB,        // FFD2  bne $FFCF           4/2
    0x2F, 0x19,        // FFD4  bra $FFEF           4
    0xEB, 0xF4,        // FFD6  mov y,$F4           3  block: wait for counter 0
    0xD0, 0xFC,        // FFD8  bne $FFD6           4/2
    0x7E, 0xF4,        // FFDA  cmp y,$F4           3  byte loop: counter arrived?
    0xD0, 0x0B,        // FFDC  bne $FFE9           4/2
    0xE4, 0xF5,        // FFDE  mov a,$F5           3  take the byte
    0xCB, 0xF4,        // FFE0  mov $F4,y           4  echo the counter
    0xD7, 0x00,        // FFE2  mov [$00]+y,a       7  store it
    0xFC,              // FFE4  inc y               2
    0xD0, 0xF3,        // FFE5  bne $FFDA           4/2
    0xAB, 0x01,        // FFE7  inc $01             4  next 256-byte page
    0x10, 0xEF,        // FFE9  bpl $FFDA           4/2  port 0 not ahead: keep waiting
    0x7E, 0xF4,        // FFEB  cmp y,$F4           3  look again
    0x10, 0xEB,        // FFED  bpl $FFDA           4/2
    0xBA, 0xF6,        // FFEF  movw ya,$F6         5  command: address from ports 2-3
    0xDA, 0x00,        // FFF1  movw $00,ya         5
    0xBA, 0xF4,        // FFF3  movw ya,$F4         5  A = port 0, Y = mode (port 1)
    0xC4, 0xF4,        // FFF5  mov $F4,a           4  echo
    0xDD,              // FFF7  mov a,y             2
    0x5D,              // FFF8  mov x,a             2
    0xD0, 0xDB,        // FFF9  bne $FFD6           4/2
    0x1F, 0x00, 0x00,  // FFFB  jmp [$0000+x]       6  mode zero: to the address
    0xC0, 0xFF,        // FFFE  reset vector $FFC0
};

Apu *apu_init() {
  Apu *apu = static_cast<Apu *>(calloc(1, sizeof(Apu)));
  if (!apu) return nullptr;
  apu->spc = spc_init(apu);
  apu->dsp = dsp_init(apu->ram);
  apu_clearPortQueue(apu);
  return apu;
}

void apu_free(Apu *apu) {
  if (!apu) return;
  spc_free(apu->spc);
  dsp_free(apu->dsp);
  free(apu);
}

void apu_reset(Apu *apu) {
  apu_settle(apu);
  apu->rom_readable = 1;  // the processor reads its reset vector through the boot ROM
  spc_reset(apu->spc);
  dsp_reset(apu->dsp);
  memset(apu->ram, 0, sizeof apu->ram);
  apu->dsp_adr = 0;
  apu->cycles = 0;
  memset(apu->in_ports, 0, sizeof apu->in_ports);
  memset(apu->ram_regs, 0, sizeof apu->ram_regs);
  memset(apu->out_ports, 0, sizeof apu->out_ports);
  memset(apu->timer, 0, sizeof apu->timer);
  apu->cpu_cycles_left = 7;
  apu_clearPortQueue(apu);
  apu->total_cycles = 0;
}

// Queued writes due by now reach the input ports.
static void apply_due_port_writes(Apu *apu) {
  while (apu->port_queue_write != apu->port_queue_read) {
    const ApuPortWrite &w = apu->port_queue[apu->port_queue_read & 0x3FF];
    if (w.due_cycle > apu->total_cycles) break;
    apu->in_ports[w.port & 3] = w.value;
    audio_trace_on_cpu_port_apply(w.port & 3, w.value);
    apu->port_queue_read++;
  }
}

// `k` timer steps at once. A step counts the prescaler down, and at 0
// reloads it and ticks the timer, if enabled: the divider counts to the
// target, then the 4-bit counter goes up. The prescaler's wraps are
// counted rather than stepped to (a disabled timer, the usual case, has
// nothing else to do); an enabled timer's ticks are made one by one.
static inline void timer_advance(ApuTimer *t, uint8_t reload, uint32_t k) {
  if (k <= t->prescale) {
    t->prescale = (uint8_t)(t->prescale - k);
    return;
  }
  k -= t->prescale + 1u;  // the steps after the first wrap
  const uint32_t period = reload + 1u;
  t->prescale = (uint8_t)(reload - k % period);
  if (!t->enabled) return;
  for (uint32_t ticks = 1 + k / period; ticks; ticks--) {
    t->divider++;
    if (t->divider == t->target) {
      t->divider = 0;
      t->counter = (t->counter + 1) & 15;
    }
  }
}

// The timer steps owed (Apu::timer_lag), made now.
static void timers_catch_up(Apu *apu) {
  if (const uint32_t k = apu->timer_lag) {
    apu->timer_lag = 0;
    timer_advance(&apu->timer[0], 127, k);
    timer_advance(&apu->timer[1], 127, k);
    timer_advance(&apu->timer[2], 15, k);
  }
}

// The byte of the SPC700's code at adr, as it fetches it.
static inline uint8_t code_byte(const Apu *apu, uint16_t adr) {
  return adr >= 0xFFC0 && apu->rom_readable ? bootRom[adr - 0xFFC0] : apu->ram[adr];
}

// A poll loop of two instructions, CMP dp,#imm on an input port (direct
// page 0, $F4-$F7) at `at` and a BNE or BEQ back to it that it makes taken:
// the way the boot program (and many a sound driver) waits for the game
// CPU. The CMP at `at` has just run, `block` cycles before the ports can
// change (its own cycle included). Until they do, each round of the loop
// (5 + 4 cycles) reads the same port value and leaves every register and
// flag as it found them, and nothing else runs on the processor; so the
// rounds that start before then are only time. Returns their number, after
// counting their port reads for the trace. None while the instructions are
// recorded one by one, or where the loop's code lies in RAM that the echo
// could overwrite.
static uint32_t poll_loop_rounds(Apu *apu, const Spc *spc, uint16_t at, uint32_t block) {
  // (Code read from the I/O registers goes through them.)
  if (block <= 9 || at > 0xFFFB || (uint16_t)(at - 0xEC) < 0x14 || code_byte(apu, at) != 0x78) return 0;
  const uint8_t port = code_byte(apu, (uint16_t)(at + 2));
  const uint8_t branch = code_byte(apu, (uint16_t)(at + 3));
  if (spc->p || (port & 0xFC) != 0xF4 || code_byte(apu, (uint16_t)(at + 4)) != 0xFB) return 0;
  if (!(branch == 0xD0 ? !spc->z : branch == 0xF0 && spc->z)) return 0;
  if (!(at >= 0xFFC0 && apu->rom_readable) && apu->dsp->echo_writes) return 0;
  if (spc_traced()) return 0;
  const uint32_t rounds = (block - 1) / 9;
  g_audio_trace_spc_reads.count += rounds;
  return rounds;
}

// A cycle: queued writes due by now reach the ports, the SPC700 starts its
// next instruction when the last one's cycles are used up (it runs whole at
// its first cycle), the S-DSP makes a sample every 32 cycles, and the timers
// step. n cycles are run in blocks that end where a queued write falls due;
// within a block, a span at a time: it starts where an instruction starts
// or the S-DSP runs, and ends before the next of them, and in it nothing
// but the timers moves. Only instructions look at the timers, through
// their registers, so their steps are counted up (timer_lag) and made
// when a register is touched, and at the end.
void apu_runCycles(Apu *apu, uint32_t n) {
  Spc *const spc = apu->spc;
  Dsp *const dsp = apu->dsp;
  while (n) {
    apply_due_port_writes(apu);
    uint32_t block = n;
    if (apu->port_queue_write != apu->port_queue_read) {
      const uint64_t due = apu->port_queue[apu->port_queue_read & 0x3FF].due_cycle;  // after this cycle
      if (due - apu->total_cycles < block) block = (uint32_t)(due - apu->total_cycles);
    }
    // Nothing an instruction or the S-DSP does looks at the cycle counts,
    // so the block is counted at once and the rest kept in locals.
    n -= block;
    apu->total_cycles += block;
    uint32_t cycles = apu->cycles;
    uint32_t left = apu->cpu_cycles_left;
    while (block) {
      if (left == 0) {
        const uint16_t at = spc->pc;
        left = (uint32_t)spc_runOpcode(spc);  // 1 to 14 cycles
        // The rounds of a poll loop that start in this block: the CMP
        // just run then occupies them too.
        if (left == 5) left += 9 * poll_loop_rounds(apu, spc, at, block);
      }
      if ((cycles & 31) == 0) dsp_cycle(dsp);
      uint32_t span = block;
      if (left < span) span = left;
      const uint32_t to_dsp = 32 - (cycles & 31);
      if (to_dsp < span) span = to_dsp;
      left -= span;
      apu->timer_lag += span;
      cycles += span;
      block -= span;
    }
    apu->cycles = cycles;
    apu->cpu_cycles_left = (uint8_t)left;
  }
  timers_catch_up(apu);
}

void apu_cycle(Apu *apu) { apu_runCycles(apu, 1); }

// ---- Deferred work ----
//
// The interpreter flushes its audio time every couple of instructions, a
// few cycles each; a call per flush costs more than the cycles. The flushes
// owe the work instead, and whoever looks at the unit next runs it all at
// once. The unit's own cycles do not depend on when they are run, only on
// the port writes, which settle before they queue; so the unit ends where
// it would have.

void apu_settleOwed(Apu *apu) {
  RtlApuLock();  // owing takes no lock (re-entrant)
  const int producer = audio_trace_producer();
  audio_trace_set_producer(1);
  if (const uint32_t n = apu->deferred_cycles) {
    apu->deferred_cycles = 0;
    apu_runCycles(apu, n);
  }
  if (apu->deferred_sync) {
    apu->deferred_sync = 0;
    const uint64_t before = apu->total_cycles;
    const bool ok = apu_runToGuestCycle(apu, apu->deferred_guest, kApuSyncBudget);
    audio_trace_on_guest_sync(0, apu->total_cycles - before);
    if (!ok) fprintf(stderr, "[apu] CPU-port guest-clock sync timed out\n");
  }
  audio_trace_set_producer(producer);
  RtlApuUnlock();
}

uint8_t apu_cpuRead(Apu *apu, uint16_t adr) {
  if ((adr & 0xFFF0) == 0x00F0) {
    switch (adr) {
      case 0xF2: return apu->dsp_adr;
      case 0xF3: return dsp_read(apu->dsp, apu->dsp_adr & 0x7F);
      case 0xF4:
      case 0xF5:
      case 0xF6:
      case 0xF7: return apu_readInPort(apu, adr - 0xF4);
      case 0xF8:
      case 0xF9: return apu->ram_regs[adr - 0xF8];
      case 0xFD:
      case 0xFE:
      case 0xFF: {
        timers_catch_up(apu);
        ApuTimer &t = apu->timer[adr - 0xFD];
        uint8_t v = t.counter;
        t.counter = 0;
        return v;
      }
      default: return 0;  // $F0, $F1, $FA-$FC
    }
  }
  if (apu->rom_readable && adr >= 0xFFC0) return bootRom[adr - 0xFFC0];
  return apu->ram[adr];
}

void apu_cpuWrite(Apu *apu, uint16_t adr, uint8_t val) {
  apu->ram[adr] = val;
  if ((adr & 0xFFF0) != 0x00F0) return;
  switch (adr) {
    case 0xF1:
      timers_catch_up(apu);
      for (int i = 0; i < 3; i++) {
        bool on = (val >> i) & 1;
        if (!apu->timer[i].enabled && on) {
          apu->timer[i].divider = 0;
          apu->timer[i].counter = 0;
        }
        apu->timer[i].enabled = on;
      }
      if (val & 0x10) apu->in_ports[0] = apu->in_ports[1] = 0;
      if (val & 0x20) apu->in_ports[2] = apu->in_ports[3] = 0;
      apu->rom_readable = (val >> 7) & 1;
      break;
    case 0xF2: apu->dsp_adr = val; break;
    case 0xF3:
      if (apu->dsp_adr < 0x80) dsp_write(apu->dsp, apu->dsp_adr, val);
      break;
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7:
      apu->out_ports[adr - 0xF4] = val;
      audio_trace_on_spc_port_write(adr - 0xF4, val);
      break;
    case 0xF8:
    case 0xF9: apu->ram_regs[adr - 0xF8] = val; break;
    case 0xFA:
    case 0xFB:
    case 0xFC:
      timers_catch_up(apu);
      apu->timer[adr - 0xFA].target = val;
      break;
    default: break;  // $F0, $FD-$FF: the RAM store only
  }
}

bool apu_schedulePortWrite(Apu *apu, uint8_t port, uint8_t value, uint64_t guest) {
  apu_settle(apu);
  if (apu->port_queue_write - apu->port_queue_read >= 1024) return false;
  uint64_t now = apu->total_cycles;
  uint64_t mapped;
  if (apu->anchor_valid && guest >= apu->last_guest_stamp) {
    mapped = apu->apu_anchor + (guest - apu->guest_anchor);
    if (mapped < now) {
      apu->guest_anchor = guest;
      apu->apu_anchor = now;
      mapped = now;
    }
  } else {
    apu->guest_anchor = guest;
    apu->apu_anchor = now;
    apu->anchor_valid = 1;
    mapped = now;
  }
  uint64_t due = mapped > apu->last_apu_stamp ? mapped : apu->last_apu_stamp;
  ApuPortWrite &w = apu->port_queue[apu->port_queue_write & 0x3FF];
  w.due_cycle = due;
  w.port = port & 3;
  w.value = value;
  apu->port_queue_write++;
  apu->last_guest_stamp = guest;
  apu->last_apu_stamp = due;
  return true;
}

void apu_writePortNow(Apu *apu, uint8_t port, uint8_t value) {
  apu_settle(apu);
  apu->in_ports[port & 3] = value;
  audio_trace_on_cpu_port_apply(port & 3, value);
}

bool apu_runToGuestCycle(Apu *apu, uint64_t guest, uint32_t budget) {
  apu_settle(apu);
  if (!apu->anchor_valid || guest < apu->guest_anchor) return true;
  uint64_t target = apu->apu_anchor + (guest - apu->guest_anchor);
  if (target < apu->last_apu_stamp) target = apu->last_apu_stamp;
  uint32_t ran = 0;
  for (;;) {
    if (apu->total_cycles >= target) {
      // Writes due by the target that the unit has already reached are
      // applied here, as the next cycle's first step would: running that
      // cycle for them would leave the unit one cycle past the target for
      // every such write, a lead the next write's re-anchoring keeps.
      apply_due_port_writes(apu);
      if (apu->port_queue_write == apu->port_queue_read) return true;
      if (apu->port_queue[apu->port_queue_read & 0x3FF].due_cycle > target) return true;
    }
    if (ran >= budget) return false;
    // Nothing is looked at before the target.
    uint64_t span = apu->total_cycles < target ? target - apu->total_cycles : 1;
    if (span > budget - ran) span = budget - ran;
    apu_runCycles(apu, (uint32_t)span);
    ran += (uint32_t)span;
  }
}

bool apu_runUntilPortQueueEmpty(Apu *apu, uint32_t budget) {
  apu_settle(apu);
  for (uint32_t ran = 0; apu->port_queue_write != apu->port_queue_read; ran++) {
    if (ran >= budget) return false;
    apu_cycle(apu);
  }
  return true;
}

void apu_clearPortQueue(Apu *apu) {
  apu_settle(apu);
  apu->port_queue_read = 0;
  apu->port_queue_write = 0;
  apu->guest_anchor = 0;
  apu->apu_anchor = 0;
  apu->last_guest_stamp = 0;
  apu->last_apu_stamp = 0;
  apu->anchor_valid = 0;
}

uint32_t apu_portQueueDepth(Apu *apu) {
  apu_settle(apu);
  return apu->port_queue_write - apu->port_queue_read;
}

static void put_le(uint8_t *p, uint64_t v, int n) {
  for (int k = 0; k < n; k++) p[k] = (uint8_t)(v >> (8 * k));
}

static uint64_t get_le(const uint8_t *p, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; k++) v |= (uint64_t)p[k] << (8 * k);
  return v;
}

void apu_port_sched_save(Apu *apu, uint8_t *dst) {
  if (!apu || !dst) return;
  apu_settle(apu);
  for (int k = 0; k < 1024; k++) {
    uint8_t *e = dst + 16 * k;
    put_le(e, apu->port_queue[k].due_cycle, 8);
    e[8] = apu->port_queue[k].port;
    e[9] = apu->port_queue[k].value;
    memset(e + 10, 0, 6);
  }
  put_le(dst + 16384, apu->port_queue_read, 4);
  put_le(dst + 16388, apu->port_queue_write, 4);
  put_le(dst + 16392, apu->total_cycles, 8);
  put_le(dst + 16400, apu->guest_anchor, 8);
  put_le(dst + 16408, apu->apu_anchor, 8);
  put_le(dst + 16416, apu->last_guest_stamp, 8);
  put_le(dst + 16424, apu->last_apu_stamp, 8);
  dst[16432] = apu->anchor_valid;
}

void apu_port_sched_restore(Apu *apu, const uint8_t *src) {
  if (!apu || !src) return;
  apu_settle(apu);
  for (int k = 0; k < 1024; k++) {
    const uint8_t *e = src + 16 * k;
    apu->port_queue[k].due_cycle = get_le(e, 8);
    apu->port_queue[k].port = e[8];
    apu->port_queue[k].value = e[9];
  }
  apu->port_queue_read = (uint32_t)get_le(src + 16384, 4);
  apu->port_queue_write = (uint32_t)get_le(src + 16388, 4);
  // A corrupt block must not claim more entries than the ring holds.
  if (apu->port_queue_write - apu->port_queue_read > 1024) apu->port_queue_write = apu->port_queue_read + 1024;
  apu->total_cycles = get_le(src + 16392, 8);
  apu->guest_anchor = get_le(src + 16400, 8);
  apu->apu_anchor = get_le(src + 16408, 8);
  apu->last_guest_stamp = get_le(src + 16416, 8);
  apu->last_apu_stamp = get_le(src + 16424, 8);
  apu->anchor_valid = src[16432] != 0;
}

void apu_saveload(Apu *apu, SaveLoadStream *s) {
  apu_settle(apu);
  sl_transfer(s, apu->ram, kApuSaveBlockSize);
  apu->rom_readable = apu->rom_readable != 0;
  for (ApuTimer &t : apu->timer) {
    t.enabled = t.enabled != 0;
    t.counter &= 15;
  }
  dsp_saveload(apu->dsp, s);
  spc_saveload(apu->spc, s);
}

bool apu_waitForTransferReady(Apu *apu, uint8_t port, uint8_t value, uint32_t budget) {
  apu_settle(apu);
  for (uint32_t ran = 0;; ran++) {
    if (apu->in_ports[port & 3] != value) apu_writePortNow(apu, port, value);
    if (apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB) return true;
    if (ran >= budget) return false;
    apu_cycle(apu);
  }
}

bool apu_finishHleTransfer(Apu *apu, uint16_t start, uint32_t budget) {
  apu_settle(apu);
  apu_writePortNow(apu, 2, (uint8_t)start);
  apu_writePortNow(apu, 3, (uint8_t)(start >> 8));
  apu_writePortNow(apu, 1, 0);
  apu_writePortNow(apu, 0, 0xCC);
  for (uint32_t ran = 0; apu->out_ports[0] != 0xCC; ran++) {
    if (ran >= budget) return false;
    apu_cycle(apu);
  }
  memset(apu->in_ports, 0, sizeof apu->in_ports);
  return true;
}
