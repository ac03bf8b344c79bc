#include "runtime/watchdog.h"

#include <cstdio>

#include "console/audio/apu_sync.h"
#include "console/snes.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"

jmp_buf g_watchdog_jmp;
bool g_watchdog_enabled;
bool g_watchdog_tripped;
clock_t g_frame_start_clock;
uint32_t g_watchdog_left = 1;

namespace {

constexpr double kDefaultLimitSeconds = 5.0;

double s_limit_seconds = kDefaultLimitSeconds;

// The checks of the frame's batches that ended, and the running batch's
// size (0: a batch that counts nothing).
uint64_t s_counted;
uint32_t s_batch;
constexpr uint32_t kUncountedBatch = 1u << 31;

// A batch from the watchdog's state now: counted while it is armed past the
// first frame, as every check asks that. The checks the running batch made
// stay counted.
void start_batch() {
  if (s_batch) s_counted += s_batch - g_watchdog_left;
  s_batch = g_watchdog_enabled && snes_frame_counter != 0 ? kWatchdogChecksPerMeasure : 0;
  g_watchdog_left = s_batch ? s_batch : kUncountedBatch;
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
  start_batch();
  longjmp(g_watchdog_jmp, 1);
}

}  // namespace

void WatchdogFrameStart() {
  g_tailcall_context_valid = 0;
  g_frame_start_clock = clock();
  g_watchdog_enabled = true;
  g_watchdog_tripped = false;
  s_batch = 0;
  s_counted = 0;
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
  s_batch = 0;
  s_counted = 0;
  start_batch();
}

void WatchdogBatchEnd() {
  if (s_batch) {
    const double seconds = (double)(clock() - g_frame_start_clock) / (double)CLOCKS_PER_SEC;
    if (seconds > s_limit_seconds) trip(seconds);
  }
  start_batch();
}

uint64_t WatchdogFrameChecks() { return s_counted + (s_batch ? s_batch - g_watchdog_left : 0); }

void WatchdogFrameEnd() {
  g_watchdog_enabled = false;
  start_batch();
}

void WatchdogSetLimitSeconds(double seconds) { s_limit_seconds = seconds > 0 ? seconds : kDefaultLimitSeconds; }

double WatchdogLimitSeconds() { return s_limit_seconds; }
