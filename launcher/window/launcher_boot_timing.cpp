#include "launcher/window/launcher_boot_timing.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

enum class Timing { kUnknown, kOff, kOn };

Timing s_state = Timing::kUnknown;
int64_t s_freq = 0;
int64_t s_start = 0;
int64_t s_prev = 0;

void decide() {
  const char *v = getenv("PSX_LAUNCHER_BOOT_TIMING");
  if (!v || !*v) v = getenv("LNG_BOOT_TIMING");
  s_state = Timing::kOff;
  if (!v || !*v || v[0] == '0') return;
  if (!plat_perf_frequency(&s_freq) || s_freq <= 0) return;
  if (!plat_perf_counter(&s_start)) return;
  s_prev = s_start;
  s_state = Timing::kOn;
}

}  // namespace

void launcher_boot_timing_mark(const char *label) {
  if (s_state == Timing::kUnknown) decide();
  if (s_state != Timing::kOn) return;
  int64_t now = s_prev;
  plat_perf_counter(&now);
  const double step = (double)(now - s_prev) * 1000.0 / (double)s_freq;
  const double total = (double)(now - s_start) * 1000.0 / (double)s_freq;
  fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", step, total, (label && *label) ? label : "?");
  fflush(stderr);
  s_prev = now;
}
