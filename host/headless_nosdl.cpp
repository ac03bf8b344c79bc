// Built only where there is no SDL2 (a Windows build given none): the few
// host services the console and the runtime call, without a window or an
// audio thread. No audio thread means the audio lock has nothing to guard,
// a fatal error has no message box to show, and no crash report collects
// breadcrumbs.
#include <cstdio>
#include <cstdlib>

#include "host/audio_lock.h"
#include "host/util.h"
#include "tools/host_report.h"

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

void host_report_breadcrumb(const char *, ...) {}
