/*
 * Starts the launcher's background jobs and applies their results to the model. A starter checks
 * the model, fills a PrepJobSpec and passes it to start_job, which launches the worker and raises
 * setup_job_running; while that flag is set, the other starters do nothing.
 * launcher_model_poll_prepare_disc must then be called repeatedly: it copies progress and status,
 * and when the worker has finished it lowers the flag and branches on the kind of job. A finished
 * disc preparation may start a rebuild straight from the poll.
 */
#include "launcher/model/launcher_jobs.h"

#include <cstring>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_prep_runner.h"
#include "launcher/model/launcher_sidecars.h"

namespace {

// The jobs' state, put back by launcher_set_toolchain_pin(null). A snapshot
// holds none of it: host-side.
struct LauncherJobsState {
  // The pointer is stored, not the pin's contents, so the host's object must stay alive while it
  // is registered.
  const LauncherToolchainPin *toolchain_pin;  // the host's, or null
};
LauncherJobsState s_jobs;

// An empty text counts as missing, so a host that supplies "" still gets the fallback.
const char *text_or(const char *text, const char *fallback) { return text && *text ? text : fallback; }

void set_status(LauncherModel *m, const char *text) { lm_copy_text(m->setup_status, sizeof(m->setup_status), text); }
void set_error(LauncherModel *m, const char *text) { lm_copy_text(m->setup_error, sizeof(m->setup_error), text); }

// Steps shared by every starter once its own checks passed. True when the
// worker runs.
bool start_job(LauncherModel *m, const PrepJobSpec &spec, const char *heading, const char *title) {
  const PrepStartResult r = prep_job_start(spec, m);
  // Busy returns before the job fields are touched; the model keeps its title, status and running
  // flag.
  if (r == kPrepBusy) {
    // The worker of an earlier launcher call has not returned yet.
    set_error(m, "Wait for the current job to finish");
    return false;
  }
  m->setup_job_running = true;
  m->setup_job_spin = 0.0f;
  // A negative value stands for unknown progress; the poll stores only values from 0 up.
  m->setup_job_progress = -1.0f;
  m->setup_error[0] = 0;
  // A null heading keeps the current title, which the rebuild chained after disc preparation
  // relies on; an empty one clears it.
  if (heading) lm_copy_text(m->setup_job_title, sizeof(m->setup_job_title), heading);
  set_status(m, title);
  if (r == kPrepStarted) return true;
  m->setup_job_running = false;
  set_error(m, "Failed to start prepare thread.");
  m->setup_status[0] = 0;
  return false;
}

PrepJobSpec media_spec(int kind, const char *input) {
  PrepJobSpec spec;
  // Zeroing leaves the callbacks and texts that a starter does not fill empty.
  memset(&spec, 0, sizeof(spec));
  spec.kind = kind;
  lm_copy_text(spec.input_path, sizeof(spec.input_path), input);
  return spec;
}

bool start_rebuild_job(LauncherModel *m, const char *input, const char *heading) {
  PrepJobSpec spec = media_spec(PREP_JOB_REBUILD, input);
  spec.media_cb = m->host_rebuild;
  return start_job(m, spec, heading, text_or(m->text_building, "Building game…"));
}

// A skipped update stays marked as available but no longer holds up the setup step.
bool update_pending(const LauncherModel *m) { return m->toolchain_update_available && !m->toolchain_update_skipped; }

void toolchain_done(LauncherModel *m, const char *status) {
  if (status) set_status(m, status);
  m->toolchain_installed = true;
  m->toolchain_step_done = 1;
  m->setup_error[0] = 0;
}

// Shared end of a failed media job. It reopens setup when the job came from there or prepared
// media is still needed, with the toolchain step marked done, then clears the one-time
// bios_regen_from_setup flag.
void failure_tail(LauncherModel *m) {
  if (m->bios_regen_from_setup || m->setup_needs_prepared_media) {
    m->setup_open = true;
    m->toolchain_step_done = 1;
  }
  m->bios_regen_from_setup = false;
}

// Returns -1 for a character that is not a hex digit, which the pin check uses to refuse the whole
// digest.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void launcher_set_toolchain_pin(const LauncherToolchainPin *pin) { s_jobs.toolchain_pin = pin; }
const LauncherToolchainPin *launcher_toolchain_pin() { return s_jobs.toolchain_pin; }

bool lm_toolchain_pin_valid(const LauncherToolchainPin *pin, uint8_t out[32]) {
  if (!pin || !pin->version || !*pin->version || !pin->sha256_hex) return false;
  // The length test comes before the loop, which reads 64 digits without looking for a terminator.
  if (strlen(pin->sha256_hex) != 64 || strlen(pin->version) > 63) return false;
  for (int i = 0; i < 32; i++) {
    const int hi = hex_value(pin->sha256_hex[2 * i]), lo = hex_value(pin->sha256_hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make a byte: "a7" gives 10 * 16 + 7 = 167. A bad digit further on leaves out
    // partly filled, so its contents count only when the result is true.
    out[i] = (uint8_t)(hi * 16 + lo);
  }
  return true;
}

void lm_prepare_toolchain_step(LauncherModel *m) {
  if (!m || !m->toolchain_management) return;
  m->toolchain_installed = m->toolchain_present && m->toolchain_present() != 0;
  const char *installed = m->toolchain_text ? m->toolchain_text() : nullptr;
  lm_copy_text(m->toolchain_installed_version, sizeof(m->toolchain_installed_version), installed ? installed : "");
  uint8_t digest[32];
  // Only the validity matters here; the digest is decoded again when an install starts.
  const bool pinned = lm_toolchain_pin_valid(m->toolchain_pin, digest);
  lm_copy_text(m->toolchain_latest_version, sizeof(m->toolchain_latest_version),
               pinned ? m->toolchain_pin->version : "");
  // Versions are compared as text for difference, not order: installed "1.10" with pinned "1.9"
  // counts as an update. An installed toolchain without a version text offers none.
  m->toolchain_update_available = pinned && m->toolchain_installed && m->toolchain_installed_version[0] &&
                                  strcmp(m->toolchain_installed_version, m->toolchain_pin->version) != 0;
  m->toolchain_auto_download = pinned && m->toolchain_pin->fetch;
}

void launcher_model_start_prepare_disc(LauncherModel *m, const char *path) {
  if (!m || m->setup_job_running || !(m->host_prepare_disc || m->host_generate) || !path || !*path) return;
  // Selecting a medium measures it again and resets its flags, so this is skipped when the path is
  // already the selected one.
  if (!m->rom_path[0] || strcmp(m->rom_path, path) != 0) launcher_model_set_rom(m, path);
  lm_persist_setup_sidecars(m);
  PrepJobSpec spec = media_spec(PREP_JOB_PREPARE_DISC, path);
  // Either callback is enough to get here, and both are handed over; the choice between them is
  // not made in this function.
  spec.media_cb = m->host_generate;
  spec.plain_cb = m->host_prepare_disc;
  start_job(m, spec, "", text_or(m->text_preparing, "Preparing disc image…"));
}

void launcher_model_start_rebuild(LauncherModel *m) {
  if (!m || m->setup_job_running || !m->host_rebuild) return;
  if (!m->rom_path[0]) {
    set_error(m, "Select a ROM before rebuilding.");
    return;
  }
  start_rebuild_job(m, m->rom_path, "");
}

void launcher_model_request_pgo_optimize(LauncherModel *m) {
  // Only opens the confirmation; the job starts in launcher_model_pgo_confirm_accept.
  if (m && !m->setup_job_running && m->pgo_optimize_cb) m->pgo_confirm_open = true;
}
void launcher_model_pgo_confirm_cancel(LauncherModel *m) {
  if (m) m->pgo_confirm_open = false;
}
void launcher_model_request_fmv_timing_optimize(LauncherModel *m) {
  if (m && !m->setup_job_running && m->fmv_timing_cb) m->fmv_timing_confirm_open = true;
}
void launcher_model_fmv_timing_confirm_cancel(LauncherModel *m) {
  if (m) m->fmv_timing_confirm_open = false;
}

void launcher_model_pgo_confirm_accept(LauncherModel *m) {
  // Checked again because a job may have started, or the callback gone, since the confirmation was
  // opened.
  if (!m || m->setup_job_running || !m->pgo_optimize_cb) return;
  // Closed before the disc check, so the dialog goes away even when the answer is an error
  // message.
  m->pgo_confirm_open = false;
  if (!m->rom_path[0]) {
    set_error(m, "Select a disc image before optimizing FMV.");
    return;
  }
  PrepJobSpec spec = media_spec(PREP_JOB_PGO, m->rom_path);
  spec.media_cb = m->pgo_optimize_cb;
  start_job(m, spec, "Optimize FMV Playback", text_or(m->text_pgo, "Optimizing FMV (instrument → train → rebuild)…"));
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel *m) {
  // Follows the same order as the FMV optimisation: conditions checked again, dialog closed, then
  // the disc required.
  if (!m || m->setup_job_running || !m->fmv_timing_cb) return;
  m->fmv_timing_confirm_open = false;
  if (!m->rom_path[0]) {
    set_error(m, "Select a disc image before applying FMV timing.");
    return;
  }
  PrepJobSpec spec = media_spec(PREP_JOB_FMV_TIMING, m->rom_path);
  spec.media_cb = m->fmv_timing_cb;
  start_job(m, spec, "Apply FMV Timing Opt", text_or(m->text_fmv_timing, "Regenerating sources and rebuilding…"));
}

// Tells whether the toolchain step can be left or acted on. An installed toolchain with an
// unskipped update gives 0 until automatic download is on, a zip is chosen, or the update is
// skipped.
int launcher_model_can_advance_toolchain(const LauncherModel *m) {
  if (!m || !m->toolchain_management) return 1;
  if (m->setup_job_running) return 0;
  if (m->toolchain_installed && !update_pending(m)) return 1;
  return (m->toolchain_auto_download || m->toolchain_zip_path[0]) ? 1 : 0;
}

void launcher_model_start_ensure_toolchain(LauncherModel *m) {
  if (!m || m->setup_job_running) return;
  // Without toolchain management there is nothing to install, so the step counts as done at once.
  if (!m->toolchain_management) {
    m->toolchain_installed = true;
    m->toolchain_step_done = 1;
    return;
  }
  const bool pending = update_pending(m);
  if (!pending && m->toolchain_installed) {
    toolchain_done(m, "Using existing portable toolchain.");
    return;
  }
  // Asks the host again, since the toolchain may have appeared after lm_prepare_toolchain_step
  // recorded it as absent.
  if (!m->toolchain_installed && m->toolchain_present && m->toolchain_present() && !pending) {
    toolchain_done(m, "Using existing portable toolchain.");
    return;
  }
  if (!m->toolchain_ensure) {
    set_error(m, "Toolchain install is not available in this build.");
    return;
  }
  // Nothing is downloaded, unpacked or run without the host's pinned
  // version and digest.
  PrepJobSpec spec;
  memset(&spec, 0, sizeof(spec));
  // Writes the digest straight into the spec, so the zeroing above has to come first.
  if (!lm_toolchain_pin_valid(m->toolchain_pin, spec.toolchain_sha256)) {
    set_error(m, kToolchainNoPinText);
    return;
  }
  spec.kind = PREP_JOB_TOOLCHAIN;
  spec.toolchain_cb = m->toolchain_ensure;
  lm_copy_text(spec.toolchain_version, sizeof(spec.toolchain_version), m->toolchain_pin->version);
  const char *title;
  // Automatic download wins over a chosen zip. The flag is kept apart from the pin, so the fetch
  // callback is tested again before use.
  if (m->toolchain_auto_download) {
    if (!m->toolchain_pin->fetch) {
      set_error(m, "Automatic download is not available in this build; select a toolchain zip.");
      return;
    }
    spec.fetch_cb = m->toolchain_pin->fetch;
    title = pending ? "Downloading toolchain update…" : "Downloading portable cmake/clang…";
  } else if (m->toolchain_zip_path[0]) {
    lm_copy_text(spec.toolchain_archive, sizeof(spec.toolchain_archive), m->toolchain_zip_path);
    title = "Installing toolchain from zip…";
  } else {
    set_error(m, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    return;
  }
  start_job(m, spec, pending ? "Updating build tools…" : "Installing build tools…", title);
}

void launcher_model_skip_toolchain_update(LauncherModel *m) {
  // Skipping needs an installed toolchain, so it cannot stand in for a first install.
  if (!m || !m->toolchain_management || !m->toolchain_installed || !m->toolchain_update_available) return;
  m->toolchain_update_skipped = true;
  set_status(m, "Keeping current toolchain — continue with BIOS and disc.");
  m->toolchain_step_done = 1;
  m->setup_error[0] = 0;
}

void launcher_model_poll_prepare_disc(LauncherModel *m) {
  if (!m || !m->setup_job_running) return;
  // Advances 0.02 a call and wraps after passing 1, about once every fifty calls.
  m->setup_job_spin += 0.02f;
  if (m->setup_job_spin > 1.0f) m->setup_job_spin = 0.0f;
  PrepPoll poll;
  if (!prep_job_poll(m, &poll)) return;
  if (poll.changed) {
    // A negative progress keeps the last known value on display.
    if (poll.progress >= 0.0f) m->setup_job_progress = poll.progress;
    if (poll.status[0]) set_status(m, poll.status);
  }
  if (!poll.finished) return;
  m->setup_job_running = false;
  m->setup_job_progress = -1.0f;
  // Media jobs succeed only with an output path; the toolchain branch below looks at poll.ok
  // alone.
  const bool ok = poll.ok && poll.output_path[0];

  if (poll.kind == PREP_JOB_TOOLCHAIN) {
    m->setup_job_title[0] = 0;
    if (poll.ok) {
      m->toolchain_update_skipped = false;
      m->toolchain_update_available = false;
      toolchain_done(m, "Build tools ready — continue with BIOS and disc.");
    } else {
      m->setup_status[0] = 0;
      set_error(m, text_or(poll.error, "Toolchain install failed."));
    }
    return;
  }

  if (poll.kind == PREP_JOB_REBUILD || poll.kind == PREP_JOB_PGO || poll.kind == PREP_JOB_FMV_TIMING) {
    // Index into the three text tables below, which must keep this order: FMV optimisation, FMV
    // timing, rebuild.
    const int which = poll.kind == PREP_JOB_PGO ? 0 : poll.kind == PREP_JOB_FMV_TIMING ? 1 : 2;
    if (ok) {
      lm_copy_text(m->relaunch_exe, sizeof(m->relaunch_exe), poll.output_path);
      // Pending BIOS changes are kept when the job succeeds and undone when it fails.
      lm_bios_keep_pending(m);
      m->bios_regen_from_setup = false;
      lm_persist_setup_sidecars(m);
      m->media_prepared = true;
      const char *done[3] = {text_or(m->text_fmv_optimize_complete, "FMV optimize complete."),
                             text_or(m->text_fmv_timing_applied, "FMV timing applied."),
                             text_or(m->text_build_complete, "Build complete.")};
      set_status(m, done[which]);
      m->setup_error[0] = 0;
      // Replaces the completion text just set and asks for a relaunch; relaunch_exe was filled
      // above.
      if (m->restart_after_build) {
        const char *restart[3] = {"FMV optimize complete — restarting…", "FMV timing applied — restarting…",
                                  "Build complete — restarting…"};
        set_status(m, restart[which]);
        m->action = kActionRelaunch;
      }
      return;
    }
    lm_bios_undo_pending(m);
    m->setup_status[0] = 0;
    const char *failed[3] = {"FMV optimize failed.", "FMV timing apply failed.", "Rebuild failed."};
    set_error(m, text_or(poll.error, failed[which]));
    failure_tail(m);
    return;
  }

  // Disc preparation.
  if (ok) {
    // The prepared image, not the source the user picked, becomes the selected medium.
    launcher_model_set_rom(m, poll.output_path);
    m->setup_error[0] = 0;
    // With chaining, neither the pending BIOS changes nor media_prepared is settled here; that
    // waits for the rebuild's own result. The running flag is already down, and start_job raises
    // it again.
    if (m->chain_rebuild && m->host_rebuild) {
      start_rebuild_job(m, m->rom_path, nullptr);
      return;
    }
    lm_bios_keep_pending(m);
    m->bios_regen_from_setup = false;
    m->media_prepared = true;
    set_status(m, text_or(m->text_disc_ready, "Disc ready."));
    return;
  }
  lm_bios_undo_pending(m);
  m->setup_status[0] = 0;
  set_error(m, text_or(poll.error, "Disc prepare failed."));
  failure_tail(m);
}
