/*
 * Holds the game loop to a fixed frame rate. pacing_init sets the schedule, then each pacing_wait
 * moves the target one period on and waits through the clock it is given.
 */
#include "host/desktop_pacing.h"

#include <SDL.h>

#include <thread>

#include "platform/platform.h"

namespace {

int64_t system_now(void *) {
  int64_t t = 0;
  plat_perf_counter(&t);
  return t;
}

void system_sleep(void *, uint32_t ms) { SDL_Delay(ms); }

// Gives up the rest of the time slice.
void system_yield(void *) { std::this_thread::yield(); }

}  // namespace

const PacingClock *pacing_system_clock() {
  static const PacingClock s_clock = {system_now, system_sleep, system_yield, nullptr};
  return &s_clock;
}

void pacing_init(FramePacer *pacer, int64_t frequency, int64_t start) {
  pacer->frequency = frequency > 0 ? frequency : 1;
  pacer->period = (double)pacer->frequency / kFrameRateHz;
  pacer->last_target = start;
}

void pacing_wait(FramePacer *pacer, const PacingClock *clock) {
  const int64_t target = pacer->last_target + (int64_t)pacer->period;
  int64_t now = clock->now(clock->ctx);
  // Restarting from now avoids a burst of unwaited frames to catch up.
  if (target + (int64_t)(3 * pacer->period) < now) {
    pacer->last_target = now;
    return;
  }
  while (now < target) {
    int64_t remaining_ms = (target - now) * 1000 / pacer->frequency;
    if (remaining_ms > 2) {
      // Sleeping 1 ms less leaves room for a late wake-up: 16 ms remaining sleeps 15.
      clock->sleep_ms(clock->ctx, (uint32_t)(remaining_ms - 1));
      now = clock->now(clock->ctx);
    } else {
      clock->yield(clock->ctx);
      now = clock->now(clock->ctx);
      if (now >= target) break;
    }
  }
  // Storing the target, not now, keeps a late wake-up from delaying later frames.
  pacer->last_target = target;
}
