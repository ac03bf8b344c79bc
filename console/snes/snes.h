// The console record: ties the CPU register record, audio unit, picture
// unit, DMA unit and cartridge together, and decodes the console bus, the
// B bus and the CPU's own registers $4200-$421F. The beam (time, HDMA
// points, H/V interrupts) lives in snes_beam.cpp.
#pragma once
#include <cstdint>

#include "console/audio/apu.h"

struct Cpu;
struct Apu;
struct Ppu;
struct Dma;
struct Cart;

struct Snes {
  Cpu *cpu;
  Apu *apu;
  Ppu *ppu;
  Dma *dma;
  Cart *cart;
  uint16_t input_pad[2];
  uint8_t strobe;
  uint8_t serial_index[2];
  // 1 while run-ahead runs a speculative frame that more follow; not part
  // of snapshots (it sits in what was padding, so the layout is unchanged).
  uint8_t runahead_pending;
  uint16_t serial_shift[2];
  uint32_t wram_port_addr;  // 17 bits
  // The CPU's view of a console that runs ahead of it (the frame driver
  // brings the beam to the end of each line before the CPU's slices run).
  // Not part of snapshots: they are taken between frames, when nothing is
  // pending and the CPU has caught up.
  uint64_t irq_fire_clock;  // console clock of the last H/V interrupt's point
  uint64_t auto_joy_start;  // console clock the last automatic joypad read began at (0: none)
  uint8_t irq_deferred;     // irq_flag rises at irq_fire_clock, which the CPU has not reached
  uint8_t nmi_pending;      // an NMI signalled at nmi_signal_clock, which the running CPU has still to take
  uint8_t nmi_raised;       // RDNMI's flag has risen in this vertical blank (a read can see it first)
  uint64_t nmi_signal_clock;
  uint8_t *ram;
  uint64_t master_clock;
  // From h_pos to the end the record is saved byte for byte with the
  // console state; keep the order.
  uint16_t h_pos;  // 0-1363
  uint16_t v_pos;  // 0-261
  double apu_catchup;
  uint8_t h_irq_enabled, v_irq_enabled, nmi_enabled;
  uint16_t h_timer, v_timer;
  uint8_t nmi_flag;
  uint8_t irq_flag;
  uint32_t irq_count;
  uint32_t irq_missed_frames;
  uint16_t irq_missed_vtimer;
  uint8_t irq_fired_this_frame;
  uint32_t irq_late_count;
  uint32_t irq_late_position;
  uint32_t irq_lateness;
  uint32_t vtime_behind_count;
  uint32_t vtime_behind_position;
  uint8_t reserved[20];
  uint8_t in_vblank;
  uint8_t hdma_beam_disabled;
  uint8_t auto_joy_enabled;
  uint16_t auto_joy_timer;
  uint8_t wrio_latch_bit;
  uint8_t multiply_a;
  uint16_t multiply_result;
  uint16_t dividend;
  uint16_t quotient;
};

// ---- The console's globals, life and buses (snes.cpp) ----

extern Snes *g_snes;
extern Cpu *g_snes_cpu;
extern uint8_t g_ram[0x20000];
extern uint8_t *g_rom;
extern uint8_t *g_sram;
extern int32_t g_sram_size;
extern Dma *g_dma;
extern Ppu *g_ppu;
extern uint8_t g_quellforge_last_hdmaen;
// Master clock up to which DRAM refresh has been charged (0 = not started).
extern uint64_t g_refresh_charged_upto;

// The game CPU as the console reaches it: its master clock (DMA and DRAM
// refresh advance it, the audio catch-up and the beam follow it), its clock
// at the start of the running block (read by the cartridge coprocessors)
// and the start of its state over work RAM, made by SnesInit. The runtime
// links its CPU when the program starts (runtime/cpu_state.cpp); a program
// without it runs the console on a stand-in clock that SnesInit clears.
struct SnesCpuLink {
  uint64_t *master;
  uint64_t *master_at_block;
  void (*start)(uint8_t *ram);
};
extern SnesCpuLink g_snes_cpu_link;
void snes_link_cpu(const SnesCpuLink &link);

// Run by SnesInit once the cartridge is loaded, before the reset: the game
// registration installs it (machine/game_rtl.cpp) to run the game's init.
void snes_set_start_hook(void (*hook)());

Snes *SnesInit(uint8_t *rom, int32_t size);
void SnesEnterNativeMode();
Snes *snes_init(uint8_t *ram);
void snes_free(Snes *snes);
void snes_reset(Snes *snes, bool clear_ram);

uint8_t snes_read(Snes *snes, uint32_t addr);
void snes_write(Snes *snes, uint32_t addr, uint8_t val);
uint8_t snes_readBBus(Snes *snes, uint8_t reg);
void snes_writeBBus(Snes *snes, uint8_t reg, uint8_t val);
uint8_t snes_readReg(Snes *snes, uint16_t addr);
void snes_writeReg(Snes *snes, uint16_t addr, uint8_t val);
void snes_set_hdma_beam_enabled(Snes *snes, int enabled);
uint32_t SwapInputBits(uint32_t w);

// ---- The DRAM refresh and the session (snes.cpp) ----

// The DRAM refresh: every line, at kRefreshPoint master clocks into it,
// the console's memory is refreshed for kRefreshClocks, and the CPU's clock
// stands still meanwhile: whatever the CPU does from that point of the
// beam on happens that much later. Charged lazily on the CPU's clock after
// every instruction and every block of translated code: an instruction (a
// block, a DMA) that ends past a refresh point is 40 clocks longer for each
// one it ran into. The usual case, short of the next point, is inline.
//
// The refresh line is kept as the clock charged up to (g_refresh_charged_upto)
// and the next refresh point, refresh_due, the last clock to which a
// charge owes nothing; refresh_line_start is the point less 1363, so that
// the phase, the clocks into the refresh line, is the charged clock less
// it (0-1363 up to the point). A charge that finds the line not started
// (charged 0), or the clock gone back, takes the refresh point from the
// beam at the clock.
constexpr uint32_t kRefreshPoint = 538;
constexpr uint32_t kRefreshClocks = 40;
// The unit's own state (snes.cpp), beside the globals above that the
// design names. snes_session_reset puts the refresh line back (with the
// last HDMA enable) and keeps the rest, which is the process's.
struct SnesUnitState {
  // The refresh line. A snapshot's residue holds refresh_line_start as the
  // phase, the charged clock less it (snes_refresh_state_get and _set);
  // refresh_due, the next refresh point, follows from it (+ 1363).
  uint64_t refresh_line_start;
  uint64_t refresh_due;
  // refresh_due was taken from the beam, so that the points after it are a
  // line apart; a point set from outside (snes_refresh_state_set) has the
  // next one taken from the beam. Follows too: 0 after a load.
  uint8_t refresh_on_beam;
  // Kept through a session: the stand-in CPU clock (SnesInit clears it)
  // and the start hook the game registration installs. Host-side: the
  // QUELLFORGE_REG_TRACE switch (-1 until first needed) and the trace's
  // lines counted, limited for the whole run.
  uint64_t standin_master, standin_master_at_block;
  void (*start_hook)();
  int reg_trace = -1;
  int trace_nmitimen_lines;
  int trace_mdmaen_writes;
};
extern SnesUnitState g_snes_unit;
void snes_refresh_charge_rest();
// snes_refresh_charge_at: the same for a caller that has the clock at hand
// (`m`, the value g_snes_cpu_link.master points at).
inline void snes_refresh_charge_at(uint64_t m) {
  // (c - 1 < m: started, and the clock not gone back.)
  if (g_refresh_charged_upto - 1 < m && m <= g_snes_unit.refresh_due) {
    g_refresh_charged_upto = m;
    return;
  }
  snes_refresh_charge_rest();
}
inline void snes_refresh_charge() { snes_refresh_charge_at(*g_snes_cpu_link.master); }
// The phase (master clocks into the refresh line) and the clock charged up
// to; setting them (a phase of 0-1363 as a charge leaves it, or more: the
// refresh point already passed, which the next charge pays for; the clocks
// are taken modulo 2^64, the point of a clock below 1363 too). A charged
// clock of 0 leaves the line to be started from the beam.
inline uint64_t snes_refresh_phase() { return g_refresh_charged_upto - g_snes_unit.refresh_line_start; }
inline void snes_refresh_state_set(uint64_t phase, uint64_t charged) {
  g_refresh_charged_upto = charged;
  g_snes_unit.refresh_line_start = charged - phase;
  g_snes_unit.refresh_due = g_snes_unit.refresh_line_start + 1363;
  g_snes_unit.refresh_on_beam = 0;
}
void snes_refresh_state_get(uint64_t *phase, uint64_t *charged);
// Back to the start of a session, for the console's state outside its
// record: the beam free to move, the refresh line to start again from the
// beam, no HDMA enable seen, the catch-up's counts at 0.
void snes_session_reset();
// The refresh line started again from the beam at the next charge (after a
// reset, where the beam and the clock start again).
inline void snes_refresh_restart() { snes_refresh_state_set(0, 0); }
// Time the CPU's clock skipped rather than ran (a parked CPU, a skipped
// loop) owes no refresh: the refresh points it passed were the console's
// alone. A clock that lands inside a refresh waits for its end. The usual
// cases, short of the next point or past one point (a parked line skipped
// to its line's end), are inline; snes_refresh_exempt_rest takes the
// points from the beam.
void snes_refresh_exempt_rest();
inline void snes_refresh_exempt() {
  const uint64_t m = *g_snes_cpu_link.master, point = g_snes_unit.refresh_due;
  if (g_refresh_charged_upto == 0) return;  // not started: nothing to skip
  if (m <= point) {
    g_refresh_charged_upto = m;
    return;
  }
  if (g_snes_unit.refresh_on_beam && m - point >= kRefreshClocks && m - point < 1364) {
    g_refresh_charged_upto = m;
    g_snes_unit.refresh_due = point + 1364;
    g_snes_unit.refresh_line_start = point + 1;
    return;
  }
  snes_refresh_exempt_rest();
}
// The first refresh point at or after console clock m, from the beam.
uint64_t snes_refresh_point_from(uint64_t m);

// Repairs fields of a console block just read from a snapshot so that no
// value can index outside work RAM or put the beam off its 1364 x 262 grid:
// the work-RAM port address keeps 17 bits, h_pos is clamped to 0-1363 and
// v_pos to 0-261.
void snes_sanitize_loaded_state(Snes *snes);

// ---- Beam, timing and interrupts (snes_beam.cpp) ----

// The beam position at console clock `clock`. The console may have run
// ahead of the CPU; a clock behind the console's (by less than a frame) is
// worked out back from where the beam stands, any other gives the beam's
// own position.
struct SnesBeamPos {
  uint16_t h, v;
};
SnesBeamPos snes_beam_at(const Snes *snes, uint64_t clock);
// The beam as the CPU sees it: at the CPU's own clock.
inline SnesBeamPos snes_beam_at_cpu(const Snes *snes) { return snes_beam_at(snes, *g_snes_cpu_link.master); }
// Whether the automatic joypad read runs at console clock `clock` ($4212
// bit 0), with the same rule for a console that is ahead.
bool snes_auto_joy_busy_at(const Snes *snes, uint64_t clock);
// An H/V interrupt that the beam fired ahead of the CPU (`cpu_clock` before
// its point): its flag rises when the CPU reaches the point. Until then
// TIMEUP reads 0 and the run core is not stopped for it.
void snes_defer_irq(Snes *snes, uint64_t cpu_clock);
// Raises a deferred interrupt flag once `clock` has reached its point. The
// clock sync and the TIMEUP read do it.
inline void snes_reveal_irq(Snes *snes, uint64_t clock) {
  if (snes->irq_deferred && clock >= snes->irq_fire_clock) {
    snes->irq_deferred = 0;
    snes->irq_flag = 1;
  }
}
// The dots of a line: 4 master clocks each but dots 323 and 327, which
// are 6; a line's 1364 clocks are 340 dots (0-339). The dot at clock h of
// a line.
inline uint32_t snes_beam_dot(uint32_t h) {
  return h < 1292 ? h >> 2 : h < 1298 ? 323 : h < 1310 ? (h - 2) >> 2 : h < 1316 ? 327 : (h - 4) >> 2;
}
// The timer interrupt comes H timer x 4 + kHIrqDelay clocks into the line
// (kHIrqDelay after the H timer's dot begins, but for the dots after the
// long ones), or with the V timer alone kVIrqPoint clocks into its line.
constexpr uint32_t kHIrqDelay = 14;
constexpr uint32_t kVIrqPoint = 10;
// The processor's interrupt inputs follow a step behind: the IRQ's 4
// clocks after the flag rose, the NMI's 6 clocks into the line vertical
// blank begins with (RDNMI's flag rises 2 clocks into it).
constexpr uint32_t kIrqSignalDelay = 4;
constexpr uint32_t kNmiSignalDelay = 6;
constexpr uint32_t kNmiFlagDelay = 2;
// Where the IRQ of the flag up reached the processor.
inline uint64_t snes_irq_signal(const Snes *snes) { return snes->irq_fire_clock + kIrqSignalDelay; }
// The timer interrupt's point on line v (master clocks into the line), or
// -1 when the line has none.
int32_t snes_irq_point(const Snes *snes, uint32_t v);
// The timer settings (NMITIMEN's enables, HTIME, VTIME) as they were before
// a write changed them at CPU clock `now`: the interrupt is looked for
// again from there. The console may have run ahead of the CPU (the frame
// driver brings it to each line's end first): an interrupt point between
// the two that the new settings have rises when the CPU reaches it, and
// one the old settings had there is gone. The V timer alone raises the
// interrupt at once when its line's condition becomes true (the timer
// enabled, or set to this line, after the line's point).
struct SnesIrqSettings {
  uint8_t h_irq_enabled, v_irq_enabled;
  uint16_t h_timer, v_timer;
};
inline SnesIrqSettings snes_irq_settings(const Snes *snes) {
  return {snes->h_irq_enabled, snes->v_irq_enabled, snes->h_timer, snes->v_timer};
}
void snes_irq_settings_changed(Snes *snes, const SnesIrqSettings &before, uint64_t now);
uint32_t snes_advance_beam(Snes *snes, uint32_t n);
// The beam unit's own state (snes_beam.cpp), all host-side: no part of a
// game's state. snes_beam_unit_reset clears it (snes_session_reset calls
// it).
struct SnesBeamState {
  int32_t hold;  // snes_beam_hold's value (tests and benchmarks set it)
  // Takes of the catch-up accumulator and the cycles they took
  // (snes_catchup_stats).
  uint64_t catchup_calls;
  uint64_t catchup_cycles_total;
};
extern SnesBeamState g_snes_beam;
void snes_beam_unit_reset();
// Brings the beam up to console clock `target` (first raising a deferred
// interrupt flag the CPU's clock has reached); returns the clocks it moved,
// fewer where it stopped at an interrupt point, or the held value while
// snes_beam_hold holds it. Inline: most calls find the beam there already.
uint32_t snes_sync_master_clock_to(Snes *snes, uint64_t target);
inline uint32_t snes_sync_master_clock(Snes *snes, uint64_t target) {
  if (snes && !g_snes_beam.hold && snes->master_clock >= target) {
    snes_reveal_irq(snes, *g_snes_cpu_link.master);
    return 0;
  }
  return snes_sync_master_clock_to(snes, target);
}
// Master clock of the next point at which moving the beam does more than
// count dots and lines (an HDMA point, the end of the line, the timer
// interrupt point of the line, the start of the automatic joypad reading),
// or a point before it: up to there, bringing the beam up once or in many
// steps comes to the same.
uint64_t snes_beam_next_event(const Snes *snes);
uint32_t snes_advance_master_cycles(Snes *snes, uint32_t n);
void snes_beam_hold(int32_t v);
int32_t snes_beam_held();
uint32_t snes_master_clocks_until_irq(Snes *snes);
uint32_t snes_master_clocks_until_line(Snes *snes, int line);
bool snes_next_irq_master(Snes *snes, uint64_t now, uint64_t *out);
double snes_catchupApu(Snes *snes);
// The whole cycles of the catch-up accumulator, taken out of it.
// (Worked in a local and stored once: the same steps on the same double.)
inline uint32_t snes_takeCatchup(Snes *snes) {
  double c = snes->apu_catchup;
  if (c > 10000) c = 10000;
  const uint32_t cycles = c >= 1 ? (uint32_t)c : 0;
  c -= cycles;
  g_snes_beam.catchup_cycles_total += cycles;
  g_snes_beam.catchup_calls++;
  if (c < 0) c = 0;
  snes->apu_catchup = c;
  return cycles;
}
// The catch-up's whole cycles owed to the audio unit instead of run: it
// runs them once `batch` are owed, or when anything looks at it. Inline:
// the interpreter owes its time thousands of times a frame.
inline void snes_oweApu(Snes *snes, uint32_t batch) {
  if (!snes || !snes->apu) return;
  if (const uint32_t cycles = snes_takeCatchup(snes)) apu_deferCycles(snes->apu, cycles, batch);
}
void snes_catchup_stats(uint64_t *calls, uint64_t *cycles);

// ---- ROM header scoring and cartridge loading (snes_load.cpp) ----

bool snes_loadRom(Snes *snes, const uint8_t *data, int32_t size);
// The board kind (CartKind) snes_loadRom would load the image as, or
// kCartNone when it would refuse it. Reads the headers only; prints nothing.
int snes_rom_board_kind(const uint8_t *data, int32_t size);
