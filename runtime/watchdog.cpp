/*
 * Limits the processor time of a frame by counting checks down and reading the clock only when a
 * batch of them runs out. WatchdogFrameStart arms the count; when it reaches zero,
 * WatchdogBatchEnd either starts another batch or has trip print the call stack and jump away.
 * Arming, disarming and the session reset all go through start_batch, since it picks the batch
 * size from the armed flag and frame counter of that moment. g_watchdog_jmp must hold a live
 * target while the watchdog is armed.
 */
#include "runtime/watchdog.h"

#include <cstdio>

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/watchdog_internal.h"

jmp_buf g_watchdog_jmp;
bool g_watchdog_enabled;
bool g_watchdog_tripped;
clock_t g_frame_start_clock;

namespace {
constexpr double kDefaultLimitSeconds = 5.0;
}  // namespace

// With left at 1 the very first check ends this empty batch and picks a real one; starting at 0,
// the decrement would wrap to 2^32 - 1.
WatchdogState g_watchdog = {.left = 1, .batch = 0, .counted = 0, .limit_seconds = kDefaultLimitSeconds};

namespace {

constexpr uint32_t kUncountedBatch = 1u << 31;

// A batch from the watchdog's state now: counted while it is armed past the
// first frame, as every check asks that. The checks the running batch made
// stay counted.
void start_batch() {
  if (g_watchdog.batch) g_watchdog.counted += g_watchdog.batch - g_watchdog.left;
  g_watchdog.batch = g_watchdog_enabled && snes_frame_counter != 0 ? kWatchdogChecksPerMeasure : 0;
  g_watchdog.left = g_watchdog.batch ? g_watchdog.batch : kUncountedBatch;
}

[[noreturn]] void trip(double seconds) {
  fprintf(stderr,
          "\n=== WATCHDOG: Frame %d exceeded %.1fs ===\nGame mode: %d | WatchdogCheck calls: %d\nCall stack (most "
          "recent first):\n",
          snes_frame_counter, seconds, g_ram[0x0100], (int)WatchdogFrameChecks());
  if (g_korvex_stack_top > 0) {
    for (int depth = 0; depth < g_korvex_stack_top && depth < kKorvexStackSlots; depth++) {
      const char *name = g_korvex_stack[g_korvex_stack_top - 1 - depth];
      fprintf(stderr, "  [%d] %s\n", depth, name ? name : "(null)");
    }
  } else {
    fprintf(stderr, "  (empty \xE2\x80\x94 last was %s)\n", g_last_korvex_func ? g_last_korvex_func : "(none)");
  }
  fprintf(stderr, "\n");
  KorvexStackBalDumpStderr(15);
  fflush(stderr);
  g_watchdog_tripped = true;
  g_watchdog_enabled = false;
  // The batch that tripped has left at 0, so a fresh one is needed before the next check
  // decrements it.
  start_batch();
  longjmp(g_watchdog_jmp, 1);
}

}  // namespace

void WatchdogFrameStart() {
  g_tailcall_context_valid = 0;
  g_frame_start_clock = clock();
  g_watchdog_enabled = true;
  g_watchdog_tripped = false;
  // Cleared before start_batch, which would otherwise add the previous frame's unfinished batch to
  // the new count.
  g_watchdog.batch = 0;
  g_watchdog.counted = 0;
  start_batch();
  KorvexStackReset();
  g_interrupt_context_depth = 0;
  // A routine the last frame's final slice stopped is interpreted on: a
  // snapshot between frames holds no offer to enter it again.
  interp_bridge_drop_resume();
}

void watchdog_session_reset() {
  g_watchdog_enabled = false;
  g_watchdog_tripped = false;
  g_frame_start_clock = 0;
  g_watchdog.batch = 0;
  g_watchdog.counted = 0;
  start_batch();
}

void WatchdogBatchEnd() {
  if (g_watchdog.batch) {
    const double seconds = (double)(clock() - g_frame_start_clock) / (double)CLOCKS_PER_SEC;
    if (seconds > g_watchdog.limit_seconds) trip(seconds);
  }
  start_batch();
}

uint64_t WatchdogFrameChecks() { return g_watchdog.counted + (g_watchdog.batch ? g_watchdog.batch - g_watchdog.left : 0); }

// The partial batch is kept in the count: after 23,500 checks, counted is 20,000 and left is
// 6,500, so start_batch adds 3,500.
void WatchdogFrameEnd() {
  g_watchdog_enabled = false;
  start_batch();
}

void WatchdogSetLimitSeconds(double seconds) { g_watchdog.limit_seconds = seconds > 0 ? seconds : kDefaultLimitSeconds; }

double WatchdogLimitSeconds() { return g_watchdog.limit_seconds; }
