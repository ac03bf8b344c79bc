// The re-entrant lock between the main thread and SDL's audio thread. It
// guards the audio unit, the S-DSP output ring, MSU-1 and mod-voice state,
// the audio trace state and the host audio block. Both calls do nothing
// until the lock has been created at game start.
#pragma once
#include <cstdint>

void RtlApuLock();
void RtlApuUnlock();

// Created at game start after the console is initialised, destroyed at
// shutdown after the audio device has closed. False when SDL refuses.
bool RtlApuLockCreate();
void RtlApuLockDestroy();
bool RtlApuLockExists();

// Sampled main-thread lock statistics for the performance log: while
// sampling is on, one main-thread call in 128 is timed.
void RtlApuLockSetSampling(bool on);
void RtlApuLockSetMainThread();  // the calling thread is the main thread
struct RtlApuLockStats {
  uint32_t main_lock_calls;
  double main_lock_wait_ms;
  double main_lock_max_ms;
};
RtlApuLockStats RtlApuLockTakeStats();  // returns and clears
