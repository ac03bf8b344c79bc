// The audio unit as the game CPU sees it: SPC700, 64 KiB audio RAM, boot
// ROM, three timers, four ports each way, the S-DSP, and the time-stamped
// queue that carries the game CPU's port writes to the right audio cycle.
#pragma once
#include <cstdint>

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
  uint64_t due_cycle;
  uint8_t port;
  uint8_t value;
};

struct Apu {
  Spc *spc;
  Dsp *dsp;
  uint8_t ram[0x10000];
  uint8_t rom_readable;
  uint8_t dsp_adr;
  uint32_t cycles;
  uint8_t in_ports[4];
  uint8_t ram_regs[2];
  uint8_t out_ports[4];
  ApuTimer timer[3];
  uint8_t cpu_cycles_left;
  ApuPortWrite port_queue[1024];
  uint32_t port_queue_read;
  uint32_t port_queue_write;
  uint64_t total_cycles;
  uint64_t guest_anchor;
  uint64_t apu_anchor;
  uint64_t last_guest_stamp;
  uint64_t last_apu_stamp;
  uint8_t anchor_valid;
};

Apu *apu_init();
void apu_free(Apu *apu);
void apu_reset(Apu *apu);
void apu_cycle(Apu *apu);
uint8_t apu_cpuRead(Apu *apu, uint16_t adr);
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
