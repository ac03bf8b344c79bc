// Frame watchdog: armed at the start of every frame, checked at the entry
// of translated routines and at every block. A frame that runs longer than
// the limit (5 seconds of processor time) is reported and left through a
// long jump back into RtlRunFrame.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <ctime>

#include "console/audio/apu_sync.h"
#include "console/snes.h"

// Where a trip jumps to; set by RtlRunFrame before the frame function runs.
extern jmp_buf g_watchdog_jmp;
extern bool g_watchdog_enabled;
extern bool g_watchdog_tripped;
extern uint32_t g_watchdog_counter;  // checks since the last time measurement
extern clock_t g_frame_start_clock;
extern uint64_t g_watchdog_frame_checks;  // every counted check of the frame, for the report

// Arms the watchdog for a new frame: no pending tail-call context, the
// call-name stack emptied, no interrupt context, no offer to enter a
// stopped routine again, the frame's clock started.
void WatchdogFrameStart();
constexpr uint32_t kWatchdogChecksPerMeasure = 10000;
// Measures the frame's processor time and trips above the limit.
void WatchdogMeasure();
// Charges DRAM refresh time up to the game CPU's master clock; while armed
// (and after the first frame), every 10,000th call measures the frame's
// processor time and trips above the limit. (Inline: every block of
// translated code makes one.)
inline void WatchdogCheck() {
  snes_refresh_charge();
  if (snes_frame_counter == 0 || !g_watchdog_enabled) return;
  g_watchdog_frame_checks++;
  if (++g_watchdog_counter < kWatchdogChecksPerMeasure) return;
  WatchdogMeasure();
}
// Disarms the watchdog: nothing may jump to g_watchdog_jmp any more.
void WatchdogFrameEnd();

// The limit in seconds; a value <= 0 restores the 5-second default.
void WatchdogSetLimitSeconds(double seconds);
double WatchdogLimitSeconds();
