// Frame pacing to the console's 60.09881389744051 Hz without vertical sync:
// sleep to within about 2 ms of the frame's target, then yield until it is
// reached. Targets advance by whole periods so frame times do not drift; a
// frame more than three periods late restarts the schedule from now.
#pragma once
#include <cstdint>

inline constexpr double kFrameRateHz = 60.09881389744051;

// The counter and the waits pacing uses. Tests supply a fake one.
struct PacingClock {
  int64_t (*now)(void *ctx);                // performance-counter ticks
  void (*sleep_ms)(void *ctx, uint32_t ms);  // SDL_Delay
  void (*yield)(void *ctx);                 // a zero-length sleep
  void *ctx;
};

// The performance counter, SDL_Delay and a zero-length sleep.
const PacingClock *pacing_system_clock();

struct FramePacer {
  int64_t frequency;  // counter ticks per second
  double period;      // ticks per frame
  int64_t last_target;  // target of the previous frame (W)
};

// Starts the schedule at start (the counter just before the loop).
void pacing_init(FramePacer *pacer, int64_t frequency, int64_t start);
// Waits for the end of the current frame's period.
void pacing_wait(FramePacer *pacer, const PacingClock *clock);
