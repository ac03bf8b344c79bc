/*
 * Wraps one SDL mutex, which SDL lets its owner lock again, behind calls that do nothing while it
 * is missing. With sampling on, each thread counts its own lock calls. The main thread's timed
 * waits go into totals that RtlApuLockTakeStats hands out and clears.
 */
#include "console/audio_lock.h"

#include <SDL.h>

#include "platform/platform.h"

namespace {

SDL_mutex *s_apu_mutex = nullptr;
thread_local uint32_t s_lock_probe_tick = 0;
bool s_sampling = false;
SDL_threadID s_main_thread = 0;
uint32_t s_main_lock_calls = 0;
double s_main_lock_wait_ms = 0;
double s_main_lock_max_ms = 0;

double now_ms() {
  int64_t t = 0, freq = 0;
  plat_perf_counter(&t);
  if (!plat_perf_frequency(&freq) || freq <= 0) return 0.0;
  return (double)t * 1000.0 / (double)freq;
}

}  // namespace

void RtlApuLock() {
  if (!s_apu_mutex) return;
  if (s_sampling) {
    uint32_t before = s_lock_probe_tick++;
    // A timed wait stands for 128 calls: 0.02 ms adds 2.56 ms to the total, while the maximum
    // keeps the raw 0.02.
    if (before % 128 == 127 && SDL_ThreadID() == s_main_thread) {
      double t0 = now_ms();
      SDL_LockMutex(s_apu_mutex);
      double w = now_ms() - t0;
      s_main_lock_wait_ms += 128 * w;
      if (w > s_main_lock_max_ms) s_main_lock_max_ms = w;
      s_main_lock_calls += 128;
      return;
    }
  }
  SDL_LockMutex(s_apu_mutex);
}

void RtlApuUnlock() {
  if (s_apu_mutex) SDL_UnlockMutex(s_apu_mutex);
}

bool RtlApuLockCreate() {
  if (!s_apu_mutex) s_apu_mutex = SDL_CreateMutex();
  return s_apu_mutex != nullptr;
}

void RtlApuLockDestroy() {
  if (s_apu_mutex) SDL_DestroyMutex(s_apu_mutex);
  s_apu_mutex = nullptr;
}

bool RtlApuLockExists() { return s_apu_mutex != nullptr; }

void RtlApuLockSetSampling(bool on) { s_sampling = on; }

void RtlApuLockSetMainThread() { s_main_thread = SDL_ThreadID(); }

// Takes no lock, so call it on the main thread, which alone adds to these totals.
RtlApuLockStats RtlApuLockTakeStats() {
  RtlApuLockStats st = {s_main_lock_calls, s_main_lock_wait_ms, s_main_lock_max_ms};
  s_main_lock_calls = 0;
  s_main_lock_wait_ms = 0;
  s_main_lock_max_ms = 0;
  return st;
}
