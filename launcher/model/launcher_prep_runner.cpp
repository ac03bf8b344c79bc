/*
 * Runs one host callback at a time on a detached thread and hands its result to whoever started
 * it. prep_job_start fills the single global record under the lock and then starts the thread;
 * prep_thread_main picks the callback by job kind, and prep_progress_cb records progress while it
 * runs. The owner calls prep_job_poll repeatedly until it reports finished, which also releases
 * the record. Three fields carry the state: started refuses a second job, done publishes the
 * result, and owner decides who may take it.
 */
#include "launcher/model/launcher_prep_runner.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "launcher/model/launcher_prep_runner_internal.h"
#include "platform/platform.h"
#include "platform/sha256.h"

// Static storage starts zeroed, so the first state is idle: no owner, started 0. It also outlives
// any starter, which the detached worker relies on.
PrepJob g_prep_job;

namespace {

// Constant-initialised: ready before main, before any worker.
std::mutex g_prep_lock;

// The runner's own state beside the job record and its lock (which the
// design names), put back by prep_job_state_reset. A snapshot holds none of
// it: host-side.
struct PrepRunnerState {
  PrepSpawnFn spawn_override;  // a test's stand-in for the thread start; null: a thread
};
PrepRunnerState s_prep;

// Copies at most size - 1 characters and always terminates when size is not 0: a 600-character
// path in a 512-byte field keeps 511. A null source gives an empty string. The buffers must not
// overlap, because memcpy does the copy.
void copy_cut(char *dst, size_t size, const char *src) {
  if (!size) return;
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) memcpy(dst, src, n);
  dst[n] = 0;
}

// Gathers the whole file in memory, since the hash function takes one buffer. A 20000-byte file
// arrives as chunks of 8192, 8192 and 3616 bytes.
bool file_sha256(const char *path, uint8_t out[32]) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t chunk[8192];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) data.insert(data.end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error; without this check a half-read
  // file would be hashed as if complete.
  const bool ok = !ferror(f);
  fclose(f);
  if (!ok) return false;
  sha256_compute(data.data(), data.size(), out);
  return true;
}

// The toolchain job: fetch the pinned archive when asked, check it, and
// only then let the host install it.
int run_toolchain(PrepJob *job) {
  // A fetched archive replaces any path the starter supplied, so the check below is made on the
  // file that was downloaded.
  if (job->fetch_cb) {
    char archive[512] = {0};
    if (!job->fetch_cb(job->toolchain_version, archive, job->error, prep_progress_cb, job)) return 0;
    copy_cut(job->toolchain_archive, sizeof(job->toolchain_archive), archive);
  }
  // Reached with no path given, or after a fetch that reported success without naming a file.
  if (!job->toolchain_archive[0]) {
    copy_cut(job->error, sizeof(job->error), "No toolchain archive to install.");
    return 0;
  }
  uint8_t digest[32];
  if (!file_sha256(job->toolchain_archive, digest)) {
    copy_cut(job->error, sizeof(job->error), "Could not read the toolchain archive.");
    return 0;
  }
  // The pin is 32 raw bytes, not hex text. Returning here keeps toolchain_cb from seeing a file
  // with another digest.
  if (memcmp(digest, job->toolchain_sha256, 32) != 0) {
    copy_cut(job->error, sizeof(job->error),
             "The toolchain archive does not match the pinned SHA-256; nothing was installed.");
    return 0;
  }
  return job->toolchain_cb(0, job->toolchain_archive, job->error, prep_progress_cb, job);
}

bool spawn_thread(PrepJob *job) {
  try {
    // Detached because nobody joins the worker; its end is seen through done and started instead.
    // The constructor throws when the system cannot create a thread.
    std::thread(prep_thread_main, job).detach();
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}

}  // namespace

void prep_progress_cb(void *job_ptr, float progress, const char *status) {
  if (!job_ptr) return;
  PrepJob *job = static_cast<PrepJob *>(job_ptr);
  std::lock_guard<std::mutex> lock(g_prep_lock);
  job->progress = progress;
  // A null or empty status leaves the previous text standing, so a callback can report a figure
  // alone.
  if (status && *status) copy_cut(job->status, sizeof(job->status), status);
  job->dirty = 1;
}

int prep_thread_main(PrepJob *job) {
  // Only this thread writes these until done is published.
  job->output_path[0] = 0;
  job->error[0] = 0;
  job->ok = 0;
  int ok = 0;
  switch (job->kind) {
    // An install has no output file, so success puts the fixed text "ok" in output_path.
    case PREP_JOB_TOOLCHAIN:
      if (!job->toolchain_cb)
        copy_cut(job->error, sizeof(job->error), "No toolchain ensure callback.");
      else if ((ok = run_toolchain(job) != 0))
        copy_cut(job->output_path, sizeof(job->output_path), "ok");
      break;
    case PREP_JOB_REBUILD:
    case PREP_JOB_PGO:
    case PREP_JOB_FMV_TIMING:
      if (!job->media_cb)
        copy_cut(job->error, sizeof(job->error),
                 job->kind == PREP_JOB_REBUILD ? "No rebuild callback."
                 : job->kind == PREP_JOB_PGO   ? "No PGO optimize callback."
                                               : "No FMV timing optimize callback.");
      else
        ok = job->media_cb(job->input_path, job->output_path, job->error, prep_progress_cb, job) != 0;
      break;
    // Disc preparation lands here, as does any unknown kind. The callback with progress is
    // preferred when both are set.
    default:
      if (job->media_cb)
        ok = job->media_cb(job->input_path, job->output_path, job->error, prep_progress_cb, job) != 0;
      else if (job->plain_cb)
        ok = job->plain_cb(job->input_path, job->output_path, job->error) != 0;
      else
        copy_cut(job->error, sizeof(job->error), "No prepare callback.");
      break;
  }
  // Callbacks write straight into these arrays, so the last byte is forced to zero before anyone
  // reads them as strings.
  job->output_path[sizeof(job->output_path) - 1] = 0;
  job->error[sizeof(job->error) - 1] = 0;
  job->ok = ok;
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    // Both change under one lock, so a poll or a start sees the job either running or finished,
    // not something between.
    job->started = 0;
    job->done.store(1, std::memory_order_release);
  }
  return 0;
}

PrepStartResult prep_job_start(const PrepJobSpec &spec, const void *owner) {
  PrepJob *job = &g_prep_job;
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    // started alone decides this, whoever the owner is. It is set to 1 before the lock is
    // released, so a second starter is refused even before the thread exists.
    if (job->started) return kPrepBusy;
    job->owner = owner;
    copy_cut(job->input_path, sizeof(job->input_path), spec.input_path);
    job->output_path[0] = 0;
    job->error[0] = 0;
    job->status[0] = 0;
    copy_cut(job->toolchain_archive, sizeof(job->toolchain_archive), spec.toolchain_archive);
    job->progress = -1.0f;
    job->kind = spec.kind;
    job->mode = 0;
    job->ok = 0;
    job->done.store(0, std::memory_order_relaxed);
    job->dirty = 0;
    job->media_cb = spec.media_cb;
    job->plain_cb = spec.plain_cb;
    job->toolchain_cb = spec.toolchain_cb;
    job->fetch_cb = spec.fetch_cb;
    copy_cut(job->toolchain_version, sizeof(job->toolchain_version), spec.toolchain_version);
    memcpy(job->toolchain_sha256, spec.toolchain_sha256, 32);
    job->started = 1;
  }
  // Called with the lock released: a replacement may run prep_thread_main directly on this thread,
  // and that takes the same non-recursive mutex.
  const bool spawned = s_prep.spawn_override ? s_prep.spawn_override(job) : spawn_thread(job);
  if (spawned) return kPrepStarted;
  std::lock_guard<std::mutex> lock(g_prep_lock);
  // No worker will clear started after a failed start, so it is undone here; otherwise each later
  // start would be refused as busy.
  job->started = 0;
  job->owner = nullptr;
  return kPrepThreadFailed;
}

bool prep_job_busy() {
  std::lock_guard<std::mutex> lock(g_prep_lock);
  return g_prep_job.started != 0;
}

bool prep_job_poll(const void *owner, PrepPoll *out) {
  // Filled before the ownership test, so a caller that gets false still holds an empty result with
  // progress -1.
  memset(out, 0, sizeof(*out));
  out->progress = -1.0f;
  PrepJob *job = &g_prep_job;
  std::lock_guard<std::mutex> lock(g_prep_lock);
  // A released record has a null owner, so a null caller is turned away first; otherwise it would
  // match.
  if (!owner || job->owner != owner) return false;
  if (job->dirty) {
    out->changed = true;
    out->progress = job->progress;
    copy_cut(out->status, sizeof(out->status), job->status);
    job->dirty = 0;
  }
  if (!job->done.load(std::memory_order_acquire)) return true;
  out->finished = true;
  out->kind = job->kind;
  out->ok = job->ok;
  copy_cut(out->output_path, sizeof(out->output_path), job->output_path);
  copy_cut(out->error, sizeof(out->error), job->error);
  // The result is delivered once: the next poll by the same owner returns false.
  job->owner = nullptr;
  return true;
}

void prep_job_set_spawn_for_tests(PrepSpawnFn fn) { s_prep.spawn_override = fn; }

void prep_job_state_reset() {
  std::lock_guard<std::mutex> lock(g_prep_lock);
  s_prep.spawn_override = nullptr;
  // A worker that still runs keeps the record until it ends; its texts and
  // callbacks are written again by the next start.
  if (!g_prep_job.started) g_prep_job.owner = nullptr;
}
