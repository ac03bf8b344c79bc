// Frame watchdog: armed at the start of every frame, checked at the entry
// of translated routines and at every block. A frame that runs longer than
// the limit (5 seconds of processor time) is reported and left through a
// long jump back into RtlRunFrame.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <ctime>

// Where a trip jumps to; set by RtlRunFrame before the frame function runs.
extern jmp_buf g_watchdog_jmp;
extern bool g_watchdog_enabled;
extern bool g_watchdog_tripped;
extern uint32_t g_watchdog_counter;  // checks since the last time measurement
extern clock_t g_frame_start_clock;

// Arms the watchdog for a new frame: no pending tail-call context, the
// call-name stack emptied, no interrupt context, the frame's clock started.
void WatchdogFrameStart();
// Charges DRAM refresh time up to the game CPU's master clock; while armed
// (and after the first frame), every 10,000th call measures the frame's
// processor time and trips above the limit.
void WatchdogCheck();
// Disarms the watchdog: nothing may jump to g_watchdog_jmp any more.
void WatchdogFrameEnd();

// The limit in seconds; a value <= 0 restores the 5-second default.
void WatchdogSetLimitSeconds(double seconds);
double WatchdogLimitSeconds();
