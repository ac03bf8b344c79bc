// Keeps the audio unit consistent with the game CPU. With the frame
// timeline active, each port write is stamped with the guest audio cycle of
// the CPU's master clock and queued, and a port read first runs the unit up
// to the CPU's present. Before the first frame an estimate-based catch-up
// feeds the console's audio accumulator instead.
#include "console/audio/apu_sync.h"

#include <cstdio>
#include <cstdlib>

#include "console/audio/apu.h"
#include "console/audio/audio_trace.h"
#include "console/audio/dsp.h"
#include "console/audio/mod_audio.h"
#include "console/audio_lock.h"
#include "console/snes/snes.h"
#include "platform/platform.h"

// The catch-up's timing by the names the design gives it. A snapshot's
// residue holds the frame timeline, the frame counter, the estimates, the
// last sync and the interpreter driving the unit; the boundary counters are
// statistics. rtl_apu_session_reset (with rtl_reset_host_pacing) puts them
// all back but the extended timing switch, which the game's registration
// turns on.
bool g_apu_frame_time_valid;
uint64_t g_apu_frame_start_master;
int32_t snes_frame_counter;
uint8_t g_extended_frame_timing;
uint64_t g_apu_frame_clock[4];
uint64_t g_apu_pace_cycles_estimate;
uint64_t g_main_cpu_cycles_estimate;
uint64_t g_apu_last_sync_cycles;
uint64_t g_apu_last_sync_master;
uint64_t s_apu_boundary_calls;
uint64_t s_apu_boundary_ns;
uint8_t g_interp_apu_driving;

namespace {

constexpr int kMaxObservers = 8;

// The host's side of the pacing, named by the design: none of it is in a
// snapshot. The touch scale is the QUELLFORGE_APU_TOUCH_CYCLES switch read
// once; the pacing memory follows the host's consumption and wall clock
// and rtl_apu_session_reset forgets it; the observers are the game
// modules', each removing its own.
double s_touch_scale = -1.0;
uint32_t last_sample_read;
uint64_t consume_seen_ms;
uint64_t wall_last_ms;

RtlApuPortObserver s_apu_port_observers[kMaxObservers];
int32_t s_apu_port_observer_count;
RtlApuPortReadObserver s_apu_read_observers[kMaxObservers];
int32_t s_apu_read_observer_count;

uint64_t host_tick_ms() { return plat_tick_ms(); }

// The catch-up's own state, all of it host-side (no part of a snapshot).
// consume_seen goes with the pacing memory above and rtl_apu_session_reset
// clears it; the clock and the replay query are hooks a host installs,
// which the session reset keeps (rtl_apu_set_pacing_clock(nullptr) and
// rtl_apu_set_replay_query(nullptr) put them back).
struct ApuSyncState {
  bool consume_seen;     // consume_seen_ms holds a real time
  uint64_t (*now_ms)();  // the pacing clock
  int (*replaying)();    // answers non-zero while run-ahead frames replay
};
ApuSyncState s_apu_sync = {false, host_tick_ms, nullptr};

Apu *console_apu() { return g_snes ? g_snes->apu : nullptr; }

double touch_scale() {
  if (s_touch_scale < 0) {
    s_touch_scale = 1.0;
    const char *v = getenv("QUELLFORGE_APU_TOUCH_CYCLES");
    if (v && *v) {
      double d = atof(v) / 256.0;
      if (d > 0) s_touch_scale = d;
    }
  }
  return s_touch_scale;
}

// The catch-up accounting proper (callers decide about g_interp_apu_driving).
void accumulate_catchup() {
  uint64_t delta = g_apu_pace_cycles_estimate - g_apu_last_sync_cycles;
  g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
  uint64_t cpu = (uint64_t)((double)delta * touch_scale());
  if (g_snes) g_snes->apu_catchup += 2.0 * (double)cpu / 7.0;
  g_apu_last_sync_master = *g_snes_cpu_link.master;

  uint64_t now = s_apu_sync.now_ms();
  if (s_apu_sync.replaying && s_apu_sync.replaying()) {
    wall_last_ms = now;
    audio_trace_on_pace(1, 0);
    return;
  }
  int throttled = 1;
  uint64_t added = 0;
  Apu *apu = console_apu();
  uint32_t read = apu && apu->dsp ? apu->dsp->ring.read : 0;
  if (read != last_sample_read) {
    last_sample_read = read;
    consume_seen_ms = now;
    s_apu_sync.consume_seen = true;
  } else if (s_apu_sync.consume_seen && now - consume_seen_ms <= 249) {
    // The host consumed audio recently: it sets the pace.
  } else {
    if (wall_last_ms != 0) {
      uint64_t ms = now - wall_last_ms;
      if (ms > 32) ms = 32;
      added = ms * 1024;
      if (g_snes) g_snes->apu_catchup += (double)added;
    }
    throttled = 0;
  }
  wall_last_ms = now;
  audio_trace_on_pace(throttled, added);
}

// Guest audio cycle of the CPU's present master clock on the frame timeline.
uint64_t guest_cycle_now() { return rtl_apu_guest_cycle_at(*g_snes_cpu_link.master); }

}  // namespace

void rtl_apu_set_pacing_clock(uint64_t (*now_ms)()) { s_apu_sync.now_ms = now_ms ? now_ms : host_tick_ms; }

void RtlApuWrite(uint16_t adr, uint8_t val) {
  if (s_apu_port_observer_count > 0 && rtl_apu_port_observers_filter(adr, val)) return;
  RtlApuLock();
  Apu *apu = console_apu();
  if (apu) {
    if (!g_apu_frame_time_valid) {
      if (!g_interp_apu_driving) accumulate_catchup();
      snes_catchupApu(g_snes);
    }
    uint8_t port = adr & 3;
    audio_trace_on_cpu_port_write(port, val);
    if (g_apu_frame_time_valid) {
      uint64_t stamp = guest_cycle_now();
      // A full queue never drops a write: run the unit until one applies.
      while (!apu_schedulePortWrite(apu, port, val, stamp)) apu_cycle(apu);
    } else {
      apu_writePortNow(apu, port, val);
    }
  }
  RtlApuUnlock();
}

void rtl_sync_apu_to_cpu_locked() {
  Apu *apu = console_apu();
  if (!apu) return;
  apu_settle(apu);
  if (!g_apu_frame_time_valid) {
    if (!g_interp_apu_driving) accumulate_catchup();
    snes_catchupApu(g_snes);
    return;
  }
  // Until a port write anchors it on the timeline the unit follows the
  // catch-up alone, and the sync has nothing to run.
  if (!apu->anchor_valid) return;
  audio_trace_set_producer(1);
  uint64_t before = apu->total_cycles;
  bool ok = apu_runToGuestCycle(apu, guest_cycle_now(), kApuSyncBudget);
  audio_trace_on_guest_sync(0, apu->total_cycles - before);
  audio_trace_set_producer(0);
  if (!ok) fprintf(stderr, "[apu] CPU-port guest-clock sync timed out\n");
}

void rtl_apu_defer_sync(uint32_t batch) {
  Apu *apu = console_apu();
  if (!apu) return;
  if (!g_apu_frame_time_valid) {
    RtlApuLock();
    rtl_sync_apu_to_cpu_locked();
    RtlApuUnlock();
    return;
  }
  // Unanchored, the sync would find nothing to run (and the unit is
  // anchored only by a port write, which settles first).
  if (apu->anchor_valid) apu_deferSync(apu, guest_cycle_now(), batch);
}

void rtl_accumulate_apu_catchup() {
  if (g_interp_apu_driving) return;
  accumulate_catchup();
}

void rtl_apu_pace_check() {
  if (snes_frame_counter == 0) return;
  if (*g_snes_cpu_link.master <= g_apu_last_sync_master || *g_snes_cpu_link.master - g_apu_last_sync_master <= 1023) return;
  RtlApuLock();
  g_apu_last_sync_master = *g_snes_cpu_link.master;
  rtl_sync_apu_to_cpu_locked();
  RtlApuUnlock();
}

bool rtl_apu_frame_timeline_active() { return g_apu_frame_time_valid; }

bool rtl_apu_extended_frame_timing() { return g_extended_frame_timing != 0; }

void rtl_apu_snapshot_pacing(uint64_t *master, int *valid) {
  if (master) *master = g_apu_frame_start_master;
  if (valid) *valid = g_apu_frame_time_valid ? 1 : 0;
}

void rtl_apu_restore_pacing(uint64_t master, int valid) {
  g_apu_frame_start_master = master;
  g_apu_frame_time_valid = valid != 0;
}

void rtl_apu_perf_snapshot(uint64_t *ns, uint64_t *calls) {
  if (ns) *ns = s_apu_boundary_ns;
  if (calls) *calls = s_apu_boundary_calls;
}

void rtl_apu_set_replay_query(int (*replaying)()) { s_apu_sync.replaying = replaying; }

void rtl_reset_host_pacing() {
  g_apu_frame_time_valid = false;
  for (uint64_t &c : g_apu_frame_clock) c = 0;
  snes_frame_counter = 0;
  g_apu_pace_cycles_estimate = 0;
  g_main_cpu_cycles_estimate = 0;
  g_apu_last_sync_cycles = 0;
  g_apu_frame_start_master = *g_snes_cpu_link.master;
  g_apu_last_sync_master = *g_snes_cpu_link.master;
  snes_mod_audio_stop_all();
  snes_refresh_state_set(0, *g_snes_cpu_link.master);
}

void rtl_apu_session_reset() {
  rtl_reset_host_pacing();
  g_interp_apu_driving = 0;
  last_sample_read = 0;
  consume_seen_ms = 0;
  wall_last_ms = 0;
  s_apu_sync.consume_seen = false;
  s_apu_boundary_calls = s_apu_boundary_ns = 0;
}

int RtlAddApuPortObserver(RtlApuPortObserver fn) {
  if (!fn) return 0;
  for (int k = 0; k < s_apu_port_observer_count; k++)
    if (s_apu_port_observers[k] == fn) return 1;
  if (s_apu_port_observer_count >= kMaxObservers) return 0;
  s_apu_port_observers[s_apu_port_observer_count++] = fn;
  return 1;
}

int RtlAddApuPortReadObserver(RtlApuPortReadObserver fn) {
  if (!fn) return 0;
  for (int k = 0; k < s_apu_read_observer_count; k++)
    if (s_apu_read_observers[k] == fn) return 1;
  if (s_apu_read_observer_count >= kMaxObservers) return 0;
  s_apu_read_observers[s_apu_read_observer_count++] = fn;
  return 1;
}

template <class Fn>
static void remove_observer(Fn *slots, int32_t *count, Fn fn) {
  for (int k = 0; k < *count; k++) {
    if (slots[k] != fn) continue;
    for (int j = k; j + 1 < *count; j++) slots[j] = slots[j + 1];
    slots[*count - 1] = nullptr;
    (*count)--;
    return;
  }
}

void RtlRemoveApuPortObserver(RtlApuPortObserver fn) {
  remove_observer(s_apu_port_observers, &s_apu_port_observer_count, fn);
}

void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver fn) {
  remove_observer(s_apu_read_observers, &s_apu_read_observer_count, fn);
}

int rtl_apu_port_observers_filter(uint16_t adr, uint8_t value) {
  int swallowed = 0;
  // The count is read again after every call: an observer may remove itself.
  for (int k = 0; k < s_apu_port_observer_count; k++) {
    RtlApuPortObserver fn = s_apu_port_observers[k];
    if (fn && fn(adr, value)) swallowed = 1;
  }
  return swallowed;
}

uint8_t rtl_apu_port_observers_read(uint16_t adr, uint8_t value) {
  uint8_t v = value;
  for (int k = 0; k < s_apu_read_observer_count; k++) {
    RtlApuPortReadObserver fn = s_apu_read_observers[k];
    if (fn && fn(adr, &v)) break;
  }
  return v;
}
