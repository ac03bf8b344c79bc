#include "runtime/watchdog.h"

#include <cstdio>

#include "console/audio/apu_sync.h"
#include "console/snes.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"

jmp_buf g_watchdog_jmp;
bool g_watchdog_enabled;
bool g_watchdog_tripped;
uint32_t g_watchdog_counter;
clock_t g_frame_start_clock;
uint64_t g_watchdog_frame_checks;

namespace {

constexpr double kDefaultLimitSeconds = 5.0;

double s_limit_seconds = kDefaultLimitSeconds;

[[noreturn]] void trip(double seconds) {
  fprintf(stderr,
          "\n=== WATCHDOG: Frame %d exceeded %.1fs ===\nGame mode: %d | WatchdogCheck calls: %d\nCall stack (most "
          "recent first):\n",
          snes_frame_counter, seconds, g_ram[0x0100], (int)g_watchdog_frame_checks);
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
  longjmp(g_watchdog_jmp, 1);
}

}  // namespace

void WatchdogFrameStart() {
  g_tailcall_context_valid = 0;
  g_frame_start_clock = clock();
  g_watchdog_enabled = true;
  g_watchdog_tripped = false;
  g_watchdog_counter = 0;
  g_watchdog_frame_checks = 0;
  KorvexStackReset();
  g_interrupt_context_depth = 0;
  // A routine the last frame's final slice stopped is interpreted on: a
  // snapshot between frames holds no offer to enter it again.
  interp_bridge_drop_resume();
}

void WatchdogMeasure() {
  g_watchdog_counter = 0;
  const double seconds = (double)(clock() - g_frame_start_clock) / (double)CLOCKS_PER_SEC;
  if (seconds > s_limit_seconds) trip(seconds);
}

void WatchdogFrameEnd() { g_watchdog_enabled = false; }

void WatchdogSetLimitSeconds(double seconds) { s_limit_seconds = seconds > 0 ? seconds : kDefaultLimitSeconds; }

double WatchdogLimitSeconds() { return s_limit_seconds; }
