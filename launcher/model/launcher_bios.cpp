/*
 * Takes a requested BIOS path, lets the host inspect it and then commits it, refuses it with a
 * message, or holds it until the game is regenerated. A direct commit writes settings.bios_path,
 * clears the pending fields, refreshes the verdict and saves the sidecars, in that order. The
 * verdict flags derive from the path, so they must be refreshed after it changes and before the
 * Play and setup queries read them. A provisional BIOS sits in settings.bios_path while
 * bios_prev_path holds the way back.
 */
#include "launcher/model/launcher_bios.h"

#include <cstring>
#include <strings.h>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_sidecars.h"
#include "services/host_paths.h"

namespace {

void set_status(LauncherModel *m, const char *text) { lm_copy_text(m->bios_status, sizeof(m->bios_status), text); }

// The absolute form when the system can make it within 259 characters,
// else the path as given; empty for null.
void absolute_form(const char *path, char *out, size_t size) {
  out[0] = 0;
  if (!path || !*path) return;
  char abs[260];
  if (quellforge_abspath(path, abs, sizeof(abs)) && abs[0])
    lm_copy_text(out, size, abs);
  else
    lm_copy_text(out, size, path);
}

// Leaves settings.bios_path alone and erases bios_prev_path, so an undo has to copy the previous
// path back before calling this.
void clear_pending(LauncherModel *m) {
  m->bios_pending_path[0] = 0;
  m->bios_replace_pending = false;
  m->bios_prev_path[0] = 0;
}

bool disc_rejected(const LauncherModel *m) {
  return m->profile && m->profile->disc_media == 1 && (m->disc_verdict == 0 || m->disc_verdict == 3);
}

}  // namespace

// Starts from cleared flags and text so that nothing of the former path lingers. A caller that
// wants to keep a status text must save it first.
void launcher_model_refresh_bios_status(LauncherModel *m) {
  if (!m) return;
  m->bios_accepted = false;
  m->bios_error = false;
  m->bios_needs_rebuild = false;
  m->bios_status[0] = 0;
  if (!m->bios_offered) {
    m->bios_accepted = true;
    return;
  }
  const char *path = m->settings.bios_path;
  BiosInspection r;
  // Zeroed so that fields the host leaves unset read as not usable, no error and no rebuild.
  memset(&r, 0, sizeof(r));
  if (!path[0]) {
    // An empty path stands for OpenBIOS. Without an inspector it is accepted unasked; with one,
    // the host may still refuse it.
    if (!m->host_bios_inspect) {
      m->bios_accepted = true;
      set_status(m, "Using OpenBIOS.");
    } else if (!m->host_bios_inspect("", &r)) {
      set_status(m, "BIOS verification failed.");
    } else {
      r.message[sizeof(r.message) - 1] = 0;
      m->bios_accepted = r.usable != 0;
      m->bios_error = r.second_flag != 0;
      set_status(m, r.message[0] ? r.message : (r.usable ? "Using OpenBIOS." : ""));
    }
    return;
  }
  if (!m->host_bios_inspect) {
    m->bios_accepted = lm_file_opens(path);
    if (!m->bios_accepted) set_status(m, "BIOS file not found.");
  } else if (!m->host_bios_inspect(path, &r)) {
    // A failed inspection leaves all three flags false: not accepted, yet without the error flag,
    // which comes from a completed inspection.
    set_status(m, "BIOS verification failed.");
  } else {
    r.message[sizeof(r.message) - 1] = 0;
    m->bios_accepted = r.usable != 0;
    m->bios_error = r.second_flag != 0;
    m->bios_needs_rebuild = r.needs_regeneration != 0;
    set_status(m, r.message);
  }
}

// Commits without a prior check: a path the host refuses is stored as well and shows up as not
// accepted.
void launcher_model_set_bios_path(LauncherModel *m, const char *path) {
  if (!m) return;
  absolute_form(path, m->settings.bios_path, sizeof(m->settings.bios_path));
  clear_pending(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

void launcher_model_request_bios_path(LauncherModel *m, const char *path) {
  if (!m) return;
  char want[512];
  absolute_form(path, want, sizeof(want));
  const char *cur = m->settings.bios_path;
  // Clearing an empty choice or picking the BIOS already set ends here, without an inspection or a
  // save.
  if (!want[0] && !cur[0]) return;
  if (want[0] && cur[0] && strcasecmp(want, cur) == 0) return;
  if (!m->host_bios_inspect) {
    lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), want);
    clear_pending(m);
    launcher_model_refresh_bios_status(m);
    lm_persist_setup_sidecars(m);
    return;
  }
  BiosInspection r;
  memset(&r, 0, sizeof(r));
  if (!m->host_bios_inspect(want, &r)) {
    // Drops whatever the failed call left behind. A named file is then marked as needing
    // regeneration, which leads past the plain refusal below; an empty path only gets the message.
    memset(&r, 0, sizeof(r));
    lm_copy_text(r.message, sizeof(r.message), "BIOS verification failed.");
    r.needs_regeneration = want[0] != 0;
  }
  r.message[sizeof(r.message) - 1] = 0;
  if (!want[0]) {
    if (r.usable) {
      m->settings.bios_path[0] = 0;
      clear_pending(m);
      launcher_model_refresh_bios_status(m);
      lm_persist_setup_sidecars(m);
    } else if (r.message[0]) {
      set_status(m, r.message);
    }
    return;
  }
  if (r.usable && !r.needs_regeneration) {
    launcher_model_set_bios_path(m, want);
    return;
  }
  // Neither usable nor helped by regenerating: the present choice stays and the status tells why.
  if (!r.needs_regeneration) {
    if (r.message[0]) set_status(m, r.message);
    return;
  }
  lm_copy_text(m->bios_pending_path, sizeof(m->bios_pending_path), want);
  set_status(m, r.message[0] ? r.message : kRetailBiosText);
  // Outside setup the settings stay untouched until the player confirms;
  // launcher_model_bios_confirm_accept then reads bios_pending_path.
  if (!m->setup_open) {
    m->bios_confirm_open = true;
    return;
  }
  // Remembers the path only for the first provisional choice. With A set, picking B and then C
  // keeps A here, so an undo returns to A and not to B.
  if (!m->bios_replace_pending) lm_copy_text(m->bios_prev_path, sizeof(m->bios_prev_path), m->settings.bios_path);
  lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), want);
  m->bios_replace_pending = true;
  // The refresh wipes the status, so the text is held here and put back if the inspection gives
  // none.
  char keep[256];
  lm_copy_text(keep, sizeof(keep), m->bios_status);
  launcher_model_refresh_bios_status(m);
  if (!m->bios_status[0]) set_status(m, keep);
}

void launcher_model_bios_confirm_cancel(LauncherModel *m) {
  if (!m) return;
  m->bios_confirm_open = false;
  m->bios_pending_path[0] = 0;
  if (m->bios_regen_from_setup) {
    m->bios_regen_from_setup = false;
    m->setup_open = true;
  }
  // Replaces the text about the declined BIOS with the verdict on the one still set.
  launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_play_prompt(LauncherModel *m) {
  if (m) m->bios_play_prompt_open = true;
}
void launcher_model_bios_play_cancel(LauncherModel *m) {
  if (m) m->bios_play_prompt_open = false;
}
void launcher_model_bios_play_use_openbios(LauncherModel *m) {
  if (!m) return;
  m->bios_play_prompt_open = false;
  launcher_model_request_bios_path(m, "");
}

// True when the BIOS itself stands in the way. A running job, absent media, a rejected disc or an
// empty path gives false, even if the BIOS is not accepted.
bool launcher_model_bios_blocks_play(const LauncherModel *m) {
  if (!m || !m->bios_offered || m->setup_job_running || !m->media_selected) return false;
  if (strcmp(m->media_size_label, "--") == 0 || disc_rejected(m) || !m->settings.bios_path[0]) return false;
  return m->bios_needs_rebuild || !m->bios_accepted;
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel *m) {
  return m && m->build_tooling && m->bios_offered && m->settings.bios_path[0] && m->bios_needs_rebuild;
}

// Null means either that nothing blocks the regeneration or that none is needed, so
// launcher_model_can_start_bios_regen tests the need as well.
const char *launcher_model_setup_bios_regen_blocker(const LauncherModel *m) {
  if (!launcher_model_setup_needs_bios_regen(m)) return nullptr;
  if (m->setup_job_running) return "Wait for the current job to finish";
  if (!lm_bios_has_prepare(m)) return "Generate is unavailable (project/SDK not found)";
  if (!m->media_selected || !m->rom_path[0] || strcmp(m->media_size_label, "--") == 0)
    return "Select a disc image first";
  if (m->disc_count > 1 && launcher_model_discs_ready_count(m) < m->disc_count)
    return "Locate every disc of the set first";
  if (disc_rejected(m)) return "Disc image not accepted";
  return nullptr;
}

bool launcher_model_can_start_bios_regen(const LauncherModel *m) {
  return launcher_model_setup_needs_bios_regen(m) && !launcher_model_setup_bios_regen_blocker(m);
}

void lm_bios_keep_pending(LauncherModel *m) {
  if (!m || !m->bios_replace_pending) return;
  clear_pending(m);
  lm_persist_setup_sidecars(m);
}

void lm_bios_undo_pending(LauncherModel *m) {
  if (!m || !m->bios_replace_pending) return;
  // An empty previous path is valid and means OpenBIOS. The save below matters because
  // kick_generate may already have saved the provisional path.
  lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), m->bios_prev_path);
  clear_pending(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

bool lm_bios_has_prepare(const LauncherModel *m) { return m->host_prepare_disc || m->host_generate; }
