// The audio unit as the game CPU sees it: SPC700, 64 KiB audio RAM, boot
// ROM, three timers, four ports each way, the S-DSP, and the time-stamped
// queue that carries the game CPU's port writes to the right audio cycle.
#pragma once
#include <cstdint>

#include "console/audio/audio_trace.h"

struct Spc;
struct Dsp;
struct SaveLoadStream;

struct ApuTimer {
  uint8_t prescale;
  uint8_t divider;
  uint8_t target;  // 0 means 256
  uint8_t counter;
  uint8_t enabled;
};

struct ApuPortWrite {
  uint64_t due_cycle;  // the total_cycles value from which the write is visible
  uint8_t port;
  uint8_t value;
};

struct Apu {
  Spc *spc;
  Dsp *dsp;
  // From ram through cpu_cycles_left (and the padding after it) the record
  // is the unit's save block, byte for byte; keep the order.
  uint8_t ram[0x10000];
  uint8_t rom_readable;  // boot ROM answers reads of $FFC0-$FFFF
  uint8_t dsp_adr;       // $F2
  uint32_t cycles;       // free-running; the S-DSP runs when the low five bits are 0
  uint8_t in_ports[4];
  uint8_t ram_regs[2];
  uint8_t out_ports[4];
  ApuTimer timer[3];
  uint8_t cpu_cycles_left;  // cycles the current instruction still occupies
  // Pending game-CPU port writes, a ring of free-running positions.
  ApuPortWrite port_queue[1024];
  uint32_t port_queue_read;
  uint32_t port_queue_write;
  uint64_t total_cycles;  // cycles run since reset; the time base of the queue
  // Guest-cycle to unit-cycle mapping of the queue.
  uint64_t guest_anchor;
  uint64_t apu_anchor;
  uint64_t last_guest_stamp;
  uint64_t last_apu_stamp;
  uint8_t anchor_valid;
  // What the game CPU's frequent audio flushes put off (apu_deferCycles,
  // apu_deferSync): whole catch-up cycles, and the latest guest cycle a
  // sync would have run to. Every function below except apu_cycle and the
  // unit's own bus runs it first (apu_settle), and so does everything else
  // that looks at the unit, so it is always found where running it at every
  // flush would have left it. Not saved: nothing is owed once settled.
  uint32_t deferred_cycles;
  uint8_t deferred_sync;
  uint64_t deferred_guest;
  // Timer steps apu_runCycles has counted but not yet made; 0 outside it.
  // Not saved.
  uint32_t timer_lag;
};

Apu *apu_init();
void apu_free(Apu *apu);
void apu_reset(Apu *apu);
void apu_cycle(Apu *apu);
void apu_runCycles(Apu *apu, uint32_t n);  // n cycles at once, as n calls of apu_cycle
uint8_t apu_cpuRead(Apu *apu, uint16_t adr);
// apu_cpuRead of input port `port` ($F4 + port, port 0-3); inline for the
// SPC700's bus, as sound drivers spend their time polling these.
inline uint8_t apu_readInPort(Apu *apu, int port) {
  const uint8_t v = apu->in_ports[port];
  audio_trace_on_spc_port_read(port, v);
  return v;
}
void apu_cpuWrite(Apu *apu, uint16_t adr, uint8_t val);
bool apu_schedulePortWrite(Apu *apu, uint8_t port, uint8_t value, uint64_t guest_cycle);
void apu_writePortNow(Apu *apu, uint8_t port, uint8_t value);
bool apu_runToGuestCycle(Apu *apu, uint64_t guest_cycle, uint32_t budget);
bool apu_runUntilPortQueueEmpty(Apu *apu, uint32_t budget);
void apu_clearPortQueue(Apu *apu);
uint32_t apu_portQueueDepth(Apu *apu);
void apu_port_sched_save(Apu *apu, uint8_t *dst);
void apu_port_sched_restore(Apu *apu, const uint8_t *src);
void apu_saveload(Apu *apu, SaveLoadStream *s);
// Deferred work (see Apu::deferred_cycles). apu_deferCycles owes `cycles`
// cycles of the catch-up, apu_deferSync a run to guest cycle `guest` (which
// must not go back); each settles once the owed work reaches `batch`
// cycles. apu_settle runs what is owed: the cycles, then the sync.
void apu_settleOwed(Apu *apu);
inline void apu_settle(Apu *apu) {
  if (apu->deferred_cycles || apu->deferred_sync) apu_settleOwed(apu);
}
inline void apu_deferCycles(Apu *apu, uint32_t cycles, uint32_t batch) {
  if (apu->deferred_sync) apu_settleOwed(apu);  // a sync owed comes before these cycles
  apu->deferred_cycles += cycles;
  if (apu->deferred_cycles >= batch) apu_settleOwed(apu);
}
// Inline: the interpreter owes the sync at nearly every store.
inline void apu_deferSync(Apu *apu, uint64_t guest, uint32_t batch) {
  // Unanchored, the sync would find nothing to run; the unit is anchored
  // only by a port write, which settles first.
  if (!apu->anchor_valid) return;
  // Running to an earlier guest cycle after a later one does nothing more.
  if (!apu->deferred_sync || guest > apu->deferred_guest) apu->deferred_guest = guest;
  apu->deferred_sync = 1;
  const uint64_t g = apu->deferred_guest;
  if (g >= apu->guest_anchor && apu->apu_anchor + (g - apu->guest_anchor) >= apu->total_cycles + batch)
    apu_settleOwed(apu);
}

// Steps of the high-level upload: keep presenting a value on an input port
// until the boot program signals ready ($AA/$BB), and finish a transfer by
// sending the start address with the $CC command. False when the budget of
// cycles runs out first.
bool apu_waitForTransferReady(Apu *apu, uint8_t port, uint8_t value, uint32_t budget);
bool apu_finishHleTransfer(Apu *apu, uint16_t start, uint32_t budget);

// Sizes of the unit's save block and of the port-schedule block.
constexpr uint32_t kApuSaveBlockSize = 65576;
constexpr uint32_t kApuPortSchedSize = 16433;

// The 64-byte boot program mapped at $FFC0-$FFFF while rom_readable is set.
extern const uint8_t bootRom[64];
