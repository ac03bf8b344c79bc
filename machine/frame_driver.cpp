// The frame driver: RtlRunFrame around the registered game's frame function,
// the game's frame function GameRunOneFrame (262 lines of CPU slices,
// interrupts, PPU lines and vertical blank), interrupt delivery, the
// per-frame traces and the frame-end audio advance.
#include "machine/frame_driver.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/audio_trace.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/cpu/snes_cpu.h"
#include "console/dma/dma.h"
#include "console/joypad.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "platform/platform.h"
#include "platform/util.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/framedump.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "runtime/watchdog.h"

uint64_t bwk_total_slices;
uint64_t bwk_irq_count;
uint64_t bwk_nmi_count;
uint64_t bwk_dsp_slices;
uint64_t bwk_decomp_slices;
uint64_t bwk_max_late;

namespace {

constexpr uint64_t kLineClocks = 1364;
constexpr int kFrameLines = 262;
constexpr int kLastVisibleLine = 224;
constexpr uint32_t kSliceLimit = 100000;
// An internal cycle of the 65816 takes 6 master clocks.
constexpr uint64_t kInternalCycle = 6;
// Leaving WAI: the processor samples the interrupt line at the end of a
// cycle and is released in the next; the interrupt sequence follows those
// two internal cycles.
constexpr uint64_t kWaiWakeClocks = 2 * kInternalCycle;
// From the reset to the first instruction's start, in master clocks.
constexpr uint64_t kResetClocks = 186;

// Frame-driver state. The names the design gives (the place a snapshot's
// file header holds: resume_pc, parked, s_frame_base_clock; the slice
// length in the decompressor, which follows from the bounce policy on
// load) stand by themselves; GameSessionReset resets them.
uint32_t resume_pc;  // where the main line continues; 0 = not started
bool parked;         // the main line stopped in WAI or an idle loop
uint64_t s_frame_base_clock;
uint32_t s_decomp_slice_step = 8;

// A trace of a memory's changes, frame by frame, into the file its
// environment switch names.
struct MemoryTrace {
  const char *env;
  int state;  // -1 not read, 0 off, 1 on
  FILE *f;
  uint32_t counter;
  uint8_t *prev;
};
// The audio output, as the DSP made it, into QUELLFORGE_DSPOUT's file.
struct DspOutTrace {
  int state;
  FILE *f;
  bool have_pos;
  uint32_t pos;
};

// The frame driver's own state besides them.
struct FrameDriverState {
  // Within a frame (no snapshot holds it: a WAI carried over from the last
  // frame wakes as an idle loop does); GameSessionReset.
  bool parked_in_wai;  // in WAI, which ended at wai_end
  uint64_t wai_end;
  // Host-side, set by the host for the process (the session reset leaves
  // them): the line renderer a test puts in (frame_driver_set_line_renderer),
  // a request to end the program (RtlClearStopRequest) and the host's poll
  // (RtlSetStopPoll). The request is set from a signal handler or the
  // host's poll, so only a lock-free flag.
  FrameLineRenderer line_renderer;
  std::atomic<bool> stop_requested{false};
  void (*stop_poll)();
  // Host-side: the traces and the frames-per-second count, each switched
  // on by the environment, read at first use (frame_driver_reset_traces
  // forgets them).
  MemoryTrace wram_trace = {"QUELLFORGE_WRAM_TRACE_FILE", -1, nullptr, 0, nullptr};
  MemoryTrace apuram_trace = {"QUELLFORGE_APURAM_TRACE_FILE", -1, nullptr, 0, nullptr};
  MemoryTrace dspreg_trace = {"QUELLFORGE_DSPREG_TRACE_FILE", -1, nullptr, 0, nullptr};
  DspOutTrace dspout = {-1, nullptr, false, 0};
  int fps = -1;
  int fps_frames;
  bool fps_seen;
  long long fps_second;
};
static_assert(std::atomic<bool>::is_always_lock_free);
FrameDriverState s_frame;

// At a slice boundary: whether the frame is to be left for a stop.
bool stop_due() {
  if (s_frame.stop_poll) s_frame.stop_poll();
  return s_frame.stop_requested.load(std::memory_order_relaxed);
}

void render_line(int line) {
  if (s_frame.line_renderer)
    s_frame.line_renderer(g_ppu, line);
  else if (g_ppu)
    ppu_runLine(g_ppu, line);
}

uint16_t nmi_vector() { return g_cpu.e ? 0xFFFA : 0xFFEA; }
uint16_t irq_vector() { return g_cpu.e ? 0xFFFE : 0xFFEE; }

// Where a WAI's wait ends for an interrupt signalled at console clock
// `signal`, the WAI having ended at `end`: the processor looks at the
// signal at the start of each of its internal cycles, 6 clocks apart from
// the end of the WAI's opcode fetch on (two cycles before `end`), the DRAM
// refresh moving them on by its 40 clocks; the cycle after the one that
// sees it, and one more, take it out of the wait.
uint64_t wai_wake_clock(uint64_t end, uint64_t signal) {
  auto round_up = [](uint64_t from, uint64_t to) {
    return to <= from ? from : from + (to - from + kInternalCycle - 1) / kInternalCycle * kInternalCycle;
  };
  uint64_t look = end - 2 * kInternalCycle, point = snes_refresh_point_from(end);
  if (point <= signal) {
    // Every refresh point up to the signal comes before the cycle that
    // sees it: the cycles move on by 40 clocks at each, at the first of
    // them at or after the point.
    const uint64_t n = (signal - point) / kLineClocks + 1, last = point + (n - 1) * kLineClocks;
    look = round_up(look + (n - 1) * kRefreshClocks, last) + kRefreshClocks;
    point = last + kLineClocks;
  }
  uint64_t seen = round_up(look, signal);
  // (A refresh at the cycle that would see the signal comes first.)
  for (; round_up(look, point) <= seen; point += kLineClocks) {
    look = round_up(look, point) + kRefreshClocks;
    seen = round_up(look, signal);
  }
  return seen + kWaiWakeClocks;
}

// A main line parked in WAI sleeps until the interrupt's signal at console
// clock `signal`: the time up to its wake-up is skipped (and not charged
// refresh), and the console reaches it there, so that a flag rising on
// the way is up. A main line parked in an idle loop takes the signal at
// once.
void wake_parked(Snes *snes, uint64_t signal) {
  if (!parked) return;
  const uint64_t wake = s_frame.parked_in_wai ? wai_wake_clock(s_frame.wai_end, signal) : signal + kWaiWakeClocks;
  if (g_cpu.master < wake) {
    g_cpu.master = wake;
    snes_refresh_exempt();
  }
  g_cpu.master_at_block = g_cpu.master;
  snes_sync_master_clock(snes, g_cpu.master);
}

// The H/V interrupt, at the CPU's clock or, for a parked main line, at its
// point.
void deliver_irq(Snes *snes) {
  bwk_irq_count++;
  wake_parked(snes, snes_irq_signal(snes));
  interrupt_at(irq_vector());
}

// An IRQ taken again and again, its flag never cleared, keeps the line from
// ending: the program cannot go on, and says why.
[[noreturn]] void die_unacknowledged_irq(int line, uint32_t times) {
  char text[192];
  snprintf(text, sizeof text,
           "IRQ never acknowledged: taken through vector $%04X %u times in line %d with its flag still up "
           "(TIMEUP $4211 never read)",
           irq_vector(), times, line);
  Die(text);
}

// A main line parked in WAI with interrupts masked: the raised IRQ line
// ends the wait all the same, without the handler; the main line goes on
// after the WAI (the flag stays up for TIMEUP to read).
void resume_parked(Snes *snes) {
  wake_parked(snes, snes_irq_signal(snes));
  parked = false;
}

// The NMI signalled at nmi_signal_clock (vertical blank's start, or
// enabling it in vertical blank).
void deliver_pending_nmi(Snes *snes) {
  snes->nmi_pending = 0;
  bwk_nmi_count++;
  wake_parked(snes, snes->nmi_signal_clock);
  interrupt_at(nmi_vector());
}

// Whether the main line takes the NMI or the IRQ signalled now: a parked
// one wakes for it, a running one takes it at the instruction boundary
// where the processor's poll has seen it.
bool nmi_due(Snes *snes) {
  return snes->nmi_pending && (parked || interp_bridge_interrupt_polled(&g_cpu, snes->nmi_signal_clock, false));
}
bool irq_due(Snes *snes) {
  if (parked) return !g_cpu.i && (snes->irq_flag || snes->irq_deferred);
  return snes->irq_flag && interp_bridge_interrupt_polled(&g_cpu, snes_irq_signal(snes), true);
}

bool in_dsp_wait(uint32_t pc) { return pc >= 0x01F900 && pc <= 0x01FA7F; }
bool in_decompressor(uint32_t pc) { return pc >= 0x84DF00 && pc <= 0x84E1FF; }

// Clears both bits of each opposing pair that is fully pressed.
uint32_t clear_opposing(uint32_t w, int first_bit) {
  for (int pair : {first_bit, first_bit + 2}) {
    const uint32_t both = 3u << pair;
    if ((w & both) == both) w &= ~both;
  }
  return w;
}

// A push of the interrupt frame, wrapping within page $01 in emulation mode
// as the interpreter's pulls do.
void push_byte(uint8_t v) {
  cpu_write8(&g_cpu, 0, g_cpu.s, v);
  g_cpu.s = g_cpu.e ? (uint16_t)(0x0100 | ((g_cpu.s - 1) & 0xFF)) : (uint16_t)(g_cpu.s - 1);
}

// ---- Traces ----

bool trace_open(MemoryTrace &t) {
  if (t.state < 0) {
    const char *path = getenv(t.env);
    t.state = 0;
    if (path && *path) {
      t.f = plat_fopen(path, "a");
      t.state = t.f ? 1 : 0;
    }
  }
  return t.state == 1;
}

void trace_memory(MemoryTrace &t, const uint8_t *data, size_t size) {
  if (!data || !trace_open(t)) return;
  t.counter++;
  if (!t.prev) {
    t.prev = static_cast<uint8_t *>(malloc(size));
    if (!t.prev) return;
    for (size_t i = 0; i < size; i++)
      fprintf(t.f, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x00\",\"val\":\"0x%02x\"}\n", t.counter, (unsigned)i,
              data[i]);
    memcpy(t.prev, data, size);
  } else {
    for (size_t i = 0; i < size; i++) {
      if (t.prev[i] == data[i]) continue;
      fprintf(t.f, "{\"f\":%u,\"adr\":\"0x%05x\",\"old\":\"0x%02x\",\"val\":\"0x%02x\"}\n", t.counter, (unsigned)i,
              t.prev[i], data[i]);
      t.prev[i] = data[i];
    }
  }
  if (t.counter % 30 == 0) fflush(t.f);
}

void trace_dsp_output(const Dsp *dsp) {
  if (s_frame.dspout.state < 0) {
    const char *path = getenv("QUELLFORGE_DSPOUT");
    s_frame.dspout.state = 0;
    if (path && *path) {
      s_frame.dspout.f = plat_fopen(path, "wb");
      s_frame.dspout.state = s_frame.dspout.f ? 1 : 0;
    }
  }
  if (s_frame.dspout.state != 1 || !dsp) return;
  const uint32_t write = dsp->ring.write;
  if (!s_frame.dspout.have_pos) {
    s_frame.dspout.have_pos = true;
    s_frame.dspout.pos = write;
    return;
  }
  // Never more than one ring's worth: older frames are gone.
  if (write - s_frame.dspout.pos > kDspRingFrames) s_frame.dspout.pos = write - kDspRingFrames;
  for (uint32_t p = s_frame.dspout.pos; p != write; p++) {
    const int16_t *fr = dsp->ring.frames[p % kDspRingFrames];
    const uint8_t bytes[4] = {(uint8_t)fr[0], (uint8_t)((uint16_t)fr[0] >> 8), (uint8_t)fr[1],
                              (uint8_t)((uint16_t)fr[1] >> 8)};
    fwrite(bytes, 1, sizeof bytes, s_frame.dspout.f);
  }
  s_frame.dspout.pos = write;
}

void write_traces() {
  trace_memory(s_frame.wram_trace, g_ram, 0x2000);
  Apu *apu = g_snes ? g_snes->apu : nullptr;
  if (apu) trace_memory(s_frame.apuram_trace, apu->ram, sizeof apu->ram);
  if (apu && apu->dsp) trace_memory(s_frame.dspreg_trace, apu->dsp->regs, sizeof apu->dsp->regs);
  trace_dsp_output(apu ? apu->dsp : nullptr);
}

// ---- Frames per second ----
void count_fps() {
  if (s_frame.fps < 0) s_frame.fps = getenv("QUELLFORGE_FPS") ? 1 : 0;
  if (!s_frame.fps) return;
  s_frame.fps_frames++;
  const long long now = (long long)time(nullptr);
  if (s_frame.fps_seen && now != s_frame.fps_second) {
    fprintf(stderr, "[fps] %d fps (frame=%d)\n", s_frame.fps_frames, snes_frame_counter);
    s_frame.fps_frames = 0;
  }
  s_frame.fps_seen = true;
  s_frame.fps_second = now;
}

// ---- Frame-end audio advance ----

void advance_audio_to_frame_end() {
  const bool timed = getenv("QUELLFORGE_PHASE_MS") != nullptr;
  const uint64_t t0 = timed ? quellforge_host_now_ns() : 0;
  RtlApuLock();
  audio_trace_set_producer(1);
  Apu *apu = g_snes ? g_snes->apu : nullptr;
  if (apu) {
    apu_settle(apu);
    const uint64_t before = apu->total_cycles;
    uint64_t target;
    if (g_extended_frame_timing) {
      const uint64_t base = g_apu_frame_clock[1];
      const uint64_t start = g_apu_frame_clock[0];
      const uint64_t d = g_cpu.master > start ? (g_cpu.master - start) * kApuCyclesPerFrame / kMasterClocksPerFrame : 0;
      target = base + (d > kApuCyclesPerFrame ? d : kApuCyclesPerFrame);
      g_apu_frame_clock[2] = target;
      g_apu_frame_clock[3] = target - base;
    } else {
      // In 64 bits: a 32-bit product would overflow after 125,672 frames.
      target = (uint64_t)(uint32_t)snes_frame_counter * kApuCyclesPerFrame;
    }
    const bool ok = apu_runToGuestCycle(apu, target, kApuSyncBudget);
    audio_trace_on_guest_sync(1, apu->total_cycles - before);
    audio_trace_set_producer(0);
    if (!ok) fprintf(stderr, "[apu] frame-boundary guest-clock sync timed out\n");
  } else {
    audio_trace_set_producer(0);
  }
  RtlApuUnlock();
  if (timed) {
    s_apu_boundary_calls++;
    s_apu_boundary_ns += quellforge_host_now_ns() - t0;
  }
}

}  // namespace

uint8_t g_rtl_speculative_frame;

// ---- The frame function ----

void interrupt_at(uint16_t vector) {
  Dma *dma = g_snes ? g_snes->dma : nullptr;
  DmaChannel saved{};
  if (dma) saved = dma->channel[0];

  cpu_mirrors_to_p(&g_cpu);
  // The interpreter's RTI pulls the program bank in both modes, so the
  // frame always holds four bytes. The time is the processor's interrupt
  // sequence: two internal cycles, its pushes (the program bank in native
  // mode only: 8 cycles there, 7 in emulation mode) and the vector's two
  // bytes, each access at its region's speed.
  const bool native = !g_cpu.e;
  const uint8_t frame[4] = {(uint8_t)(resume_pc >> 16), (uint8_t)(resume_pc >> 8), (uint8_t)resume_pc, g_cpu.p};
  uint64_t clocks = 2 * kInternalCycle + cpu_region_speed(vector) + cpu_region_speed((uint16_t)(vector + 1));
  for (int i = 0; i < 4; i++) {
    if (native || i > 0) clocks += cpu_region_speed(g_cpu.s);
    push_byte(frame[i]);
  }
  g_cpu.cycles += native ? 8 : 7;
  g_cpu.master += clocks;
  g_cpu.master_at_block = g_cpu.master;

  interp_bridge_set_master_deadline(0);
  const uint16_t handler = (uint16_t)(snes_read(g_snes, vector) | snes_read(g_snes, (uint16_t)(vector + 1)) << 8);
  if (!interp_bridge_run_interrupt(&g_cpu, handler)) Die("interrupt did not reach RTI");

  if (dma) {
    DmaChannel &ch = dma->channel[0];
    ch.b_adr = saved.b_adr;
    ch.a_adr = saved.a_adr;
    ch.a_bank = saved.a_bank;
    ch.size = saved.size;
    ch.mode = saved.mode;
  }
  parked = false;
}

void GameRunOneFrame() {
  Snes *snes = g_snes;
  if (!snes) return;
  if (resume_pc == 0) {
    s_decomp_slice_step = interp_bridge_scheduler_aot_enabled() ? 32 : 8;
    resume_pc = (uint32_t)(snes_read(snes, 0xFFFC) | snes_read(snes, 0xFFFD) << 8);
    // The reset routine runs natively when it is translated for the widths
    // the processor has after reset.
    interp_bridge_enter_start_natively();
    s_frame_base_clock = 0;
    // The reset takes its time before the first instruction.
    g_cpu.master = kResetClocks;
    g_cpu.master_at_block = kResetClocks;
    snes->master_clock = 0;
    snes->h_pos = 0;
    snes->v_pos = 0;
    snes->in_vblank = 0;
    render_line(0);
  }
  snes->nmi_flag = 0;
  snes->nmi_raised = 0;
  // A WAI carried over from the last frame wakes as an idle loop does: a
  // snapshot or a rollback keeps no more of it than that it is parked.
  s_frame.parked_in_wai = false;

  for (int line = 0; line < kFrameLines; line++) {
    const uint64_t deadline = s_frame_base_clock + (uint64_t)(line + 1) * kLineClocks;

    if (line == kLastVisibleLine + 1) {
      if (g_ppu) {
        ppu_checkOverscan(g_ppu);
        ppu_handleVblank(g_ppu);
      }
      // (Unless a read has seen it rise already.)
      if (!snes->nmi_raised) snes->nmi_flag = snes->nmi_raised = 1;
      if (snes->nmi_enabled) {
        // Signalled a little into the line vertical blank begins with.
        snes->nmi_pending = 1;
        snes->nmi_signal_clock = deadline - kLineClocks + kNmiSignalDelay;
      }
    }

    // The console first, with the interrupts it raises on the way. One
    // whose point the running CPU has not reached yet rises when it gets
    // there (its slices then stop for it); a parked CPU is woken at it.
    if (nmi_due(snes)) deliver_pending_nmi(snes);
    snes_sync_master_clock(snes, deadline);
    for (uint32_t deliveries = 0; snes->irq_flag;) {
      if (!parked && g_cpu.master < snes->irq_fire_clock) {
        snes_defer_irq(snes, g_cpu.master);
      } else if (irq_due(snes)) {
        // An interrupt that is never acknowledged must not hang the frame.
        if (++deliveries > kSliceLimit) die_unacknowledged_irq(line, deliveries);
        deliver_irq(snes);
      } else if (parked) {
        resume_parked(snes);  // masked, it still ends a WAI
      } else {
        break;  // masked, or not polled yet: it stays pending
      }
      snes_sync_master_clock(snes, deadline);
    }

    // The CPU's slices.
    for (uint32_t slice = 0, irqs = 0; g_cpu.master < deadline;) {
      if (stop_due()) {
        // The program is ending: the rest of the frame is not run.
        GameFrameAbandoned();
        return;
      }
      bwk_total_slices++;
      if (nmi_due(snes)) {
        deliver_pending_nmi(snes);
      } else if (irq_due(snes)) {
        deliver_irq(snes);
        irqs++;
      } else if (parked && (snes->irq_flag || snes->irq_deferred)) {
        resume_parked(snes);
      } else if (parked) {
        // Asleep until the next interrupt, masked or not (an NMI comes at
        // a line's start).
        const uint32_t n = snes_master_clocks_until_irq(snes);
        if (n != 0)
          g_cpu.master = g_cpu.master + n < deadline ? g_cpu.master + n : deadline;
        else
          g_cpu.master = deadline;
        g_cpu.master_at_block = g_cpu.master;
        snes_refresh_exempt();
        // The console reaches the skipped-to time, so the interrupt it
        // waited for is raised before the next slice.
        snes_sync_master_clock(snes, g_cpu.master);
      } else {
        uint64_t slice_deadline = deadline;
        if (in_dsp_wait(resume_pc)) {
          if (g_cpu.master + 2 < slice_deadline) slice_deadline = g_cpu.master + 2;
          bwk_dsp_slices++;
        } else if (in_decompressor(resume_pc)) {
          if (g_cpu.master + s_decomp_slice_step < slice_deadline) slice_deadline = g_cpu.master + s_decomp_slice_step;
          bwk_decomp_slices++;
        }
        interp_bridge_set_master_deadline(slice_deadline);
        if (!interp_bridge_run_until_quiescent(&g_cpu, resume_pc)) Die("mainline bridge bailed");
        interp_bridge_set_master_deadline(0);
        resume_pc = interp_bridge_lle_resume_pc();
        const int wai = interp_bridge_lle_took_wai();
        const int quiescent = interp_bridge_lle_took_quiescent();
        parked = wai || quiescent;
        s_frame.parked_in_wai = wai;
        s_frame.wai_end = g_cpu.master;
      }
      if (g_cpu.master >= deadline) break;
      if (++slice > kSliceLimit) {
        if (snes->irq_flag && irqs > kSliceLimit / 2) die_unacknowledged_irq(line, irqs);
        Die("frame slice limit");
      }
    }

    if (g_cpu.master > deadline && g_cpu.master - deadline > bwk_max_late) bwk_max_late = g_cpu.master - deadline;
    if (line <= kLastVisibleLine) render_line(line);
  }
  s_frame_base_clock += kMasterClocksPerFrame;
}

void GameSessionReset() {
  resume_pc = 0;
  s_frame_base_clock = 0;
  parked = false;
  s_frame.parked_in_wai = false;
  s_frame.wai_end = 0;
  s_decomp_slice_step = 8;
  g_rtl_speculative_frame = 0;
  bwk_total_slices = bwk_irq_count = bwk_nmi_count = bwk_dsp_slices = bwk_decomp_slices = bwk_max_late = 0;
  if (g_snes) {
    g_snes->master_clock = 0;
    g_snes->h_pos = 0;
    g_snes->v_pos = 0;
  }
}

void GameFrameAbandoned() {
  interp_bridge_reset_between_frames();
  KorvexStackReset();
  g_tailcall_context_valid = 0;
  g_interrupt_context_depth = 0;
  parked = false;
  if (resume_pc == 0) return;
  uint64_t next = s_frame_base_clock + kMasterClocksPerFrame;
  if (g_cpu.master > next) next += (g_cpu.master - next + kMasterClocksPerFrame - 1) / kMasterClocksPerFrame *
                                   kMasterClocksPerFrame;
  s_frame_base_clock = next;
  if (g_cpu.master < next) {
    g_cpu.master = next;
    g_cpu.master_at_block = next;
    snes_refresh_exempt();
  }
}

void RtlRequestStop() { s_frame.stop_requested.store(true, std::memory_order_relaxed); }
bool RtlStopRequested() { return s_frame.stop_requested.load(std::memory_order_relaxed); }
void RtlClearStopRequest() { s_frame.stop_requested.store(false, std::memory_order_relaxed); }
void RtlSetStopPoll(void (*poll)()) { s_frame.stop_poll = poll; }

uint32_t frame_driver_resume_pc() { return resume_pc; }
uint64_t frame_driver_base_clock() { return s_frame_base_clock; }
bool frame_driver_parked() { return parked; }
FrameDriverPlace frame_driver_place() { return {resume_pc, parked, s_frame_base_clock}; }
void frame_driver_set_place(const FrameDriverPlace &place) {
  resume_pc = place.resume_pc;
  parked = place.parked;
  s_frame_base_clock = place.base_clock;
  // The decompressor's slice length follows from the bounce policy, as the
  // first frame chose it.
  if (resume_pc != 0) s_decomp_slice_step = interp_bridge_scheduler_aot_enabled() ? 32 : 8;
}
void frame_driver_set_line_renderer(FrameLineRenderer fn) { s_frame.line_renderer = fn; }

void frame_driver_reset_traces() {
  for (MemoryTrace *t : {&s_frame.wram_trace, &s_frame.apuram_trace, &s_frame.dspreg_trace}) {
    if (t->f) fclose(t->f);
    free(t->prev);
    t->state = -1;
    t->f = nullptr;
    t->counter = 0;
    t->prev = nullptr;
  }
  if (s_frame.dspout.f) fclose(s_frame.dspout.f);
  s_frame.dspout = DspOutTrace{-1, nullptr, false, 0};
  s_frame.fps = -1;
  s_frame.fps_frames = 0;
  s_frame.fps_seen = false;
}

// ---- RtlRunFrame ----

int RtlRunFrame(uint32_t input) {
  input = clear_opposing(input, 4);
  input = clear_opposing(input, 16);
  joypad_configure_multitap_from_env();
  const uint16_t p1 = (uint16_t)(input & 0xFFF), p2 = (uint16_t)(input >> 12 & 0xFFF);
  if (g_snes) {
    g_snes->input_pad[0] = p1;
    g_snes->input_pad[1] = p2;
  }
  joypad_set_pad(0, p1);
  joypad_set_pad(1, p2);

  g_apu_frame_time_valid = true;
  g_apu_frame_start_master = g_cpu.master;
  g_apu_frame_clock[0] = g_cpu.master;
  g_apu_frame_clock[1] = g_apu_frame_clock[2];

  WatchdogFrameStart();
  if (setjmp(g_watchdog_jmp) == 0) {
    if (g_rtl_game_info && g_rtl_game_info->run_frame) g_rtl_game_info->run_frame();
  } else {
    GameFrameAbandoned();
  }
  WatchdogFrameEnd();

  if (g_framedump_callback) g_framedump_callback((uint32_t)snes_frame_counter, g_ram);
  ppudma_frame_snapshot(snes_frame_counter);
  write_traces();
  snes_frame_counter++;
  if (!g_rtl_speculative_frame) {
    advance_audio_to_frame_end();
    // Between frames: the battery RAM goes to its file when it changed.
    RtlSramKeeperFrame();
  }
  count_fps();
  return 0;
}

void GameDrawPpuFrame() {}

// ---- Pads, speculative and extended frames ----

void RtlSetPadState(int index, uint16_t word) {
  word = (uint16_t)(clear_opposing(word, 4) & 0xFFF);
  joypad_set_pad(index, word);
  if (g_snes && (index == 0 || index == 1)) g_snes->input_pad[index] = word;
}
uint16_t RtlGetPadState(int index) { return joypad_get_pad(index); }
void RtlSetPadConnected(int index, bool connected) { joypad_set_connected(index, connected); }
bool RtlGetPadConnected(int index) { return joypad_get_connected(index); }
void RtlSetMultitap(int port, bool on) { joypad_set_multitap(port, on); }
bool RtlGetMultitap(int port) { return joypad_get_multitap(port); }
int RtlPlayerCount() { return joypad_player_count(); }

void RtlSetSpeculativeFrame(bool on) { g_rtl_speculative_frame = on ? 1 : 0; }
bool RtlSpeculativeFrame() { return g_rtl_speculative_frame != 0; }
void RtlEnableExtendedFrameTiming() { g_extended_frame_timing = 1; }

double RtlLastFramePeriods() {
  if (g_extended_frame_timing && g_apu_frame_clock[3] != 0) return (double)g_apu_frame_clock[3] / 17088.0;
  return 1.0;
}

int Unreachable() {
  printf("Unreachable!\n");
  g_ram[0x1FFFF] = 1;
  return 0;
}
