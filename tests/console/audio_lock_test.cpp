/*
 * Pins down the audio lock's contract: calls are harmless while no lock exists, and once it is
 * created a second thread gets in only after the holder's last unlock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/audio_lock.h"

namespace {

TEST(AudioLock, DoesNothingBeforeItExists) {
  RtlApuLockDestroy();
  ASSERT_FALSE(RtlApuLockExists());
  RtlApuLock();  // neither blocks nor crashes
  RtlApuUnlock();
  RtlApuUnlock();
}

TEST(AudioLock, ReentrantHolderMustUnlockAsOftenAsItLocked) {
  ASSERT_TRUE(RtlApuLockCreate());
  RtlApuLockSetMainThread();
  RtlApuLockSetSampling(true);  // the sampled path takes the lock too
  // Two hundred rounds carry the main thread's count past the 128 calls expected at the end.
  for (int i = 0; i < 200; i++) {
    RtlApuLock();
    RtlApuUnlock();
  }
  RtlApuLock();
  RtlApuLock();
  std::atomic<bool> got{false};
  std::thread other([&] {
    RtlApuLock();
    got = true;
    RtlApuUnlock();
  });
  // Gives the other thread time to reach the lock and block there.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got.load());
  RtlApuUnlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got.load());  // still held once
  RtlApuUnlock();
  other.join();
  EXPECT_TRUE(got.load());
  RtlApuLockStats st = RtlApuLockTakeStats();
  EXPECT_GE(st.main_lock_calls, 128u);
  RtlApuLockSetSampling(false);
  RtlApuLockDestroy();
}

}  // namespace
