// Clock synchronisation between the game CPU and the audio unit: port
// writes stamped with guest audio cycles, port reads that first bring the
// unit up to the CPU, the estimate-based catch-up used while no frame
// timeline exists, and observers of the port traffic.
#pragma once
#include <cstdint>

// Timing constants: 262 lines of 1364 master clocks per frame, 17088
// audio-unit cycles per frame (534 S-DSP samples of 32 cycles).
constexpr uint64_t kMasterClocksPerFrame = 357368;
constexpr uint64_t kApuCyclesPerFrame = 17088;
constexpr uint32_t kApuSyncBudget = 0x100000;

// Frame timeline. The frame driver opens each frame (valid, start master,
// g_apu_frame_clock[0] and [1]) and counts frames in snes_frame_counter.
extern bool g_apu_frame_time_valid;
extern uint64_t g_apu_frame_start_master;
extern int32_t snes_frame_counter;
extern uint8_t g_extended_frame_timing;
// Extended timing: [0] master clock at frame start, [1] guest cycle at frame
// start, [2] guest cycle at the end of the previous frame, [3] its length.
extern uint64_t g_apu_frame_clock[4];

// Estimate-based catch-up: translated code adds 256 per port access.
extern uint64_t g_apu_pace_cycles_estimate;
extern uint64_t g_main_cpu_cycles_estimate;
extern uint64_t g_apu_last_sync_cycles;
extern uint64_t g_apu_last_sync_master;

// Non-zero while the interpreter itself drives the audio unit (its audio
// flush); the console bus then leaves the catch-up to it. The interpreter
// bridge sets it.
extern uint8_t g_interp_apu_driving;

// Asked by the catch-up before it paces against the wall clock: while it
// answers non-zero (run-ahead frames are being replayed), the catch-up only
// notes the time. The run-ahead installs it; null asks nothing.
void rtl_apu_set_replay_query(int (*replaying)());

// Timed frame-boundary advances (QUELLFORGE_PHASE_MS); the frame driver adds to them.
extern uint64_t s_apu_boundary_calls;
extern uint64_t s_apu_boundary_ns;

// The guest audio cycle of the CPU's master clock `master` on the frame
// timeline: frame x 17088 + the offset into the frame (clamped to a frame
// less one clock) x 17088 / 357368, or with extended timing the same from
// g_apu_frame_clock. Inline for the interpreter's frequent deferred syncs.
inline uint64_t rtl_apu_guest_cycle_at(uint64_t master) {
  if (g_extended_frame_timing) {
    if (master < g_apu_frame_clock[0]) return g_apu_frame_clock[1];
    return g_apu_frame_clock[1] + (master - g_apu_frame_clock[0]) * kApuCyclesPerFrame / kMasterClocksPerFrame;
  }
  uint64_t off = master - g_apu_frame_start_master;  // before the frame start: clamps below
  if (off > kMasterClocksPerFrame - 1) off = kMasterClocksPerFrame - 1;
  return (uint64_t)(int64_t)snes_frame_counter * kApuCyclesPerFrame + off * kApuCyclesPerFrame / kMasterClocksPerFrame;
}

void RtlApuWrite(uint16_t adr, uint8_t val);
void rtl_sync_apu_to_cpu_locked();
// The same sync owed to the unit (apu_deferSync) instead of run, settled
// once `batch` cycles are owed or when anything looks at the unit. Before
// the frame timeline exists it syncs at once. Takes the audio lock only to
// run the unit.
void rtl_apu_defer_sync(uint32_t batch);
void rtl_accumulate_apu_catchup();
void rtl_apu_pace_check();
bool rtl_apu_frame_timeline_active();
bool rtl_apu_extended_frame_timing();
void rtl_apu_snapshot_pacing(uint64_t *master, int *valid);
void rtl_apu_restore_pacing(uint64_t master, int valid);
void rtl_apu_perf_snapshot(uint64_t *ns, uint64_t *calls);
void rtl_reset_host_pacing();
// Back to the start of a session: rtl_reset_host_pacing, the interpreter
// not driving the audio unit, and the host's consumption and wall-clock
// pace forgotten (the pacing clock and the switches stay).
void rtl_apu_session_reset();

// Millisecond tick source of the wall-clock pacing; null restores the
// host's tick count. Only differences are used.
void rtl_apu_set_pacing_clock(uint64_t (*now_ms)());

typedef int (*RtlApuPortObserver)(uint16_t adr, uint8_t value);
typedef int (*RtlApuPortReadObserver)(uint16_t adr, uint8_t *value);
int RtlAddApuPortObserver(RtlApuPortObserver fn);
int RtlAddApuPortReadObserver(RtlApuPortReadObserver fn);
void RtlRemoveApuPortObserver(RtlApuPortObserver fn);
void RtlRemoveApuPortReadObserver(RtlApuPortReadObserver fn);
int rtl_apu_port_observers_filter(uint16_t adr, uint8_t value);
uint8_t rtl_apu_port_observers_read(uint16_t adr, uint8_t value);
