// What the tests reach inside the preparation worker
// (launcher/model/launcher_prep_runner.h).
#pragma once
struct PrepJob;

// True while a worker runs.
bool prep_job_busy();

// Tests: replaces the thread start (null restores it). The starter gets the
// record and returns false to stand for a thread that cannot be created.
using PrepSpawnFn = bool (*)(PrepJob *job);
void prep_job_set_spawn_for_tests(PrepSpawnFn fn);
