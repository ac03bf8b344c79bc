// Frame watchdog: armed at the start of every frame, checked at the entry
// of translated routines and at every block. A frame that runs longer than
// the limit (5 seconds of processor time) is reported and left through a
// long jump back into RtlRunFrame.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <ctime>

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"

// Where a trip jumps to; set by RtlRunFrame before the frame function runs.
extern jmp_buf g_watchdog_jmp;
extern bool g_watchdog_enabled;
extern bool g_watchdog_tripped;
extern clock_t g_frame_start_clock;

// Arms the watchdog for a new frame: no pending tail-call context, the
// call-name stack emptied, no interrupt context, no offer to enter a
// stopped routine again, the frame's clock started.
void WatchdogFrameStart();
constexpr uint32_t kWatchdogChecksPerMeasure = 10000;
// The checks go in batches: an armed frame (the watchdog enabled, past the
// first frame) counts its checks 10,000 at a time, and the batch's last
// check measures the frame's processor time; outside such a frame a batch
// counts nothing and only looks again when it runs out (2^31 checks).
// Arming, disarming and a trip start a batch afresh.
//
// The watchdog's own state beside the globals above (the jump target, the
// armed and tripped flags and the frame's start clock, which keep the
// names the design gives them). WatchdogFrameStart sets all of it afresh at
// every frame's start, so no snapshot holds any of it.
struct WatchdogState {
  uint32_t left;     // the checks left in the batch
  uint32_t batch;    // the running batch's size (0: a batch that counts nothing)
  uint64_t counted;  // the checks of the frame's batches that ended
  // Host: the limit the host set (WatchdogSetLimitSeconds), which the
  // session reset leaves.
  double limit_seconds;
};
extern WatchdogState g_watchdog;
// The end of a batch: counts it and measures when it was counted, then
// starts the next one.
void WatchdogBatchEnd();
// The checks the frame counted so far, for the report.
uint64_t WatchdogFrameChecks();
// Charges DRAM refresh time up to the game CPU's master clock; while armed
// (and after the first frame), every 10,000th call measures the frame's
// processor time and trips above the limit. (Inline: every block of
// translated code makes one.)
inline void WatchdogCheck() {
  snes_refresh_charge();
  if (__builtin_expect(--g_watchdog.left == 0, 0)) WatchdogBatchEnd();
}
// Disarms the watchdog: nothing may jump to g_watchdog_jmp any more.
void WatchdogFrameEnd();
// Back to the start of a session: disarmed, not tripped, nothing counted
// (the limit stays).
void watchdog_session_reset();

// The limit in seconds; a value <= 0 restores the 5-second default.
void WatchdogSetLimitSeconds(double seconds);
