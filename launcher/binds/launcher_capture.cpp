#include "launcher/binds/launcher_capture.h"

#include <cstring>

const int kPsxGamepadBindOrder[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

namespace {

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rows a capture may address: the profile's button count capped at 24, or
// 12 without a profile.
int row_limit(const LauncherModel *m) {
  if (!m->profile) return 12;
  return clamp_int(m->profile->button_count, 0, kHostSettingsBindRows);
}

// A key or pad capture of one row; ends a camera or hotkey capture.
void start_row(LauncherModel *m, int row, int slot, bool from_pad) {
  m->capture_active = true;
  m->capture_index = row;
  m->capture_slot = slot;
  m->capture_accepts_mouse = true;
  m->camera_capture_active = false;
  m->capture_pad = from_pad;
  m->capture_assist = false;
  m->hk_capture_active = false;
}

bool on_gamepad(const LauncherModel *m, int player) {
  return m->settings.source[player] == 2 && m->settings.pad_guid[player][0];
}

// Capture of `row` for the map-all sequence, or the active capture switched
// to pad input when the row is beyond the limit.
void map_all_row(LauncherModel *m, int row, bool from_pad) {
  if (row < row_limit(m))
    start_row(m, row, 0, from_pad);
  else if (from_pad && m->capture_active)
    m->capture_pad = true;
}

int configured_port(const LauncherModel *m) { return clamp_int(m->config_player, 0, 1); }

}  // namespace

void launcher_model_begin_capture(LauncherModel *m, int row) {
  if (m && row >= 0 && row < row_limit(m)) start_row(m, row, 0, false);
}

void launcher_model_begin_capture_slot(LauncherModel *m, int row, int slot) {
  if (m && row >= 0 && row < row_limit(m)) start_row(m, row, slot == 1 ? 1 : 0, false);
}

void launcher_model_begin_pad_capture(LauncherModel *m, int row) {
  if (!m) return;
  if (row >= 0 && row < row_limit(m))
    start_row(m, row, 0, true);
  else if (m->capture_active)
    m->capture_pad = true;
}

void launcher_model_begin_assist_capture(LauncherModel *m, int slot, bool from_pad) {
  if (!m || !m->host_key_bindings || slot < 0 || slot >= m->shortcut_count) return;
  m->capture_active = true;
  m->capture_index = slot;
  m->capture_slot = 0;
  m->capture_assist = true;
  m->hk_capture_active = false;
  m->capture_pad = from_pad;
}

void launcher_model_begin_camera_capture(LauncherModel *m, int action) {
  if (!m || action < 0 || action >= kLauncherCameraKeys) return;
  m->capture_active = false;
  m->capture_pad = false;
  m->hk_capture_active = false;
  m->camera_capture_active = true;
  m->camera_capture_index = action;
}

void launcher_model_begin_hk_capture(LauncherModel *m, int index) {
  if (!m || index < 0 || index >= kLauncherHotkeys) return;
  m->capture_active = false;
  m->camera_capture_active = false;
  m->hk_capture_active = true;
  m->hk_capture_index = index;
}

void launcher_model_begin_map_all(LauncherModel *m) {
  if (!m || !launcher_profile_is(m->profile, "psx")) return;
  m->map_all_pos = 0;
  m->capture_map_all = true;
  m->capture_wait_release = false;
  const int player = clamp_int(m->config_player, 0, 7);
  const bool pad = on_gamepad(m, player);
  if (row_limit(m) > 0)
    start_row(m, 0, 0, pad);
  else if (pad && m->capture_active)
    m->capture_pad = true;
}

void launcher_model_map_all_advance(LauncherModel *m) {
  if (!m || !m->capture_map_all) return;
  m->map_all_pos++;
  if (m->map_all_pos > 23) {
    m->capture_wait_release = false;
    m->map_all_pos = 0;
    m->capture_active = false;
    m->capture_pad = false;
    m->capture_map_all = false;
    return;
  }
  const int row = kPsxGamepadBindOrder[m->map_all_pos];
  const bool pad = on_gamepad(m, clamp_int(m->config_player, 0, 7));
  m->capture_wait_release = pad;
  if (pad)
    map_all_row(m, row, true);
  else if (row < row_limit(m))
    start_row(m, row, 0, false);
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

void launcher_model_cancel_camera_capture(LauncherModel *m) {
  if (m) m->camera_capture_active = false;
}

void launcher_model_cancel_hk_capture(LauncherModel *m) {
  if (m) m->hk_capture_active = false;
}

int launcher_model_active_button_count(const LauncherModel *m, int port) {
  if (!m || !m->profile) return 12;
  const SystemProfile *p = m->profile;
  int count = p->button_count;
  if (p->pad_mode_list && p->pad_mode_count > 0) {
    const int mode = m->settings.pad_mode[clamp_int(port, 0, 1)];
    for (int r = 0; r < p->pad_mode_count; r++) {
      if (p->pad_mode_list[r].id == mode) {
        count = p->pad_mode_list[r].button_count;
        break;
      }
    }
  }
  return clamp_int(count, 0, kHostSettingsBindRows);
}

namespace {

void store_captured(LauncherModel *m, int code, bool from_pad) {
  if (!m || !m->capture_active || m->capture_pad != from_pad) return;
  const int row = m->capture_index;
  HostSettings &s = m->settings;
  if (m->capture_assist) {
    if (row >= 0 && row < m->shortcut_count) (from_pad ? s.assist_pad_codes : s.assist_key_codes)[row] = code;
    return;
  }
  if (row < 0 || row >= launcher_model_active_button_count(m, configured_port(m))) return;
  const int player = clamp_int(m->config_player, 0, 7);
  (from_pad ? s.host_pad_codes : s.host_key_codes)[player][row] = code;
}

}  // namespace

void launcher_model_set_captured_key(LauncherModel *m, int code) { store_captured(m, code, false); }

void launcher_model_set_captured_pad(LauncherModel *m, int code) { store_captured(m, code, true); }

void launcher_model_reset_assist_bindings(LauncherModel *m) {
  if (!m || !m->host_key_bindings) return;
  for (int i = 0; i < 8; i++) {
    m->settings.assist_key_codes[i] = m->default_assist_codes[i];
    m->settings.assist_pad_codes[i] = m->default_assist_codes[8 + i];
  }
}

void launcher_model_reset_player_bindings(LauncherModel *m, int player) {
  if (!m || !m->host_key_bindings || !m->has_defaults) return;
  const int p = clamp_int(player, 0, 7);
  memcpy(m->settings.host_key_codes[p], m->defaults.host_key_codes[p], sizeof(m->settings.host_key_codes[p]));
  memcpy(m->settings.host_pad_codes[p], m->defaults.host_pad_codes[p], sizeof(m->settings.host_pad_codes[p]));
}
