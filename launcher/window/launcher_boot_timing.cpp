#include "launcher/window/launcher_boot_timing.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

enum class Timing { kUnknown, kOff, kOn };

// The marks' state, put back by launcher_boot_timing_reset. A snapshot
// holds none of it: host-side (the switch, read at the first mark, and the
// counter's readings).
struct BootTimingState {
  Timing state;
  int64_t freq;
  int64_t start;  // the first mark's counter value
  int64_t prev;   // the last mark's
};
BootTimingState s_boot;

void decide() {
  const char *v = getenv("PSX_LAUNCHER_BOOT_TIMING");
  if (!v || !*v) v = getenv("LNG_BOOT_TIMING");
  s_boot.state = Timing::kOff;
  if (!v || !*v || v[0] == '0') return;
  if (!plat_perf_frequency(&s_boot.freq) || s_boot.freq <= 0) return;
  if (!plat_perf_counter(&s_boot.start)) return;
  s_boot.prev = s_boot.start;
  s_boot.state = Timing::kOn;
}

}  // namespace

void launcher_boot_timing_mark(const char *label) {
  if (s_boot.state == Timing::kUnknown) decide();
  if (s_boot.state != Timing::kOn) return;
  int64_t now = s_boot.prev;
  plat_perf_counter(&now);
  const double step = (double)(now - s_boot.prev) * 1000.0 / (double)s_boot.freq;
  const double total = (double)(now - s_boot.start) * 1000.0 / (double)s_boot.freq;
  fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", step, total, (label && *label) ? label : "?");
  fflush(stderr);
  s_boot.prev = now;
}

void launcher_boot_timing_reset() { s_boot = BootTimingState{}; }
