// Background jobs of the launcher model: the starters of disc preparation,
// rebuild, the two optimisation passes and the toolchain install, the
// per-frame poll that turns a finished job into titles, messages and media
// choices, and the toolchain step of the setup wizard. The worker and its
// lock are launcher_prep_runner's. A host without the callbacks (this
// edition) never gets a job: every starter refuses.
//
// Texts: the job's status line is setup_status, its error or hint
// setup_error, its heading setup_job_title.
#pragma once
#include "launcher/model/launcher_model_state.h"

void launcher_model_start_prepare_disc(LauncherModel *m, const char *path);
void launcher_model_start_rebuild(LauncherModel *m);
void launcher_model_request_pgo_optimize(LauncherModel *m);
void launcher_model_pgo_confirm_accept(LauncherModel *m);
void launcher_model_pgo_confirm_cancel(LauncherModel *m);
void launcher_model_request_fmv_timing_optimize(LauncherModel *m);
void launcher_model_fmv_timing_confirm_accept(LauncherModel *m);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel *m);
void launcher_model_start_ensure_toolchain(LauncherModel *m);
void launcher_model_skip_toolchain_update(LauncherModel *m);
int launcher_model_can_advance_toolchain(const LauncherModel *m);
void launcher_model_poll_prepare_disc(LauncherModel *m);

// The host registers its pin before calling the launcher; model
// initialisation takes it. Null withdraws it: the state the process starts
// with.
void launcher_set_toolchain_pin(const LauncherToolchainPin *pin);
// The pin registered by the host (launcher_set_toolchain_pin), or null.
const LauncherToolchainPin *launcher_toolchain_pin();
// True when the pin names a version and a well-formed SHA-256; out gets
// the digest.
bool lm_toolchain_pin_valid(const LauncherToolchainPin *pin, uint8_t out[32]);
// Model initialisation: installed/update state of the toolchain step.
void lm_prepare_toolchain_step(LauncherModel *m);

inline constexpr const char *kToolchainNoPinText =
    "Toolchain install needs a pinned toolchain version and SHA-256 from the host; none is set, so nothing was "
    "installed.";
