// The model's background jobs and BIOS choice with stub host callbacks:
// starters, the per-frame poll, outcomes, the toolchain step and its pin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_bios_regen.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_prep_runner.h"
#include "launcher/model/launcher_prep_runner_internal.h"
#include "platform/sha256.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Holds a worker thread at a known point while the test looks at the model. The worker calls wait,
// the test calls wait_reached and later release. Both flags only ever go from false to true, so
// the calls may come in either order and no wake-up is lost; a gate serves once.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false, reached = false;
  void wait() {
    std::unique_lock<std::mutex> lock(mu);
    reached = true;
    cv.notify_all();
    // Waiting gives up the mutex, which lets release take it; the predicate guards against
    // spurious wake-ups.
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

// These globals steer the stubs, which are plain functions without state of their own. A test sets
// them before it starts a job, because the worker reads them; the counter is atomic since the
// worker raises it.
Gate *g_gate = nullptr;
std::string g_out = "out.bin";
int g_result = 1;
std::atomic<int> g_calls{0};

// Serves as both the disc preparation and the rebuild callback. It fills in the output path
// whatever result it returns, so a test can combine success with an empty path.
int stub_generate(const char *, char out[512], char error[256], LauncherPrepProgressFn progress, void *job) {
  g_calls++;
  progress(job, 0.5f, "half");
  // Progress is reported before the gate, so once wait_reached returns, the 0.5 is there for the
  // next poll.
  if (g_gate) g_gate->wait();
  snprintf(out, 512, "%s", g_out.c_str());
  // An empty error text makes the model fall back on its own message, such as "Disc prepare
  // failed."
  error[0] = 0;
  return g_result;
}

// Succeeds whenever it is called, so a refusal seen in a test comes from the model, and the call
// count shows whether the host was reached at all.
int stub_toolchain(int, const char *, char error[256], LauncherPrepProgressFn, void *) {
  g_calls++;
  error[0] = 0;
  return 1;
}

// Gives each test separate folders for the executable and the working directory, a game file, a
// prepared output file with different contents, and stubs set to succeed. dir_ is declared first,
// so it is destroyed last, after the guards that point into it.
class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_dir_ = dir_.file("bin");
    ASSERT_EQ(mkdir(exe_dir_.c_str(), 0755), 0);
    work_ = dir_.file("work");
    ASSERT_EQ(mkdir(work_.c_str(), 0755), 0);
    exe_ = std::make_unique<ScopedExe>(exe_dir_ + "/brindlewick");
    cwd_ = std::make_unique<testkit::ScopedCwd>(work_);
    rom_ = dir_.file("game.sfc");
    ASSERT_TRUE(testkit::write_file(rom_, pattern_bytes(4096, 5)));
    // The globals outlive a test, and the gate pointer refers to a local of the test that set it,
    // so it must be cleared before another job runs.
    g_gate = nullptr;
    g_out = dir_.file("prepared.sfc");
    ASSERT_TRUE(testkit::write_file(g_out, pattern_bytes(2048, 6)));
    g_result = 1;
    g_calls = 0;
    d_ = snes_descriptor();
    d_.build_tooling = 1;
  }
  void TearDown() override {
    // The pin is process-wide too; left set, it would carry over into the next test.
    launcher_set_toolchain_pin(nullptr);
    // The guards go in the reverse order of SetUp, while the temporary folder still exists.
    cwd_.reset();
    exe_.reset();
  }
  // Stands in for the launcher's frame loop: polling brings the job's outcome into the model and
  // ends its running state. There is no time limit, so a test that uses a gate must release it
  // first or this loops forever.
  void finish(LauncherModel *m) {
    while (m->setup_job_running) {
      launcher_model_poll_prepare_disc(m);
      std::this_thread::yield();
    }
  }
  testkit::TempDir dir_;
  std::string exe_dir_, work_, rom_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::unique_ptr<ScopedExe> exe_;
  LauncherHostDescriptor d_;
};

TEST_F(JobsTest, WithoutHostCallbacksNothingStarts) {
  auto m = init_model(nullptr, &d_, rom_.c_str());
  ASSERT_TRUE(m->media_selected);
  // None of these calls has a callback to run, and each must return quietly, without a job, a
  // dialog or an error text.
  launcher_model_start_rebuild(m.get());
  launcher_model_start_prepare_disc(m.get(), rom_.c_str());
  launcher_model_pgo_confirm_accept(m.get());
  launcher_model_request_pgo_optimize(m.get());
  EXPECT_FALSE(m->setup_job_running);
  EXPECT_FALSE(m->pgo_confirm_open);
  EXPECT_STREQ(m->setup_error, "");
  // Toolchain management is off in this descriptor, so that step holds nobody up; a null model
  // gets the same answer.
  EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 1);
  EXPECT_EQ(launcher_model_can_advance_toolchain(nullptr), 1);
}

TEST_F(JobsTest, DiscPreparationReportsProgressThenSelectsItsOutput) {
  Gate gate;
  // The gate is a local, so the job has to end before this test returns; finish below sees to
  // that.
  g_gate = &gate;
  d_.prepare_disc_progress = stub_generate;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  launcher_model_start_prepare_disc(m.get(), rom_.c_str());
  ASSERT_TRUE(m->setup_job_running);
  EXPECT_STREQ(m->setup_status, "Preparing disc image…");
  // -1 stands until a poll brings in a report. The worker may already have reported 0.5 by now,
  // but the model does not show it yet.
  EXPECT_FLOAT_EQ(m->setup_job_progress, -1.0f);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0) << "no play while a job runs";

  // A second start, of any kind, while it runs changes nothing.
  launcher_model_start_prepare_disc(m.get(), g_out.c_str());
  launcher_model_start_rebuild(m.get());
  EXPECT_STREQ(m->setup_status, "Preparing disc image…");
  EXPECT_STREQ(m->setup_error, "");
  EXPECT_STREQ(m->rom_path, rom_.c_str());

  gate.wait_reached();
  launcher_model_poll_prepare_disc(m.get());
  EXPECT_FLOAT_EQ(m->setup_job_progress, 0.5f);
  EXPECT_STREQ(m->setup_status, "half");
  // The spinner moves by 0.02 a poll, so this also shows that the starters did not poll by
  // themselves.
  EXPECT_FLOAT_EQ(m->setup_job_spin, 0.02f) << "one poll";
  gate.release();
  finish(m.get());
  EXPECT_STREQ(m->setup_status, "Disc ready.");
  EXPECT_STREQ(m->rom_path, g_out.c_str());
  EXPECT_TRUE(m->media_prepared);
  EXPECT_FLOAT_EQ(m->setup_job_progress, -1.0f);
  // The second start was turned away before it reached the callback.
  EXPECT_EQ(g_calls, 1);
}

TEST_F(JobsTest, FailedPreparationKeepsTheMediaAndReopensTheWizardWhenAsked) {
  d_.prepare_disc_progress = stub_generate;
  d_.setup_needs_prepared_media = 1;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  // Closed by hand, so that finding it open after the failure means the model opened it again.
  m->setup_open = false;
  // A zero return, and a success without an output path, both fail.
  for (int run = 0; run < 2; run++) {
    // The first run returns 0 with no path, the second returns 1 with no path. Both must end in
    // the same error, with the original media still selected.
    g_result = run == 0 ? 0 : 1;
    g_out = "";
    launcher_model_start_prepare_disc(m.get(), rom_.c_str());
    finish(m.get());
    EXPECT_STREQ(m->setup_error, "Disc prepare failed.");
    EXPECT_STREQ(m->setup_status, "");
    EXPECT_STREQ(m->rom_path, rom_.c_str());
    EXPECT_TRUE(m->setup_open);
    EXPECT_FALSE(m->media_prepared);
  }
}

TEST_F(JobsTest, RebuildSuccessAsksForARelaunch) {
  d_.rebuild = stub_generate;
  d_.restart_after_build = 1;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  // No file is created at this path; the model passes on what the callback reported as the program
  // to relaunch.
  g_out = exe_dir_ + "/brindlewick-new";
  launcher_model_start_rebuild(m.get());
  EXPECT_STREQ(m->setup_status, "Building game…");
  finish(m.get());
  EXPECT_STREQ(m->relaunch_exe, g_out.c_str());
  EXPECT_STREQ(m->setup_status, "Build complete — restarting…");
  EXPECT_EQ(m->action, kActionRelaunch);
}

TEST_F(JobsTest, AThreadThatCannotStartLeavesTheModelIdle) {
  d_.prepare_disc_progress = stub_generate;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  // The replacement hook reports that no thread was created, so the starter has to take back its
  // running state and status text. The hook is global and is restored straight after the call.
  prep_job_set_spawn_for_tests([](PrepJob *) { return false; });
  launcher_model_start_prepare_disc(m.get(), rom_.c_str());
  prep_job_set_spawn_for_tests(nullptr);
  EXPECT_FALSE(m->setup_job_running);
  EXPECT_STREQ(m->setup_error, "Failed to start prepare thread.");
  EXPECT_STREQ(m->setup_status, "");
}

// The toolchain step installs nothing unless the host pins a version and
// the archive's SHA-256.
TEST_F(JobsTest, ToolchainNeedsTheHostsPin) {
  d_.toolchain_management = 1;
  d_.toolchain_ensure = stub_toolchain;
  const std::string zip = dir_.file("cmake-clang-v1.zip");
  ASSERT_TRUE(testkit::write_text(zip, "zip bytes"));
  auto m = init_model(nullptr, &d_, rom_.c_str());
  // With management on, the step stays closed until an archive is chosen. Choosing one opens it
  // even without a pin, but the install itself is still refused.
  EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 0);
  lm_copy_text(m->toolchain_zip_path, sizeof(m->toolchain_zip_path), zip.c_str());
  EXPECT_EQ(launcher_model_can_advance_toolchain(m.get()), 1);
  launcher_model_start_ensure_toolchain(m.get());
  EXPECT_FALSE(m->setup_job_running);
  EXPECT_STREQ(m->setup_error, kToolchainNoPinText);
  EXPECT_EQ(g_calls, 0);

  uint8_t digest[32];
  // Nine bytes, without the terminating zero, exactly as they stand in the archive file.
  sha256_compute("zip bytes", 9, digest);
  char hex[65];
  // Each byte takes two digits plus a zero that the next byte overwrites. The last starts at 62
  // and its zero lands at 64, the end of the 65-byte buffer.
  for (int i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  // A digest that is not valid hex counts as no pin at all and gives the same refusal.
  const LauncherToolchainPin bad_pin = {"v1", "not-hex", nullptr};
  launcher_set_toolchain_pin(&bad_pin);
  m = init_model(nullptr, &d_, rom_.c_str());
  lm_copy_text(m->toolchain_zip_path, sizeof(m->toolchain_zip_path), zip.c_str());
  launcher_model_start_ensure_toolchain(m.get());
  EXPECT_STREQ(m->setup_error, kToolchainNoPinText);
  EXPECT_FALSE(m->toolchain_auto_download) << "no fetch, no automatic download";

  const LauncherToolchainPin pin = {"v1", hex, nullptr};
  launcher_set_toolchain_pin(&pin);
  // A new model is made after the pin changes; it shows the pinned version from the start.
  m = init_model(nullptr, &d_, rom_.c_str());
  EXPECT_STREQ(m->toolchain_latest_version, "v1");
  lm_copy_text(m->toolchain_zip_path, sizeof(m->toolchain_zip_path), zip.c_str());
  launcher_model_start_ensure_toolchain(m.get());
  ASSERT_TRUE(m->setup_job_running);
  EXPECT_STREQ(m->setup_job_title, "Installing build tools…");
  EXPECT_STREQ(m->setup_status, "Installing toolchain from zip…");
  finish(m.get());
  EXPECT_EQ(g_calls, 1);
  EXPECT_STREQ(m->setup_status, "Build tools ready — continue with BIOS and disc.");
  EXPECT_TRUE(m->toolchain_installed);
  EXPECT_EQ(m->toolchain_step_done, 1);
  EXPECT_STREQ(m->setup_job_title, "");

  // A zip that is not the pinned one is refused before the host sees it.
  ASSERT_TRUE(testkit::write_text(zip, "other bytes"));
  m = init_model(nullptr, &d_, rom_.c_str());
  lm_copy_text(m->toolchain_zip_path, sizeof(m->toolchain_zip_path), zip.c_str());
  launcher_model_start_ensure_toolchain(m.get());
  finish(m.get());
  // Still the one call from the install above: the digest check failed before the callback's turn.
  EXPECT_EQ(g_calls, 1);
  EXPECT_STREQ(m->setup_error, "The toolchain archive does not match the pinned SHA-256; nothing was installed.");
  EXPECT_FALSE(m->toolchain_installed);
}

// Judges a BIOS by its path alone, so the tests need no BIOS files. Returning 0 means the check
// itself failed; returning 1 means the answer is in the struct, either usable or in need of
// regeneration. The empty path is usable and carries no message.
int bios_inspect(const char *path, BiosInspection *out) {
  if (!*path) {
    out->usable = 1;
    return 1;
  }
  if (strstr(path, "retail")) {
    out->needs_regeneration = 1;
    return 1;
  }
  if (strstr(path, "broken")) return 0;
  out->usable = 1;
  snprintf(out->message, sizeof(out->message), "BIOS OK");
  return 1;
}

TEST_F(JobsTest, BiosChoiceAndTheRetailConfirmation) {
  // Without the capability the BIOS is always accepted and never blocks.
  auto plain = init_model(nullptr, &d_, rom_.c_str());
  EXPECT_TRUE(plain->bios_accepted);
  EXPECT_STREQ(plain->bios_status, "");
  EXPECT_FALSE(launcher_model_bios_blocks_play(plain.get()));

  d_.bios_required = 1;
  d_.inspect_bios = bios_inspect;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  // Closed here so that the wizard opening further down is the model's doing.
  m->setup_open = false;
  const std::string good = dir_.file("scph.bin");
  launcher_model_request_bios_path(m.get(), good.c_str());
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  EXPECT_STREQ(m->bios_status, "BIOS OK");
  std::string upper = good;
  // The cast matters because toupper is undefined for negative values, which a plain char may
  // hold.
  for (char &c : upper) c = (char)toupper((unsigned char)c);
  launcher_model_request_bios_path(m.get(), upper.c_str());
  EXPECT_STREQ(m->settings.bios_path, good.c_str()) << "the same path in other case does nothing";

  const std::string retail = dir_.file("retail.bin");
  launcher_model_request_bios_path(m.get(), retail.c_str());
  EXPECT_TRUE(m->bios_confirm_open);
  EXPECT_STREQ(m->bios_status, kRetailBiosText);
  // Until the user confirms, the retail path is only pending and the settings keep the old BIOS.
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  // With nothing to regenerate from, the previous BIOS comes back and the
  // setup wizard opens at its BIOS and media step.
  launcher_model_bios_confirm_accept(m.get());
  EXPECT_FALSE(m->bios_confirm_open);
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  EXPECT_FALSE(m->bios_replace_pending);
  EXPECT_TRUE(m->setup_open);
  EXPECT_EQ(m->toolchain_step_done, 1);
  m->setup_open = false;

  const std::string broken = dir_.file("broken.bin");
  launcher_model_request_bios_path(m.get(), broken.c_str());
  EXPECT_TRUE(m->bios_confirm_open) << "a failed check is treated as needing regeneration";
  EXPECT_STREQ(m->bios_status, "BIOS verification failed.");
  launcher_model_bios_confirm_cancel(m.get());
  EXPECT_STREQ(m->bios_pending_path, "");
  launcher_model_request_bios_path(m.get(), "");
  EXPECT_STREQ(m->settings.bios_path, "") << "OpenBIOS, called usable by the host";
}

TEST_F(JobsTest, AFailedRegenerationPutsThePreviousBiosBack) {
  d_.bios_required = 1;
  d_.inspect_bios = bios_inspect;
  d_.prepare_disc_progress = stub_generate;
  auto m = init_model(nullptr, &d_, rom_.c_str());
  m->setup_open = false;
  const std::string good = dir_.file("scph.bin"), retail = dir_.file("retail.bin");
  launcher_model_set_bios_path(m.get(), good.c_str());
  launcher_model_request_bios_path(m.get(), retail.c_str());
  // Set before the confirmation, since accepting it starts the worker that reads this value.
  g_result = 0;
  launcher_model_bios_confirm_accept(m.get());
  // No gate is needed: even if the worker has already finished, the model counts as running until
  // finish polls it, so the checks up to there see a stable state.
  ASSERT_TRUE(m->setup_job_running);
  EXPECT_STREQ(m->settings.bios_path, retail.c_str()) << "provisional while the job runs";
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m.get()), "Wait for the current job to finish");
  finish(m.get());
  // The poll that takes in the failure also swaps the provisional retail path back for the earlier
  // one and drops the pending replacement.
  EXPECT_STREQ(m->settings.bios_path, good.c_str());
  EXPECT_FALSE(m->bios_replace_pending);
  EXPECT_STREQ(m->setup_error, "Disc prepare failed.");
}

}  // namespace
