// Controller-setup options of the launcher model: each player's input
// source and controller, dead zones, mouse and gyro settings, pad modes,
// the PlayStation multitap, the virtual stylus, the NES Zapper and the solar
// sensor.
// Players are 0 to 7, ports 0 and 1.
#pragma once
#include "launcher/model/launcher_model.h"

// kind < 0: no input; 1 keyboard; 2 (and above, stored as 2) gamepad, with
// the controller's device id, name and GUID for kind 2 only.
void launcher_model_set_source(LauncherModel *m, int player, int kind, int device_id, const char *name,
                               const char *guid);
int launcher_model_cycle_player_src(LauncherModel *m, int player);
const char *launcher_model_player_src_label(const LauncherModel *m, int player);
void launcher_model_set_mouse_source(LauncherModel *m, int enable);
void launcher_model_set_deadzone(LauncherModel *m, int player, int percent);
void launcher_model_deadzone_delta(LauncherModel *m, int player, int delta);
int launcher_model_cycle_deadzone_pct(LauncherModel *m);
const char *launcher_model_deadzone_pct_label(const LauncherModel *m);
void launcher_model_set_mouse_bind(LauncherModel *m, int mouse_button, int console_button);
void launcher_model_set_mouse_sensitivity(LauncherModel *m, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel *m);
void launcher_model_toggle_mouse_invert_y(LauncherModel *m);
void launcher_model_set_gyro_sensitivity(LauncherModel *m, float value);
void launcher_model_set_pad_mode(LauncherModel *m, int port, int mode);
int launcher_model_multitap_available(const LauncherModel *m);
int launcher_model_multitap_enabled(const LauncherModel *m);
int launcher_model_multitap_analog_available(const LauncherModel *m);
int launcher_model_multitap_analog_enabled(const LauncherModel *m);
void launcher_model_toggle_multitap(LauncherModel *m);
void launcher_model_toggle_multitap_analog(LauncherModel *m);
int launcher_model_visible_player_count(const LauncherModel *m);
int launcher_model_virtual_stylus_available(const LauncherModel *m);
int launcher_model_virtual_stylus_enabled(const LauncherModel *m);
void launcher_model_toggle_virtual_stylus(LauncherModel *m);
// NES Zapper switches (with the Zapper capability only): each toggle flips
// its switch and stores both in the NES binding file.
void launcher_model_toggle_zapper_mouse(LauncherModel *m);
void launcher_model_toggle_zapper_crosshair(LauncherModel *m);
void launcher_model_set_solar_source(LauncherModel *m, int source);
void launcher_model_set_solar_manual_step(LauncherModel *m, int step);
void launcher_model_set_solar_full_sun(LauncherModel *m, int w_per_m2);
void launcher_model_set_solar_zip(LauncherModel *m, const char *text);
void launcher_model_set_solar_country(LauncherModel *m, const char *text);
