// The launcher's background worker: hand-over of the callback and its
// arguments, progress under the lock, the result's publication, refusal of
// a second job and the toolchain's pinned digest. Also built alone as
// tests_prep_jobs, which ./test.sh runs under ThreadSanitizer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/model/launcher_prep_runner.h"
#include "launcher/model/launcher_prep_runner_internal.h"
#include "platform/sha256.h"

namespace {

// A gate the stub callbacks wait at until the test opens it.
struct Gate {
  // The mutex guards both flags. One condition variable serves two kinds of waiter, the callback
  // and the test, which is why every change notifies all of them.
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  bool reached = false;
  // Marks the callback as arrived before it blocks. The flag is tested under the lock, so a
  // release that came earlier is not lost.
  void wait() {
    std::unique_lock<std::mutex> lock(mu);
    reached = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void wait_reached() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mu);
    open = true;
    cv.notify_all();
  }
};

// Set before a job starts and read by the worker. The gate lives on a test's stack, so the job
// must have finished before that test returns.
Gate *g_gate = nullptr;
// Plain strings and ints are enough for what the stubs record: the tests read them once a poll has
// reported the job finished. The call counter alone is atomic.
std::string g_seen_input;
std::atomic<int> g_toolchain_calls{0};
int g_toolchain_mode = -1;
std::string g_toolchain_archive;
std::string g_fetched_archive;

int stub_prepare(const char *in, char out[512], char error[256], LauncherPrepProgressFn progress, void *job) {
  g_seen_input = in;
  // Reports from a thread of the callback's own as well as its caller.
  std::thread side([&] { progress(job, 0.25f, "quarter"); });
  // Joining here fixes the order of the reports, "quarter" before "half", and keeps the captured
  // arguments alive while the side thread uses them.
  side.join();
  progress(job, 0.5f, "half");
  // Waits after two reports, so a test that saw the gate reached knows that "half" is the latest.
  // The report after it has no status text and a negative progress.
  if (g_gate) g_gate->wait();
  progress(job, -1.0f, nullptr);
  snprintf(out, 512, "out.bin");
  error[0] = 0;
  return 1;
}

int stub_fail(const char *, char out[512], char error[256], LauncherPrepProgressFn, void *) {
  out[0] = 0;
  snprintf(error, 256, "disk full");
  return 0;
}

int stub_toolchain(int mode, const char *archive, char error[256], LauncherPrepProgressFn, void *) {
  g_toolchain_calls++;
  g_toolchain_mode = mode;
  g_toolchain_archive = archive ? archive : "";
  error[0] = 0;
  return 1;
}

// Accepts one version only, so a test can tell that the requested version reached the callback. On
// failure it fills in the error and leaves the output path alone.
int stub_fetch(const char *version, char out[512], char error[256], LauncherPrepProgressFn, void *) {
  if (strcmp(version, "v1.2") != 0) {
    snprintf(error, 256, "unknown version");
    return 0;
  }
  snprintf(out, 512, "%s", g_fetched_archive.c_str());
  return 1;
}

PrepJobSpec spec_for(int kind, const char *input) {
  PrepJobSpec s;
  // Zeroing leaves every callback null and the archive, version and digest empty, so a test sets
  // just what its kind of job needs.
  memset(&s, 0, sizeof(s));
  s.kind = kind;
  snprintf(s.input_path, sizeof(s.input_path), "%s", input);
  return s;
}

// Polls until the job ends. The poll that reports the end also releases the record, so the
// returned copy is the only place to read the result. There is no time limit: a callback held at a
// gate must be released first.
PrepPoll wait_finished(const void *owner) {
  PrepPoll p;
  do {
    EXPECT_TRUE(prep_job_poll(owner, &p));
    if (!p.finished) std::this_thread::yield();
  } while (!p.finished);
  return p;
}

class PrepRunner : public ::testing::Test {
 protected:
  void TearDown() override {
    // The gate pointer would otherwise dangle into the finished test's stack, and a replaced
    // thread starter would affect later tests.
    g_gate = nullptr;
    prep_job_set_spawn_for_tests(nullptr);
  }
  // Only the addresses matter: they identify who started a job and who may poll it.
  int owner_ = 0, other_ = 0;
};

TEST_F(PrepRunner, ProgressFlowsAndTheResultIsHandedBackOnce) {
  Gate gate;
  g_gate = &gate;
  PrepJobSpec spec = spec_for(PREP_JOB_PREPARE_DISC, "game.cue");
  spec.media_cb = stub_prepare;
  ASSERT_EQ(prep_job_start(spec, &owner_), kPrepStarted);
  // Without this wait the first poll could come before the reports and see neither of them.
  gate.wait_reached();
  PrepPoll p;
  ASSERT_FALSE(prep_job_poll(&other_, &p)) << "another owner's poll takes nothing";
  ASSERT_TRUE(prep_job_poll(&owner_, &p));
  // Two reports were made but one poll shows only the latest, 0.5 with "half". Reading it clears
  // the change mark, as the next poll shows.
  EXPECT_TRUE(p.changed);
  EXPECT_FLOAT_EQ(p.progress, 0.5f);
  EXPECT_STREQ(p.status, "half");
  EXPECT_FALSE(p.finished);
  ASSERT_TRUE(prep_job_poll(&owner_, &p));
  EXPECT_FALSE(p.changed) << "nothing new since the last poll";

  // A second job while the worker runs is refused and leaves the record.
  PrepJobSpec other = spec_for(PREP_JOB_REBUILD, "other.bin");
  other.media_cb = stub_fail;
  EXPECT_EQ(prep_job_start(other, &other_), kPrepBusy);
  EXPECT_TRUE(prep_job_busy());

  gate.release();
  p = wait_finished(&owner_);
  EXPECT_EQ(p.ok, 1);
  EXPECT_EQ(p.kind, PREP_JOB_PREPARE_DISC);
  EXPECT_STREQ(p.output_path, "out.bin");
  // An earlier poll in the waiting loop may already have taken the last report, so the final one
  // need not be marked as changed.
  if (p.changed) {
    EXPECT_STREQ(p.status, "half") << "an empty status keeps the last one";
  }
  EXPECT_EQ(g_seen_input, "game.cue");
  EXPECT_FALSE(prep_job_poll(&owner_, &p)) << "the record was released";
  EXPECT_FALSE(prep_job_busy());
}

// The starter's arguments live in the job: the worker reads none of the
// caller's memory, even when it is gone before the callback runs.
TEST_F(PrepRunner, TheWorkerReadsOnlyItsOwnCopy) {
  Gate gate;
  g_gate = &gate;
  {
    auto spec = std::make_unique<PrepJobSpec>(spec_for(PREP_JOB_PREPARE_DISC, "copied.cue"));
    spec->media_cb = stub_prepare;
    ASSERT_EQ(prep_job_start(*spec, &owner_), kPrepStarted);
    // Overwriting the starter's copy before it is freed makes a late read by the worker show up as
    // wrong text instead of passing by luck.
    memset(spec.get(), 0x5A, sizeof(*spec));
  }
  gate.wait_reached();
  gate.release();
  const PrepPoll p = wait_finished(&owner_);
  EXPECT_EQ(p.ok, 1);
  EXPECT_EQ(g_seen_input, "copied.cue");
}

// A missing callback does not stop the job from starting. It ends as a failed job whose error
// names the callback, so callers have one path for both kinds of failure.
TEST_F(PrepRunner, FailuresAndMissingCallbacks) {
  struct Case {
    int kind;
    bool with_cb;
    const char *error;
  } cases[] = {
      {PREP_JOB_PREPARE_DISC, true, "disk full"},
      {PREP_JOB_PREPARE_DISC, false, "No prepare callback."},
      {PREP_JOB_REBUILD, false, "No rebuild callback."},
      {PREP_JOB_PGO, false, "No PGO optimize callback."},
      {PREP_JOB_FMV_TIMING, false, "No FMV timing optimize callback."},
      {PREP_JOB_TOOLCHAIN, false, "No toolchain ensure callback."},
  };
  for (const Case &c : cases) {
    PrepJobSpec spec = spec_for(c.kind, "x");
    if (c.with_cb) spec.media_cb = stub_fail;
    ASSERT_EQ(prep_job_start(spec, &owner_), kPrepStarted);
    const PrepPoll p = wait_finished(&owner_);
    EXPECT_EQ(p.ok, 0) << c.error;
    EXPECT_STREQ(p.error, c.error);
  }
}

TEST_F(PrepRunner, AThreadThatCannotStartLeavesTheRunnerFree) {
  // Stands in for a thread that could not be created. The start must then undo its claim on the
  // runner, or it would stay busy with no worker to finish the job.
  prep_job_set_spawn_for_tests([](PrepJob *) { return false; });
  PrepJobSpec spec = spec_for(PREP_JOB_PREPARE_DISC, "x");
  spec.media_cb = stub_fail;
  EXPECT_EQ(prep_job_start(spec, &owner_), kPrepThreadFailed);
  EXPECT_FALSE(prep_job_busy());
  PrepPoll p;
  EXPECT_FALSE(prep_job_poll(&owner_, &p));
}

class ToolchainJob : public PrepRunner {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char tmpl[] = "/tmp/bwk_prep_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    archive_ = dir_ + "/cmake-clang-v1.zip";
    FILE *f = fopen(archive_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("PK toolchain bytes", f);
    fclose(f);
    // Computed over the same bytes the file holds. Neither fputs nor strlen includes the
    // terminating zero, so the two agree.
    sha256_compute("PK toolchain bytes", strlen("PK toolchain bytes"), digest_);
    // The counters are globals and keep their values from earlier tests.
    g_toolchain_calls = 0;
    g_toolchain_mode = -1;
  }
  void TearDown() override {
    // The file goes first because rmdir removes only an empty directory.
    remove(archive_.c_str());
    rmdir(dir_.c_str());
    PrepRunner::TearDown();
  }
  PrepPoll run(const PrepJobSpec &spec) {
    EXPECT_EQ(prep_job_start(spec, &owner_), kPrepStarted);
    return wait_finished(&owner_);
  }
  std::string dir_, archive_;
  uint8_t digest_[32];
};

TEST_F(ToolchainJob, TheArchiveIsInstalledOnlyWhenItMatchesThePin) {
  PrepJobSpec spec = spec_for(PREP_JOB_TOOLCHAIN, "");
  spec.toolchain_cb = stub_toolchain;
  snprintf(spec.toolchain_archive, sizeof(spec.toolchain_archive), "%s", archive_.c_str());
  memcpy(spec.toolchain_sha256, digest_, 32);
  // One flipped bit in the last of the 32 bytes is enough to refuse the archive, so a comparison
  // that stopped short would be noticed.
  spec.toolchain_sha256[31] ^= 1;
  PrepPoll p = run(spec);
  EXPECT_EQ(p.ok, 0);
  EXPECT_STREQ(p.error, "The toolchain archive does not match the pinned SHA-256; nothing was installed.");
  EXPECT_EQ(g_toolchain_calls, 0) << "nothing unpacked or run";

  memcpy(spec.toolchain_sha256, digest_, 32);
  p = run(spec);
  EXPECT_EQ(p.ok, 1);
  EXPECT_STREQ(p.output_path, "ok");
  EXPECT_EQ(g_toolchain_calls, 1);
  EXPECT_EQ(g_toolchain_mode, 0);
  EXPECT_EQ(g_toolchain_archive, archive_);

  // An archive that cannot be read also ends the job before the callback, so the call count stays
  // at 1.
  snprintf(spec.toolchain_archive, sizeof(spec.toolchain_archive), "%s/missing.zip", dir_.c_str());
  p = run(spec);
  EXPECT_STREQ(p.error, "Could not read the toolchain archive.");
  EXPECT_EQ(g_toolchain_calls, 1);
}

TEST_F(ToolchainJob, ADownloadFetchesThePinnedVersionAndIsCheckedTheSameWay) {
  g_fetched_archive = archive_;
  PrepJobSpec spec = spec_for(PREP_JOB_TOOLCHAIN, "");
  spec.toolchain_cb = stub_toolchain;
  spec.fetch_cb = stub_fetch;
  // The archive path is left empty, so the worker has to get it from the fetch callback, which
  // returns the file made in SetUp().
  snprintf(spec.toolchain_version, sizeof(spec.toolchain_version), "v1.2");
  memcpy(spec.toolchain_sha256, digest_, 32);
  PrepPoll p = run(spec);
  EXPECT_EQ(p.ok, 1);
  EXPECT_EQ(g_toolchain_archive, archive_);

  // The stub refuses this version. Its own error text must come through unchanged, and the install
  // callback must not run.
  snprintf(spec.toolchain_version, sizeof(spec.toolchain_version), "v9");
  p = run(spec);
  EXPECT_EQ(p.ok, 0);
  EXPECT_STREQ(p.error, "unknown version");
  EXPECT_EQ(g_toolchain_calls, 1);

  // The version is valid again, so the fetch succeeds and it is the changed digest that stops the
  // install. The count of 1 still comes from the first run.
  snprintf(spec.toolchain_version, sizeof(spec.toolchain_version), "v1.2");
  spec.toolchain_sha256[0] ^= 0xFF;
  p = run(spec);
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(g_toolchain_calls, 1);
}

}  // namespace
