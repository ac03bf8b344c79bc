// Video, audio and system options of the settings pages: setters that
// clamp, toggles, cycles through fixed lists and the labels of their values,
// each on one field of the model's working settings. An option the host does
// not offer is left alone by the operations that check its gate.
#pragma once
#include "launcher/model/launcher_model_state.h"

// Nothing comes back from the setter, so a caller that needs the value in force reads it
// afterwards, for instance as text through launcher_model_scale_label.
void launcher_model_set_scale(LauncherModel *m, int scale);
// This and launcher_model_cycle_fullscreen are the two cycles that return an int; the other cycles
// return nothing and are followed by a read of their label.
int launcher_model_cycle_scale(LauncherModel *m);
void launcher_model_set_fullscreen(LauncherModel *m, int mode);
int launcher_model_cycle_fullscreen(LauncherModel *m);
// The same option also has a setter that takes a mode number and a cycle, so it is not a plain
// on/off flag. Code that stores or compares it has to allow for more values than 0 and 1.
int launcher_model_toggle_fullscreen(LauncherModel *m);
void launcher_model_toggle_filter(LauncherModel *m);
void launcher_model_cycle_scaling_filter(LauncherModel *m);
void launcher_model_toggle_texture_filter(LauncherModel *m);
void launcher_model_toggle_affine_filter(LauncherModel *m);
void launcher_model_toggle_integer_scale(LauncherModel *m);
void launcher_model_toggle_hdpack(LauncherModel *m);
// The path arrives without a length, so it must be null-terminated, and the void result leaves the
// caller no direct sign of a path that was not taken.
void launcher_model_set_hdpack_dir(LauncherModel *m, const char *path);
void launcher_model_toggle_widescreen(LauncherModel *m);
void launcher_model_toggle_adaptive_view(LauncherModel *m);
void launcher_model_cycle_window_size(LauncherModel *m);
void launcher_model_cycle_supersampling(LauncherModel *m);
void launcher_model_cycle_aa(LauncherModel *m);
void launcher_model_cycle_fmv_filter(LauncherModel *m);
void launcher_model_cycle_screen_kind(LauncherModel *m);
// Four toggles from here on return an int (frame interpolation, geometry correction, FMV skipping,
// turbo loads), as does the fullscreen toggle above; the remaining toggles are void.
int launcher_model_toggle_frame_interp(LauncherModel *m);
void launcher_model_cycle_interp_fps(LauncherModel *m);
void launcher_model_toggle_perspective_texturing(LauncherModel *m);
int launcher_model_toggle_geometry_correction(LauncherModel *m);
void launcher_model_toggle_spu_hq(LauncherModel *m);
int launcher_model_toggle_skip_fmv(LauncherModel *m);
int launcher_model_toggle_turbo_loads(LauncherModel *m);
void launcher_model_toggle_frame_blend(LauncherModel *m);
void launcher_model_set_run_ahead(LauncherModel *m, int frames);
void launcher_model_toggle_rewind_enabled(LauncherModel *m);
void launcher_model_cycle_rewind_depth(LauncherModel *m);
void launcher_model_cycle_rewind_interval(LauncherModel *m);
// Vsync has the same three ways in as fullscreen: a mode number, a toggle and a cycle. All three
// act on one option, so a change to its range concerns them together with
// launcher_model_vsync_label.
void launcher_model_set_vsync(LauncherModel *m, int mode);
void launcher_model_toggle_vsync(LauncherModel *m);
void launcher_model_cycle_vsync(LauncherModel *m);
void launcher_model_toggle_scanlines(LauncherModel *m);
// The unit is percent, the same as launcher_model_scanline_strength_pct returns, so a slider can
// read, add its step and write back without converting.
void launcher_model_set_scanline_strength_pct(LauncherModel *m, int percent);
void launcher_model_set_shader_path(LauncherModel *m, const char *path);
void launcher_model_clear_shader_path(LauncherModel *m);
// A renderer can be chosen by position or by identifier. A position depends on the order of the
// list, while the string form pairs with launcher_model_renderer_id, which returns one.
void launcher_model_set_renderer(LauncherModel *m, int index);
void launcher_model_set_renderer_id(LauncherModel *m, const char *id);
void launcher_model_toggle_renderer(LauncherModel *m);
// Takes no value of its own: whatever it applies has to be in the model before the call, so choose
// the renderer first.
void launcher_model_apply_renderer_settings(LauncherModel *m);
void launcher_model_cycle_aspect(LauncherModel *m);
void launcher_model_cycle_view_mode(LauncherModel *m);
void launcher_model_cycle_display_layout(LauncherModel *m);
// The delta is signed, so one function serves both directions. It returns an int, where
// launcher_model_volume_delta returns nothing.
int launcher_model_ws_cells_delta(LauncherModel *m, int delta);
void launcher_model_volume_delta(LauncherModel *m, int delta);
void launcher_model_cycle_freq(LauncherModel *m);
void launcher_model_set_audio_device(LauncherModel *m, const char *name);
void launcher_model_cycle_language(LauncherModel *m);

// The queries from here on take a const model, so drawing a page with them needs no write access
// to the settings. The returned text is const as well and must not be edited by the caller.
const char *launcher_model_scale_label(const LauncherModel *m);
const char *launcher_model_fullscreen_label(const LauncherModel *m);
const char *launcher_model_scaling_filter_label(const LauncherModel *m);
const char *launcher_model_texture_filter_label(const LauncherModel *m);
const char *launcher_model_window_size_label(const LauncherModel *m);
const char *launcher_model_supersampling_label(const LauncherModel *m);
const char *launcher_model_aa_label(const LauncherModel *m);
const char *launcher_model_fmv_filter_label(const LauncherModel *m);
const char *launcher_model_screen_kind_label(const LauncherModel *m);
const char *launcher_model_interp_fps_label(const LauncherModel *m);
int launcher_model_geometry_correction_inert(const LauncherModel *m);
const char *launcher_model_rewind_depth_label(const LauncherModel *m);
const char *launcher_model_rewind_interval_label(const LauncherModel *m);
const char *launcher_model_vsync_label(const LauncherModel *m);
int launcher_model_scanline_strength_pct(const LauncherModel *m);
// The kind is a parameter, so a page can ask about an aspect that is not the current one before
// showing it.
int launcher_model_aspect_offered(const LauncherModel *m, int kind);
const char *launcher_model_aspect_label(const LauncherModel *m);
const char *launcher_model_view_mode_label(const LauncherModel *m);
const char *launcher_model_display_layout_label(const LauncherModel *m);
const char *launcher_model_ws_cells_label(const LauncherModel *m);
const char *launcher_model_freq_label(const LauncherModel *m);
const char *launcher_model_audio_device_label(const LauncherModel *m);
const char *launcher_model_language_label(const LauncherModel *m);
int launcher_model_renderer_offered(const LauncherModel *m);
int launcher_model_renderer_count(const LauncherModel *m);
const char *launcher_model_renderer_label(const LauncherModel *m);
// Labels the renderer at a given index, whereas launcher_model_renderer_label takes no index and
// speaks for the model's own choice.
const char *launcher_model_renderer_label_at(const LauncherModel *m, int index);
const char *launcher_model_renderer_note(const LauncherModel *m);
const char *launcher_model_renderer_id(const LauncherModel *m);
