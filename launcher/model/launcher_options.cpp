/*
 * Edits and describes the launcher's option values: setters, cycles and toggles write fields of
 * m->settings, and label functions turn the same fields into display text. What can change depends
 * on the model's has_* flags and on optional host lists of renderers, aspects, layouts and
 * languages; built-in names stand in for some absent lists. The renderer choice is held twice, as
 * an index and as an id string, and several functions here keep the two in step. Labels formatted
 * with snprintf live in one static buffer per function, so a text must be used or copied before
 * the same function is called again.
 */
#include "launcher/model/launcher_options.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kLabels[3] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
constexpr const char *kNames[3] = {"Off", "Borderless", "Exclusive"};
constexpr const char *kScreenKindNames[4] = {"Raw", "CRT", "Composite", "Trinitron"};
// Here 0 is a real choice rather than "unset": its label reads "Display refresh".
constexpr int kInterpFpsTable[6] = {0, 90, 120, 144, 165, 240};
// Shared by the interval cycle and its label, so a value added here is both reachable and
// displayed.
constexpr int kRewindIntervals[6] = {1, 4, 8, 12, 15, 30};

// Needs lo <= hi. Callers that pass count - 1 as hi must first make sure count is above zero,
// since a count of 0 would turn index 0 into -1.
int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Any non-zero value counts as on, so a stored 5 becomes 0 and the next flip gives 1.
int flip(int v) { return v ? 0 : 1; }

// Next value of a fixed cycle; `other` for a value not in it.
int next_in(const int *values, int count, int v, int other) {
  // The last entry wraps to the first: with {50, 100, 150, 200}, 200 gives 50. An unlisted value
  // such as 70 gives `other`, which callers choose to be a member of the cycle.
  for (int i = 0; i < count; i++)
    if (values[i] == v) return values[(i + 1) % count];
  return other;
}

bool has_aspect_list(const LauncherModel *m) { return m->aspect_labels && m->aspect_label_count > 0; }
// A non-null id table selects id mode even when the list count is 0; an empty id list therefore
// means no renderers, not the built-in pair.
bool has_ids(const LauncherModel *m) { return m->renderer_ids != nullptr; }
bool has_label_list(const LauncherModel *m) { return m->renderer_labels && m->renderer_list_count > 0; }

int screen_kind_count(const LauncherModel *m) {
  const SystemProfile *p = m->profile;
  // The fallback 4 is the size of kScreenKindNames. launcher_model_screen_kind_label repeats this
  // condition to pick its table, so the two tests must stay identical or an index could overrun
  // the shorter table.
  return (p && p->screen_kinds && p->screen_kind_count > 0) ? p->screen_kind_count : 4;
}

// Mirrors the entry at `index` into the stored id string. An index outside the list, a missing
// table or a null entry stores an empty string, so an old id never stays beside a new index.
void copy_renderer_id(LauncherModel *m, int index) {
  HostSettings &s = m->settings;
  const char *id = (m->renderer_ids && index >= 0 && index < m->renderer_list_count) ? m->renderer_ids[index] : "";
  lm_copy_text(s.renderer, sizeof(s.renderer), id ? id : "");
}

// A stored adaptive_view flag counts for nothing unless the host supports the feature, so settings
// carried over from another host have no effect here.
bool adaptive_on(const LauncherModel *m) { return m->has_adaptive_view && m->settings.adaptive_view; }

}  // namespace

void launcher_model_set_scale(LauncherModel *m, int scale) {
  if (m) m->settings.window_scale = clamp_int(scale, 1, 6);
}

int launcher_model_cycle_scale(LauncherModel *m) {
  int &v = m->settings.window_scale;
  // Steps 1 to 6 and back to 1; values outside that range also restart at 1.
  v = (v >= 1 && v <= 5) ? v + 1 : 1;
  return v;
}

void launcher_model_set_fullscreen(LauncherModel *m, int mode) {
  if (m) m->settings.fullscreen = clamp_int(mode, 0, 2);
}

int launcher_model_cycle_fullscreen(LauncherModel *m) {
  int &v = m->settings.fullscreen;
  // A negative value is treated as 0 and so moves on to 1; 2 and above wrap to 0.
  v = v < 0 ? 1 : (v >= 2 ? 0 : v + 1);
  return v;
}

int launcher_model_toggle_fullscreen(LauncherModel *m) {
  int &v = m->settings.fullscreen;
  // Switches between windowed and mode 1. Mode 2 goes to 0 and is not restored by the next toggle,
  // which gives 1.
  v = v == 0 ? 1 : 0;
  return v;
}

void launcher_model_toggle_filter(LauncherModel *m) {
  HostSettings &s = m->settings;
  s.linear_filtering = flip(s.linear_filtering);
  // Linear and sharp scaling exclude each other. Sharp has priority in the label, so leaving it
  // set would hide the linear choice just made.
  if (s.linear_filtering && m->has_scaling_filter) s.sharp_scaling = 0;
}

void launcher_model_cycle_scaling_filter(LauncherModel *m) {
  if (!m->has_scaling_filter) return;
  HostSettings &s = m->settings;
  // Order is Nearest, Linear, Sharp, then Nearest again. Sharp is tested first because it wins
  // when both flags are set, and both are cleared on the way out so that such a state also ends at
  // Nearest.
  if (s.sharp_scaling) {
    s.linear_filtering = 0;
    s.sharp_scaling = 0;
  } else if (s.linear_filtering) {
    s.linear_filtering = 0;
    s.sharp_scaling = 1;
  } else {
    s.linear_filtering = 1;
  }
}

void launcher_model_toggle_texture_filter(LauncherModel *m) { m->settings.texture_filter = flip(m->settings.texture_filter); }

void launcher_model_toggle_affine_filter(LauncherModel *m) {
  if (m->has_affine_filter) m->settings.affine_filter = flip(m->settings.affine_filter);
}

void launcher_model_toggle_integer_scale(LauncherModel *m) {
  if (m->has_integer_scale) m->settings.integer_scale = flip(m->settings.integer_scale);
}

void launcher_model_toggle_hdpack(LauncherModel *m) {
  if (m->has_hdpack) m->settings.hdpack_enabled = flip(m->settings.hdpack_enabled);
}

void launcher_model_set_hdpack_dir(LauncherModel *m, const char *path) {
  lm_copy_text(m->settings.hdpack_dir, sizeof(m->settings.hdpack_dir), path);
}

void launcher_model_toggle_widescreen(LauncherModel *m) {
  if (m->has_fixed_16_9) m->settings.widescreen = flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel *m) {
  if (m->has_adaptive_view) m->settings.adaptive_view = flip(m->settings.adaptive_view);
}

void launcher_model_cycle_window_size(LauncherModel *m) {
  static const int kSizes[4] = {960, 1280, 1600, 1920};
  // An unset size is labelled as 960 wide, so the fallback is 1280, the step after it.
  m->settings.window_size = next_in(kSizes, 4, m->settings.window_size, 1280);
}

void launcher_model_cycle_supersampling(LauncherModel *m) {
  int &v = m->settings.supersampling;
  // Zero and negative values count as 1x and move to 2. From there it runs 3, 4, then 1.
  v = v <= 0 ? 2 : (v >= 4 ? 1 : v + 1);
}

void launcher_model_cycle_aa(LauncherModel *m) {
  static const int kAa[4] = {0, 2, 4, 8};
  m->settings.antialiasing = next_in(kAa, 4, m->settings.antialiasing, 0);
}

void launcher_model_cycle_fmv_filter(LauncherModel *m) {
  if (!m || !m->has_fmv_filter) return;
  int &v = m->settings.fmv_filter;
  // Stored values run 1 to 4. Anything else is labelled "Bicubic", the same as 4, and like 4 it
  // steps to 1.
  v = (v >= 1 && v <= 3) ? v + 1 : 1;
}

void launcher_model_cycle_screen_kind(LauncherModel *m) {
  const int n = screen_kind_count(m);
  int &v = m->settings.screen_kind;
  // The remainder keeps a one-entry list at 0, as 1 % 1 is 0. Values past the end are clamped to
  // the last entry first and so wrap to 0.
  v = v < 0 ? 1 % n : (clamp_int(v, 0, n - 1) + 1) % n;
}

int launcher_model_toggle_frame_interp(LauncherModel *m) {
  m->settings.frame_interp = flip(m->settings.frame_interp);
  return m->settings.frame_interp;
}

void launcher_model_cycle_interp_fps(LauncherModel *m) {
  // The fallback 90 is the entry after 0, so an unlisted rate moves on as if it had been 0.
  m->settings.interp_fps = next_in(kInterpFpsTable, 6, m->settings.interp_fps, 90);
}

void launcher_model_toggle_perspective_texturing(LauncherModel *m) {
  m->settings.perspective_texturing = flip(m->settings.perspective_texturing);
}

int launcher_model_toggle_geometry_correction(LauncherModel *m) {
  m->settings.geometry_correction = flip(m->settings.geometry_correction);
  return m->settings.geometry_correction;
}

void launcher_model_toggle_spu_hq(LauncherModel *m) { m->settings.spu_hq = flip(m->settings.spu_hq); }

int launcher_model_toggle_skip_fmv(LauncherModel *m) {
  m->settings.skip_fmv = flip(m->settings.skip_fmv);
  return m->settings.skip_fmv;
}

int launcher_model_toggle_turbo_loads(LauncherModel *m) {
  m->settings.turbo_loads = flip(m->settings.turbo_loads);
  return m->settings.turbo_loads;
}

void launcher_model_toggle_frame_blend(LauncherModel *m) {
  if (m && m->has_frame_blend) m->settings.frame_blend = flip(m->settings.frame_blend);
}

void launcher_model_set_run_ahead(LauncherModel *m, int frames) {
  if (m && m->has_run_ahead) m->settings.run_ahead = clamp_int(frames, 0, 4);
}

void launcher_model_toggle_rewind_enabled(LauncherModel *m) {
  if (m && m->has_rewind) m->settings.rewind_enabled = flip(m->settings.rewind_enabled);
}

void launcher_model_cycle_rewind_depth(LauncherModel *m) {
  static const int kDepths[4] = {50, 100, 150, 200};
  // Unlisted depths are labelled 50, so the fallback is the next step, 100.
  if (m->has_rewind) m->settings.rewind_depth = next_in(kDepths, 4, m->settings.rewind_depth, 100);
}

void launcher_model_cycle_rewind_interval(LauncherModel *m) {
  // Unlisted intervals are labelled 15, and 30 follows 15 in the table.
  if (m->has_rewind) m->settings.rewind_interval = next_in(kRewindIntervals, 6, m->settings.rewind_interval, 30);
}

void launcher_model_set_vsync(LauncherModel *m, int mode) {
  // Out-of-range modes are ignored rather than clamped, leaving the current mode in place.
  if (m->has_vsync && mode >= 1 && mode <= 3) m->settings.vsync = mode;
}

void launcher_model_toggle_vsync(LauncherModel *m) {
  // Mode 2 is off. Adaptive (3) counts as on, so toggling it gives 2, and the next toggle gives
  // plain on (1), not adaptive.
  if (m->has_vsync) m->settings.vsync = m->settings.vsync == 2 ? 1 : 2;
}

void launcher_model_cycle_vsync(LauncherModel *m) {
  if (!m->has_vsync) return;
  int &v = m->settings.vsync;
  // Runs 1, 2, 3, 1. Any other value is labelled "On" like 1, so it also steps to 2.
  v = (v == 1 || v == 2) ? v + 1 : (v == 3 ? 1 : 2);
}

void launcher_model_toggle_scanlines(LauncherModel *m) {
  if (!m->has_scanlines) return;
  HostSettings &s = m->settings;
  s.scanlines = flip(s.scanlines);
  // A strength of 0 would leave the option on with nothing to show, so switching on fills in 50,
  // the same default that launcher_model_scanline_strength_pct reports.
  if (s.scanlines && s.scanline_strength == 0) s.scanline_strength = 50;
}

void launcher_model_set_scanline_strength_pct(LauncherModel *m, int percent) {
  if (m->has_scanlines) m->settings.scanline_strength = clamp_int(percent, 1, 100);
}

void launcher_model_set_shader_path(LauncherModel *m, const char *path) {
  if (!m->has_shader) return;
  HostSettings &s = m->settings;
  lm_copy_text(s.shader, sizeof(s.shader), path);
  // Tested after the copy, on what was really stored. An empty path leaves output method and
  // renderer as they were.
  if (!s.shader[0]) return;
  // Choosing a shader also moves the output method to 2 and the renderer to entry 1.
  // launcher_model_clear_shader_path empties the path but does not bring the earlier choices back.
  s.output_method = 2;
  s.renderer_index = 1;
  // Entry 1 needs a list of at least two ids; otherwise the stored id becomes empty while the
  // index is still 1.
  const char *id = (m->renderer_ids && m->renderer_list_count >= 2) ? m->renderer_ids[1] : "";
  lm_copy_text(s.renderer, sizeof(s.renderer), id ? id : "");
}

void launcher_model_clear_shader_path(LauncherModel *m) {
  if (m->has_shader) m->settings.shader[0] = 0;
}

// Brings the stored index and id into agreement with the renderers on offer. With an id table the
// string decides and the index is derived from it: for ids {"a", "b", "c"} and stored "b", the
// index becomes 1 whatever it was. Without ids the index decides.
void launcher_model_apply_renderer_settings(LauncherModel *m) {
  if (!m->has_renderer) return;
  HostSettings &s = m->settings;
  if (has_ids(m)) {
    // An empty or unknown id falls back to entry 0, and the copy below then replaces the stale
    // string with that entry's id.
    int index = 0;
    if (s.renderer[0]) {
      for (int i = 0; i < m->renderer_list_count; i++) {
        if (m->renderer_ids[i] && strcmp(m->renderer_ids[i], s.renderer) == 0) {
          index = i;
          break;
        }
      }
    }
    s.renderer_index = index;
    copy_renderer_id(m, index);
  } else if (has_label_list(m)) {
    // A valid index is kept. Otherwise the first label containing "OpenGL" (case-sensitive) is
    // taken, or entry 0 if there is none.
    if (s.renderer_index < 0 || s.renderer_index >= m->renderer_list_count) {
      int index = 0;
      for (int i = 0; i < m->renderer_list_count; i++) {
        if (m->renderer_labels[i] && strstr(m->renderer_labels[i], "OpenGL")) {
          index = i;
          break;
        }
      }
      s.renderer_index = index;
    }
  } else {
    s.renderer_index = s.renderer_index ? 1 : 0;
  }
}

void launcher_model_set_renderer(LauncherModel *m, int index) {
  if (!m->has_renderer) return;
  HostSettings &s = m->settings;
  if (has_ids(m)) {
    // With no entries the upper bound would be -1, so the selection is left alone.
    if (m->renderer_list_count <= 0) return;
    s.renderer_index = clamp_int(index, 0, m->renderer_list_count - 1);
    copy_renderer_id(m, s.renderer_index);
    return;
  }
  if (index < 0)
    s.renderer_index = 0;
  else
    s.renderer_index = has_label_list(m) ? clamp_int(index, 0, m->renderer_list_count - 1) : (index > 1 ? 1 : index);
  // Without an id table the index alone identifies the renderer, so any earlier id string is
  // dropped.
  s.renderer[0] = 0;
}

// An unknown id changes nothing, unlike launcher_model_apply_renderer_settings, which falls back
// to entry 0.
void launcher_model_set_renderer_id(LauncherModel *m, const char *id) {
  if (!m->has_renderer || !has_ids(m) || !id || !*id) return;
  for (int i = 0; i < m->renderer_list_count; i++) {
    if (m->renderer_ids[i] && strcmp(m->renderer_ids[i], id) == 0) {
      m->settings.renderer_index = i;
      copy_renderer_id(m, i);
      return;
    }
  }
}

void launcher_model_toggle_renderer(LauncherModel *m) {
  HostSettings &s = m->settings;
  if (has_ids(m) && m->renderer_list_count > 0) {
    // Clamping comes before the step: with 3 entries, a stored 7 counts as 2 and wraps to 0. An id
    // table with no entries matches none of the branches, so nothing changes.
    s.renderer_index = (clamp_int(s.renderer_index, 0, m->renderer_list_count - 1) + 1) % m->renderer_list_count;
    copy_renderer_id(m, s.renderer_index);
  } else if (!has_ids(m) && has_label_list(m)) {
    s.renderer_index = (clamp_int(s.renderer_index, 0, m->renderer_list_count - 1) + 1) % m->renderer_list_count;
  } else if (!has_ids(m)) {
    s.renderer_index = s.renderer_index ? 0 : 1;
  }
}

void launcher_model_cycle_aspect(LauncherModel *m) {
  HostSettings &s = m->settings;
  // While the adaptive view is active outside windowed mode, the fixed aspect is locked.
  if (adaptive_on(m) && s.fullscreen != 0) return;
  if (has_aspect_list(m)) {
    s.display_aspect = s.display_aspect < 0 ? 1 % m->aspect_label_count
                                            : (clamp_int(s.display_aspect, 0, m->aspect_label_count - 1) + 1) %
                                                  m->aspect_label_count;
  } else if (m->aspects_offered) {
    int v = clamp_int(s.display_aspect, 0, 2);
    // Skips aspects the mask does not offer. With aspects_offered 4, 0 passes over 1 to reach 2,
    // and the next call returns to 0. Stopping at 0 guarantees the loop ends.
    do {
      v = (v + 1) % 3;
    } while (v != 0 && !launcher_model_aspect_offered(m, v));
    s.display_aspect = v;
  }
}

// Walks one combined sequence through the fixed aspects and then the adaptive view, if supported,
// before starting over. The three branches cover a host aspect list, the aspects_offered mask, and
// the plain widescreen flag; launcher_model_view_mode_label chooses its text by the same order of
// tests.
void launcher_model_cycle_view_mode(LauncherModel *m) {
  if (!m) return;
  HostSettings &s = m->settings;
  if (has_aspect_list(m)) {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.display_aspect = 0;
    } else if (s.display_aspect + 1 < m->aspect_label_count && s.display_aspect >= 0) {
      s.display_aspect++;
    } else if (m->has_adaptive_view) {
      s.adaptive_view = 1;
    } else {
      s.display_aspect = 0;
    }
  } else if (m->aspects_offered) {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      s.display_aspect = 0;
      return;
    }
    int v = clamp_int(s.display_aspect, 0, 2);
    // Unlike the loop in launcher_model_cycle_aspect this one does not wrap: v reaching 3 means
    // the fixed aspects are used up. With mask 2, 1 skips 2, becomes 3 and selects adaptive.
    do {
      v++;
    } while (v <= 2 && !launcher_model_aspect_offered(m, v));
    if (v <= 2)
      s.display_aspect = v;
    else if (m->has_adaptive_view)
      s.adaptive_view = 1;
    else
      s.display_aspect = 0;
  } else {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
    } else if (!s.widescreen && m->has_fixed_16_9) {
      s.widescreen = 1;
    } else if (m->has_adaptive_view) {
      s.adaptive_view = 1;
      // Clearing widescreen here makes the next step, which just drops adaptive, land on Native
      // instead of 16:9.
      s.widescreen = 0;
    } else {
      s.widescreen = 0;
    }
  }
}

void launcher_model_cycle_display_layout(LauncherModel *m) {
  if (!m->display_layouts || m->display_layout_count <= 0) return;
  const int n = m->display_layout_count;
  int &v = m->settings.display_layout;
  v = v < 0 ? 1 % n : (clamp_int(v, 0, n - 1) + 1) % n;
}

int launcher_model_ws_cells_delta(LauncherModel *m, int delta) {
  if (!m->profile || !m->profile->ws_cells) return 0;
  int &v = m->settings.ws_cells;
  // Zero stands for the default of 8, so a delta of +1 from unset gives 9. The result is at least
  // 1, so a change made here never returns the field to unset.
  v = clamp_int((v == 0 ? 8 : v) + delta, 1, 16);
  return v;
}

void launcher_model_volume_delta(LauncherModel *m, int delta) {
  m->settings.volume = clamp_int(m->settings.volume + delta, 0, 100);
}

void launcher_model_cycle_freq(LauncherModel *m) {
  static const int kRates[4] = {32000, 44100, 48000, 32040};
  m->settings.audio_freq = next_in(kRates, 4, m->settings.audio_freq, 32000);
}

void launcher_model_set_audio_device(LauncherModel *m, const char *name) {
  lm_copy_text(m->settings.audio_device, sizeof(m->settings.audio_device), name);
}

void launcher_model_cycle_language(LauncherModel *m) {
  if (!m->languages || m->language_count <= 0) return;
  m->settings.language = (m->settings.language + 1) % m->language_count;
  // The remainder takes the sign of the stored value: with 3 languages, -5 becomes -4 % 3 = -1,
  // and adding 3 gives the valid index 2.
  if (m->settings.language < 0) m->settings.language += m->language_count;
}

const char *launcher_model_scale_label(const LauncherModel *m) {
  static char buf[16];
  snprintf(buf, sizeof(buf), "%dx", m->settings.window_scale <= 0 ? 1 : m->settings.window_scale);
  return buf;
}

const char *launcher_model_fullscreen_label(const LauncherModel *m) {
  return kNames[clamp_int(m->settings.fullscreen, 0, 2)];
}

const char *launcher_model_scaling_filter_label(const LauncherModel *m) {
  if (!m) return "Nearest";
  if (m->settings.sharp_scaling) return "Sharp fractional";
  return m->settings.linear_filtering ? "Linear" : "Nearest";
}

const char *launcher_model_texture_filter_label(const LauncherModel *m) {
  return m->settings.texture_filter ? "Bilinear" : "Nearest";
}

const char *launcher_model_window_size_label(const LauncherModel *m) {
  static char buf[32];
  const int w = m->settings.window_size <= 0 ? 960 : m->settings.window_size;
  const int a = m->settings.display_aspect;
  // Height follows from width by integer division: 1280 gives 960 at 4:3, 720 at 16:9 and 548 at
  // 21:9. Each product is formed before dividing, which keeps the fraction lost below one pixel.
  const int h = a <= 0 ? w * 3 / 4 : (a == 1 ? w * 9 / 16 : w * 9 / 21);
  // The two escaped bytes are the UTF-8 multiplication sign. The space after them also ends the
  // second hex escape.
  snprintf(buf, sizeof(buf), "%d \xC3\x97 %d", w, h);
  return buf;
}

const char *launcher_model_supersampling_label(const LauncherModel *m) {
  static char buf[24];
  const int v = m->settings.supersampling;
  if (v <= 1) return "1x";
  snprintf(buf, sizeof(buf), "%dx", v > 4 ? 4 : v);
  return buf;
}

const char *launcher_model_aa_label(const LauncherModel *m) {
  switch (m->settings.antialiasing) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    // Sample counts outside the cycle still count as enabled; the next cycle step resets them to
    // 0.
    default: return "On";
  }
}

const char *launcher_model_fmv_filter_label(const LauncherModel *m) {
  if (!m) return "Bicubic";
  switch (m->settings.fmv_filter) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
  }
}

const char *launcher_model_screen_kind_label(const LauncherModel *m) {
  const SystemProfile *p = m->profile;
  const int n = screen_kind_count(m);
  const int i = clamp_int(m->settings.screen_kind, 0, n - 1);
  return (p && p->screen_kinds && p->screen_kind_count > 0) ? p->screen_kinds[i] : kScreenKindNames[i];
}

const char *launcher_model_interp_fps_label(const LauncherModel *m) {
  static char buf[24];
  if (m->settings.interp_fps == 0) return "Display refresh";
  snprintf(buf, sizeof(buf), "%d fps", m->settings.interp_fps);
  return buf;
}

// Returns 1 when geometry correction is on while supersampling is unset or 1x. It reports the
// combination and leaves both settings alone.
int launcher_model_geometry_correction_inert(const LauncherModel *m) {
  return m->settings.geometry_correction && m->settings.supersampling < 2 ? 1 : 0;
}

const char *launcher_model_rewind_depth_label(const LauncherModel *m) {
  static char buf[16];
  const int v = m ? m->settings.rewind_depth : 0;
  snprintf(buf, sizeof(buf), "%d", (v == 50 || v == 100 || v == 150 || v == 200) ? v : 50);
  return buf;
}

const char *launcher_model_rewind_interval_label(const LauncherModel *m) {
  static char buf[16];
  const int v = m ? m->settings.rewind_interval : 0;
  bool known = false;
  // Looks the value up in the cycle's own table, so label and cycle agree on what is valid.
  for (int k : kRewindIntervals) known = known || k == v;
  snprintf(buf, sizeof(buf), "%d", known ? v : 15);
  return buf;
}

const char *launcher_model_vsync_label(const LauncherModel *m) {
  if (!m) return "On";
  return m->settings.vsync == 2 ? "Off" : (m->settings.vsync == 3 ? "Adaptive" : "On");
}

int launcher_model_scanline_strength_pct(const LauncherModel *m) {
  if (!m) return 50;
  const int v = m->settings.scanline_strength;
  return (v >= 1 && v <= 100) ? v : 50;
}

// Kinds 1 and 2 map to mask bits 2 and 4. Kind 0 is offered whatever the mask holds, which the
// aspect cycle relies on to finish.
int launcher_model_aspect_offered(const LauncherModel *m, int kind) {
  if (kind == 0) return 1;
  if (kind == 1) return (m->aspects_offered & 2) ? 1 : 0;
  if (kind == 2) return (m->aspects_offered & 4) ? 1 : 0;
  return 0;
}

const char *launcher_model_aspect_label(const LauncherModel *m) {
  if (has_aspect_list(m)) {
    const char *l = m->aspect_labels[clamp_int(m->settings.display_aspect, 0, m->aspect_label_count - 1)];
    return l ? l : "";
  }
  return kLabels[clamp_int(m->settings.display_aspect, 0, 2)];
}

const char *launcher_model_view_mode_label(const LauncherModel *m) {
  if (!m) return "Native";
  // Adaptive comes first because the display_aspect underneath may still hold the last fixed
  // choice.
  if (adaptive_on(m)) return "Adaptive";
  if (has_aspect_list(m)) return launcher_model_aspect_label(m);
  if (!m->aspects_offered) return m->settings.widescreen ? "16:9 fixed" : "Native";
  return kLabels[clamp_int(m->settings.display_aspect, 0, 2)];
}

const char *launcher_model_display_layout_label(const LauncherModel *m) {
  if (!m || !m->display_layouts || m->display_layout_count <= 0) return "Default";
  const char *l = m->display_layouts[clamp_int(m->settings.display_layout, 0, m->display_layout_count - 1)];
  return l ? l : "Default";
}

const char *launcher_model_ws_cells_label(const LauncherModel *m) {
  static char buf[24];
  const int v = m->settings.ws_cells;
  snprintf(buf, sizeof(buf), "%d cells", v == 0 ? 8 : clamp_int(v, 1, 16));
  return buf;
}

const char *launcher_model_freq_label(const LauncherModel *m) {
  static char buf[16];
  snprintf(buf, sizeof(buf), "%d Hz", m->settings.audio_freq);
  return buf;
}

const char *launcher_model_audio_device_label(const LauncherModel *m) {
  return m->settings.audio_device[0] ? m->settings.audio_device : "(system default)";
}

const char *launcher_model_language_label(const LauncherModel *m) {
  if (!m->languages || m->language_count <= 0) return "";
  const char *l = m->languages[clamp_int(m->settings.language, 0, m->language_count - 1)];
  return l ? l : "";
}

int launcher_model_renderer_offered(const LauncherModel *m) {
  if (!m || !m->has_renderer) return 0;
  // An id table must have at least one entry; without one there is still the built-in pair to
  // choose from.
  return has_ids(m) ? (m->renderer_list_count > 0 ? 1 : 0) : 1;
}

int launcher_model_renderer_count(const LauncherModel *m) {
  if (!m) return 0;
  if (has_ids(m)) return m->renderer_list_count < 0 ? 0 : m->renderer_list_count;
  // The 2 matches the built-in pair that renderer_label_for falls back to.
  return (m->renderer_labels && m->renderer_list_count > 0) ? m->renderer_list_count : 2;
}

namespace {

// Looks for a name in order: host label, id, profile name, built-in name. `outside_is_empty`
// matters just for a label list without ids: true gives "" for a bad index, false clamps to the
// nearest entry. In id mode a bad index gives "" either way.
const char *renderer_label_for(const LauncherModel *m, int index, bool outside_is_empty) {
  if (has_ids(m)) {
    if (index < 0 || index >= m->renderer_list_count) return "";
    const char *l = m->renderer_labels ? m->renderer_labels[index] : nullptr;
    if (l && *l) return l;
    return m->renderer_ids[index] ? m->renderer_ids[index] : "";
  }
  if (has_label_list(m)) {
    if (outside_is_empty && (index < 0 || index >= m->renderer_list_count)) return "";
    const char *l = m->renderer_labels[clamp_int(index, 0, m->renderer_list_count - 1)];
    return l ? l : "";
  }
  const SystemProfile *p = m->profile;
  // The profile table is read as a pair, so every non-zero index means its second name.
  if (p && p->renderer_names) return p->renderer_names[index == 0 ? 0 : 1];
  return index == 0 ? "Software" : "OpenGL";
}

}  // namespace

const char *launcher_model_renderer_label(const LauncherModel *m) {
  // Clamps in label-list mode, so a stale index still shows a name: index 5 of 3 entries shows the
  // last one.
  return renderer_label_for(m, m->settings.renderer_index, false);
}

const char *launcher_model_renderer_label_at(const LauncherModel *m, int index) {
  if (!m) return "";
  return renderer_label_for(m, index, true);
}

// May return null when the model has no note, unlike the label functions that substitute a text.
const char *launcher_model_renderer_note(const LauncherModel *m) { return m ? m->renderer_note : nullptr; }

// Points into the model's own settings, so the text changes when another renderer is selected. It
// is empty when the choice is held by index alone.
const char *launcher_model_renderer_id(const LauncherModel *m) { return m ? m->settings.renderer : ""; }
