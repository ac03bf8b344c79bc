// The launcher's one background job: a worker thread that runs one host
// callback (disc preparation, rebuild, optimisation passes, toolchain
// install) while the launcher window keeps drawing.
//
// Everything the worker needs (the callback, its input path, the toolchain
// archive and pin) is copied into the job record before the thread is
// created, so the worker never reads the starter's stack or the launcher
// model, which may be gone by the time the callback returns. The lock is a
// static mutex, ready before any thread exists. A new job is refused while
// the worker of the last one has not finished, whoever started it.
//
// This module knows nothing of the launcher model; launcher_jobs.cpp turns
// its results into titles, messages and media choices.
#pragma once
#include <atomic>
#include <cstdint>

#include "launcher/model/launcher_host_descriptor.h"

enum PrepJobKind : int32_t {
  PREP_JOB_PREPARE_DISC = 0,
  PREP_JOB_REBUILD = 1,
  PREP_JOB_TOOLCHAIN = 2,
  PREP_JOB_PGO = 3,
  PREP_JOB_FMV_TIMING = 4,
};

using PrepMediaFn = int (*)(const char *in_path, char out_path[512], char error[256], LauncherPrepProgressFn progress,
                            void *job);
using PrepPlainFn = int (*)(const char *in_path, char out_path[512], char error[256]);
using PrepToolchainFn = int (*)(int mode, const char *archive_path, char error[256], LauncherPrepProgressFn progress,
                                void *job);
// Downloads the archive of one pinned toolchain version, nothing more; the
// launcher checks its SHA-256 before anything unpacks or runs it.
using PrepToolchainFetchFn = int (*)(const char *version, char out_archive[512], char error[256],
                                     LauncherPrepProgressFn progress, void *job);

// What a starter hands over; copied whole into the job record.
struct PrepJobSpec {
  int32_t kind;
  char input_path[512];
  PrepMediaFn media_cb;     // the progress form of the kind's callback
  PrepPlainFn plain_cb;     // disc preparation without progress (used when media_cb is null)
  PrepToolchainFn toolchain_cb;
  // Toolchain job: the archive to install (the player's zip), or, with
  // fetch set, the pinned version to download first. Either way the
  // archive's SHA-256 must equal toolchain_sha256 before toolchain_cb sees it.
  char toolchain_archive[512];
  PrepToolchainFetchFn fetch_cb;
  char toolchain_version[64];
  uint8_t toolchain_sha256[32];
};

struct PrepJob {
  const void *owner;  // the model that started the job; null once its result is taken
  char input_path[512];
  char output_path[512];
  char error[256];
  char status[256];
  char toolchain_archive[512];
  float progress;  // -1: no figure reported
  int32_t kind;
  int32_t mode;  // toolchain job: 0 install from an archive
  int32_t ok;
  std::atomic<int32_t> done;  // published last by the worker (release)
  int32_t dirty;
  int32_t started;  // a worker was created and has not finished
  PrepMediaFn media_cb;
  PrepPlainFn plain_cb;
  PrepToolchainFn toolchain_cb;
  PrepToolchainFetchFn fetch_cb;
  char toolchain_version[64];
  uint8_t toolchain_sha256[32];
};

extern PrepJob g_prep_job;

// Thread-safe; ignored for a null job. Stores the progress as given and a
// non-empty status (cut to 255 characters), and marks the record dirty.
void prep_progress_cb(void *job, float progress, const char *status);

// The worker's body (also callable directly).
int prep_thread_main(PrepJob *job);

enum PrepStartResult { kPrepStarted = 1, kPrepThreadFailed = 0, kPrepBusy = -1 };
// Resets the record from spec for owner and starts the worker. kPrepBusy,
// with the record untouched, while an earlier worker still runs.
PrepStartResult prep_job_start(const PrepJobSpec &spec, const void *owner);

// What one poll takes out of the record.
struct PrepPoll {
  bool changed;  // progress or status reported since the last poll
  float progress;
  char status[256];
  bool finished;  // the result below is valid and the record is released
  int32_t kind;
  int32_t ok;
  char output_path[512];
  char error[256];
};
// False when the record belongs to another owner (nothing is taken).
bool prep_job_poll(const void *owner, PrepPoll *out);

// The record released to no owner (unless a worker still runs) and threads
// started again: the state the process starts with.
void prep_job_state_reset();
