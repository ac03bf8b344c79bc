#include "launcher/binds/launcher_controller_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/launcher_bind_files.h"

namespace {

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool has_mode_table(const LauncherModel *m) {
  return m->profile && m->profile->pad_mode_list && m->profile->pad_mode_count > 0;
}

// Keyboard players get the D-pad mode, gamepad players analog, when the
// host offers pad modes and the console has no table of its own.
void follow_pad_mode(LauncherModel *m, int player) {
  if (!m->pad_modes_supported || !m->pad_modes_selectable || has_mode_table(m)) return;
  const int src = m->settings.source[player];
  if (src == 1) m->settings.pad_mode[player] = 2;
  if (src == 2) m->settings.pad_mode[player] = 1;
}

void clear_controller(LauncherModel *m, int p) {
  m->pad_instance[p] = 0;
  m->settings.bound_instance[p] = 0;
  m->pad_names[p][0] = 0;
  m->settings.pad_guid[p][0] = 0;
}

bool is_psx(const LauncherModel *m) { return launcher_profile_is(m->profile, "psx"); }

void set_trimmed(char *dst, size_t size, size_t keep, const char *text) {
  std::string s = text ? text : "";
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t");
  s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
  if (s.size() > keep) s.resize(keep);
  lm_copy_text(dst, size, s.c_str());
}

}  // namespace

void launcher_model_set_source(LauncherModel *m, int player, int kind, int device_id, const char *name,
                               const char *guid) {
  if (!m) return;
  const int p = clamp_int(player, 0, 7);
  HostSettings &s = m->settings;
  if (kind < 0) {
    s.source[p] = 0;
    clear_controller(m, p);
    return;
  }
  s.source[p] = kind > 2 ? 2 : kind;
  if (kind == 2) {
    m->pad_instance[p] = device_id;
    s.bound_instance[p] = device_id + 1;
    lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), (name && *name) ? name : "Gamepad");
    lm_copy_text(s.pad_guid[p], sizeof(s.pad_guid[p]), guid);
  } else {
    clear_controller(m, p);
  }
  follow_pad_mode(m, p);
}

int launcher_model_cycle_player_src(LauncherModel *m, int player) {
  const int p = clamp_int(player, 0, 7);
  int &src = m->settings.source[p];
  src = ((src < 0 ? 0 : src) + 1) % 3;
  follow_pad_mode(m, p);
  return src;
}

const char *launcher_model_player_src_label(const LauncherModel *m, int player) {
  const int p = clamp_int(player, 0, 7);
  const int src = m->settings.source[p];
  if (src <= 0) return "None";
  if (src == 1) return (m->has_mouse && player <= 0 && m->settings.mouse_source) ? "Keyboard + Mouse" : "Keyboard";
  if (m->pad_names[p][0] && strcmp(m->pad_names[p], "Gamepad") != 0) return m->pad_names[p];
  if (m->settings.pad_guid[p][0]) return m->settings.pad_guid[p];
  return "Gamepad";
}

void launcher_model_set_mouse_source(LauncherModel *m, int enable) {
  if (!m || !m->has_mouse) return;
  m->settings.source[0] = 1;
  clear_controller(m, 0);
  if (m->pad_modes_supported && m->pad_modes_selectable && !has_mode_table(m)) m->settings.pad_mode[0] = 2;
  m->settings.mouse_source = enable ? 1 : 0;
}

void launcher_model_set_deadzone(LauncherModel *m, int player, int percent) {
  m->settings.deadzone[clamp_int(player, 0, 7)] = clamp_int(percent, 0, 100);
}

void launcher_model_deadzone_delta(LauncherModel *m, int player, int delta) {
  int &dz = m->settings.deadzone[clamp_int(player, 0, 7)];
  dz = clamp_int(dz + delta, 0, 100);
}

int launcher_model_cycle_deadzone_pct(LauncherModel *m) {
  int v = clamp_int(m->settings.deadzone[0], 0, 50) / 5 * 5 + 5;
  if (v >= 51) v = 0;
  m->settings.deadzone[0] = m->settings.deadzone[1] = v;
  return v;
}

const char *launcher_model_deadzone_pct_label(const LauncherModel *m) {
  static char buf[8];
  snprintf(buf, sizeof(buf), "%d%%", clamp_int(m->settings.deadzone[0], 0, 50));
  return buf;
}

void launcher_model_set_mouse_bind(LauncherModel *m, int mouse_button, int console_button) {
  if (mouse_button < 0 || mouse_button > 2) return;
  m->settings.mouse_binds[mouse_button] = console_button < 0 ? -1 : console_button;
}

void launcher_model_set_mouse_sensitivity(LauncherModel *m, float value) {
  m->settings.mouse_sensitivity = value < 0.01f ? 0.01f : (value > 0.5f ? 0.5f : value);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel *m) { m->settings.mouse_invert_x = m->settings.mouse_invert_x == 0; }

void launcher_model_toggle_mouse_invert_y(LauncherModel *m) { m->settings.mouse_invert_y = m->settings.mouse_invert_y == 0; }

void launcher_model_set_gyro_sensitivity(LauncherModel *m, float value) {
  if (m->has_motion) m->settings.gyro_sensitivity = value < 0.25f ? 0.25f : (value > 4.0f ? 4.0f : value);
}

void launcher_model_set_pad_mode(LauncherModel *m, int port, int mode) {
  if (!m || !m->pad_modes_supported || !m->pad_modes_selectable) return;
  const int p = clamp_int(port, 0, 1);
  if (has_mode_table(m)) {
    for (int r = 0; r < m->profile->pad_mode_count; r++) {
      if (m->profile->pad_mode_list[r].id == mode) {
        m->settings.pad_mode[p] = mode;
        return;
      }
    }
    return;
  }
  if (m->settings.source[p] == 1) {
    if (mode == 2) m->settings.pad_mode[p] = 2;
    return;
  }
  m->settings.pad_mode[p] = mode >= 2 ? 2 : 1;
}

int launcher_model_multitap_available(const LauncherModel *m) {
  return m && m->player_count > 2 && is_psx(m) ? 1 : 0;
}

int launcher_model_multitap_enabled(const LauncherModel *m) {
  return launcher_model_multitap_available(m) && m->settings.multitap ? 1 : 0;
}

int launcher_model_multitap_analog_available(const LauncherModel *m) {
  return m && m->player_count > 2 && is_psx(m) && !(!m->pad_modes_selectable && m->analog_policy == 2) ? 1 : 0;
}

int launcher_model_multitap_analog_enabled(const LauncherModel *m) {
  return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog ? 1 : 0;
}

void launcher_model_toggle_multitap(LauncherModel *m) {
  if (!launcher_model_multitap_available(m)) return;
  m->settings.multitap = m->settings.multitap ? 0 : 1;
  m->visible_players = m->settings.multitap ? (m->player_count > 8 ? 8 : m->player_count) : 2;
  if (m->config_player >= m->visible_players) m->config_player = m->visible_players - 1;
}

void launcher_model_toggle_multitap_analog(LauncherModel *m) {
  if (launcher_model_multitap_analog_available(m)) m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

int launcher_model_visible_player_count(const LauncherModel *m) {
  if (!m) return 1;
  if (m->player_count > 2 && is_psx(m) && !m->settings.multitap) return 2;
  return clamp_int(m->player_count, 1, 8);
}

int launcher_model_virtual_stylus_available(const LauncherModel *m) { return m && m->has_virtual_stylus ? 1 : 0; }

int launcher_model_virtual_stylus_enabled(const LauncherModel *m) {
  return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel *m) {
  if (!m || !m->has_virtual_stylus) return;
  m->settings.virtual_stylus = m->settings.virtual_stylus >= 0 ? -1 : 1;
}

void launcher_model_toggle_zapper_mouse(LauncherModel *m) {
  if (!m || !m->has_zapper) return;
  m->zapper_mouse = !m->zapper_mouse;
  launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel *m) {
  if (!m || !m->has_zapper) return;
  m->zapper_crosshair = !m->zapper_crosshair;
  launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
}

void launcher_model_set_solar_source(LauncherModel *m, int source) {
  if (m->has_solar) m->settings.solar_source = source ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel *m, int step) {
  if (m->has_solar) m->settings.solar_manual_step = clamp_int(step, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel *m, int w_per_m2) {
  if (m->has_solar) m->settings.solar_full_sun = clamp_int(w_per_m2, 300, 1200);
}

void launcher_model_set_solar_zip(LauncherModel *m, const char *text) {
  if (m->has_solar) set_trimmed(m->settings.solar_zip, sizeof(m->settings.solar_zip), 15, text);
}

void launcher_model_set_solar_country(LauncherModel *m, const char *text) {
  if (m->has_solar) set_trimmed(m->settings.solar_country, sizeof(m->settings.solar_country), 7, text);
}
