/*
 * Starting a key or hotkey capture switches off the other capture flags, so that the next event
 * has one taker, and an index out of range leaves the model as it was.
 */
#include "launcher/launcher_capture.h"

namespace {

// Rows a capture may address: the profile's button count capped at 24, or
// 12 without a profile.
int row_limit(const LauncherModel *m) {
  if (!m->profile) return 12;
  const int n = m->profile->button_count;
  // A negative count gives 0, which makes begin_capture refuse every row.
  return n < 0 ? 0 : (n > kHostSettingsBindRows ? kHostSettingsBindRows : n);
}

}  // namespace

void launcher_model_begin_capture(LauncherModel *m, int row) {
  if (!m || row < 0 || row >= row_limit(m)) return;
  m->capture_active = true;
  m->capture_index = row;
  m->capture_slot = 0;
  m->capture_accepts_mouse = true;
  m->camera_capture_active = false;
  m->capture_pad = false;
  m->capture_assist = false;
  m->hk_capture_active = false;
}

// An ongoing row or camera capture is ended only after the index has passed, so a bad index does
// not interrupt it.
void launcher_model_begin_hk_capture(LauncherModel *m, int index) {
  if (!m || index < 0 || index >= kLauncherHotkeys) return;
  m->capture_active = false;
  m->camera_capture_active = false;
  m->hk_capture_active = true;
  m->hk_capture_index = index;
}

void launcher_model_cancel_capture(LauncherModel *m) {
  if (!m) return;
  m->capture_active = false;
  m->capture_assist = false;
  m->capture_pad = false;
  m->capture_map_all = false;
  m->capture_wait_release = false;
  m->map_all_pos = 0;
}

void launcher_model_cancel_hk_capture(LauncherModel *m) {
  if (m) m->hk_capture_active = false;
}
