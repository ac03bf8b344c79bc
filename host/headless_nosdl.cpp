// Built only where there is no SDL2 (a Windows build given none): the few
// host services the console and the runtime call, without a window or an
// audio thread. No audio thread means the audio lock has nothing to guard,
// a fatal error has no message box to show, and no crash report collects
// breadcrumbs (they are only logged).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/audio_lock.h"
#include "platform/host_report.h"
#include "platform/platform.h"
#include "platform/util.h"

void RtlApuLock() {}
void RtlApuUnlock() {}
bool RtlApuLockCreate() { return false; }
void RtlApuLockDestroy() {}
bool RtlApuLockExists() { return false; }
void RtlApuLockSetSampling(bool) {}
void RtlApuLockSetMainThread() {}
RtlApuLockStats RtlApuLockTakeStats() { return RtlApuLockStats{}; }

[[noreturn]] void Die(const char *message) {
  fprintf(stderr, "FATAL: %s\n", message ? message : "Unknown error");
  fflush(stderr);
  exit(1);
}

// Logged to standard error as with a window, timed from the first one.
void host_report_breadcrumb(const char *format, ...) {
  char text[kHostBreadcrumbText];
  int n = -1;
  if (format) {
    va_list args;
    va_start(args, format);
    n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (n < 0) text[0] = 0;
  static int64_t base = -1;
  int64_t now = 0, freq = 0;
  uint32_t ms = 0;
  if (plat_perf_counter(&now) && plat_perf_frequency(&freq) && freq > 0) {
    if (base < 0) base = now;
    ms = (uint32_t)((now - base) / (freq / 1000 ? freq / 1000 : 1));
  }
  fprintf(stderr, "[host +%u.%03us] %s\n", ms / 1000, ms % 1000, text);
}
