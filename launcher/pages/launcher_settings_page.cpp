// The settings page: its one- or two-column arrangement of the profile's
// settings panels, the VIDEO panel with its compact and full row lists,
// and the AUDIO and SOLAR SENSOR panels. Every row reads the model and
// changes it through the model's operations.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_controller_options.h"
#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_options.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/pages/launcher_shader_presets.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_page_kit.h"
#include "launcher/window/launcher_pick.h"

// The page's state, by the names the design gives it, put back by
// launcher_settings_page_reset. A snapshot holds none of it: host-side.
bool g_settings_two_col = false;

namespace {

// The solar panel's two text lines: edited, and the text being edited.
bool s_zip_editing = false, s_cc_editing = false;
// Both buffers are handed to ImGui with their sizeof, so the terminator leaves room for 15 bytes
// of postal code and 7 of country. A longer stored value is cut to that length when its edit
// begins.
char s_zip_buf[16], s_cc_buf[8];

using namespace page_kit;

// One entry of a choice table. The value is the number kept in the settings; the label is the
// untranslated text, which choice_combo passes through tr() when it draws.
struct Choice {
  int value;
  const char *label;
};

const Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

// N is deduced from the array, so a table can grow without a separate count. A value that no entry
// carries gives an empty string, not null, so the result can go straight on as a combo preview.
template <size_t N>
const char *choice_label(const Choice (&list)[N], int value) {
  for (const Choice &c : list)
    if (c.value == value) return c.label;
  return "";
}

// A combo over a choice table; returns the chosen value, or `current`.
template <size_t N>
int choice_combo(const char *id, const char *preview, const Choice (&list)[N], int selected, int current) {
  // Starting from `current` means that a closed list, or an open one with nothing clicked, returns
  // the caller's own value. Callers can therefore hand the result to a setter without asking
  // whether a pick was made.
  int out = current;
  ImGui::SetNextItemWidth(150);
  if (ImGui::BeginCombo(id, tr(preview))) {
    for (const Choice &c : list)
      if (ImGui::Selectable(tr(c.label), c.value == selected)) out = c.value;
    ImGui::EndCombo();
  }
  return out;
}

// Both parts are needed: the pointer alone does not promise an entry, and the count alone does not
// promise an array. Code that indexes aspect_labels relies on this test first.
bool aspect_labels_present(const LauncherModel *m) { return m->aspect_labels && m->aspect_label_count > 0; }

// True when the VIDEO panel has none of these optional rows and so fits the fixed 240-pixel box of
// the two-column layout. draw_settings sizes the box by this test and panel_video_draw picks its
// frame by it. That frame does not scroll, so an optional row whose flag is absent from this list
// could be cut off at the bottom.
bool video_basic(const LauncherModel *m) {
  return !(m->has_window_size || launcher_model_renderer_offered(m) || m->has_supersampling || m->has_antialiasing ||
           m->has_texture_filter || m->has_screen_kind || m->has_scanlines || m->has_fmv_filter ||
           m->has_frame_interp || m->has_skip_fmv || m->has_perspective || m->has_rewind ||
           aspect_labels_present(m) || m->aspects_offered != 0 || m->has_shader || m->has_scaling_filter ||
           m->has_affine_filter || m->has_frame_blend || m->has_vsync || m->has_run_ahead ||
           m->display_layout_count > 0 || m->has_integer_scale || m->has_hdpack);
}

// The audio counterpart of video_basic, used by draw_settings to choose the 240-pixel box.
// panel_audio_draw spells out the same three conditions in the opposite sense, so the two have to
// change together.
bool audio_basic(const LauncherModel *m) {
  return !m->has_spu_hq && m->language_count <= 0 && m->audio_device_count <= 0;
}

// Tests just the flags whose rows exist in draw_full_list alone; one of them is enough to select
// the full list. It is a subset of video_basic's list, so a profile with only has_shader still
// gets the compact list although its panel is no longer basic.
bool compact_list(const LauncherModel *m) {
  return !(m->has_window_size || launcher_model_renderer_offered(m) || m->has_supersampling || m->has_antialiasing ||
           m->has_texture_filter || m->has_screen_kind || m->has_scanlines || m->has_fmv_filter ||
           m->has_frame_interp || m->has_skip_fmv || m->has_perspective || m->has_rewind);
}

// ImGui flips only the local copy `v`. The model changes through `toggle`, which gets no value and
// so must flip the setting itself. The `id` arguments begin with "##", which keeps ImGui from
// drawing a second label next to the box. The tooltip test reads the last item, so it has to stay
// right after the checkbox.
void checkbox_row(const LauncherTheme &t, const char *label, const char *id, bool on, void (*toggle)(LauncherModel *),
                  LauncherModel *m, const char *tooltip = nullptr) {
  settings_row(t, label, frame_h());
  bool v = on;
  if (ImGui::Checkbox(id, &v)) toggle(m);
  if (tooltip && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", tr(tooltip));
}

// The button text is also its ImGui id. Two rows showing the same word in one window, such as two
// settings that both read "Off", would share an id, which is why several callers wrap this in
// PushID and PopID. The text is drawn as given, so a caller that wants it translated does that
// first.
bool button_row(const LauncherTheme &t, const char *label, const char *text, float w = 150) {
  settings_row(t, label, w);
  return ImGui::Button(text, ImVec2(w, 30));
}

// Applies to the item drawn just before the call, so nothing may be drawn in between. Without
// flags it shows with no hover delay; for a disabled item the caller has to pass
// ImGuiHoveredFlags_AllowWhenDisabled, since ImGui otherwise reports no hover.
void tooltip_at_once(const char *text, ImGuiHoveredFlags flags = 0) {
  if (ImGui::IsItemHovered(flags)) ImGui::SetTooltip("%s", tr(text));
}

void hdpack_browse_line(LauncherModel *m, const LauncherTheme &t) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD texture pack"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, 14);
  const char *dir = m->settings.hdpack_dir;
  char shown[192];
  // The path gets what the 78-pixel Browse button and a small gap leave over, but at least 50
  // pixels. With 400 pixels available and a gap of 8 that is 400 - 78 - 8 = 314.
  elide_left(dir[0] ? dir : tr("(not set)"), std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - t.gap_small),
             shown, sizeof(shown));
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, shown);
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 78);
  // The callback may receive null, and then the folder stays as it was. It captures the model
  // pointer by value, so it does not depend on this function's locals, but the model has to live
  // until the pick is finished.
  if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
    ui_pick_folder(m, tr("Select HD pack folder (contains hires.txt)"), [m](const char *path) {
      if (path) launcher_model_set_hdpack_dir(m, path);
    });
}

void hdpack_name_line(LauncherModel *m, const LauncherTheme &t) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD textures"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, 14);
  const char *dir = m->settings.hdpack_dir;
  const char *name = dir;
  const size_t n = strlen(dir);
  // Finds the last folder name by moving `name` past each separator, of either slash kind.
  // Stopping one short of the end ignores a trailing separator, which would otherwise leave an
  // empty name: "C:/packs/hd/" gives "hd/". An empty path never enters the loop.
  for (size_t i = 0; i + 1 < n; i++)
    if (dir[i] == '/' || dir[i] == '\\') name = dir + i + 1;
  char shown[192];
  elide_left(dir[0] ? name : tr("(none selected)"), ImGui::GetContentRegionAvail().x, shown, sizeof(shown));
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, shown);
  // The row shows only the last part of the path, so the tooltip carries the whole of it. With no
  // folder set there is nothing to add.
  if (dir[0]) tooltip_at_once(dir);
}

void frame_blend_row(LauncherModel *m, const LauncherTheme &t) {
  checkbox_row(t, "Frame blending", "##frame_blend", m->settings.frame_blend != 0, launcher_model_toggle_frame_blend, m,
               "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n"
               "(thrusters, explosions) as a CRT would; costs a\nlittle motion ghosting.");
}

void affine_row(LauncherModel *m, const LauncherTheme &t) {
  checkbox_row(t, "Affine background smoothing", "##affine_filter", m->settings.affine_filter != 0,
               launcher_model_toggle_affine_filter, m);
}

void integer_scale_row(LauncherModel *m, const LauncherTheme &t) {
  checkbox_row(t, "Integer scaling", "##intscale", m->settings.integer_scale != 0, launcher_model_toggle_integer_scale,
               m);
}

void screen_layout_row(LauncherModel *m, const LauncherTheme &t) {
  // The button's id comes from the current layout's label, so the pushed id keeps it apart from
  // another row that happens to show the same text.
  ImGui::PushID("screen_layout");
  if (button_row(t, "Screen layout", launcher_model_display_layout_label(m), 180))
    launcher_model_cycle_display_layout(m);
  ImGui::PopID();
}

void linear_filter_row(LauncherModel *m, const LauncherTheme &t) {
  checkbox_row(t, "Linear filtering", "##filter", m->settings.linear_filtering != 0, launcher_model_toggle_filter, m);
}

void draw_compact_list(LauncherModel *m, const LauncherTheme &t) {
  row_window_scale(m, t);
  row_fullscreen(m, t);
  if (m->display_layout_count > 0) screen_layout_row(m, t);
  draw_aspect_row(m, t);
  if (m->has_integer_scale) integer_scale_row(m, t);
  // The scaling filter takes the place of the linear filtering checkbox, so exactly one of the two
  // rows is drawn.
  if (m->has_scaling_filter) {
    if (button_row(t, "Scaling filter", launcher_model_scaling_filter_label(m), 180))
      launcher_model_cycle_scaling_filter(m);
  } else {
    linear_filter_row(m, t);
  }
  if (m->has_affine_filter) affine_row(m, t);
  if (m->has_frame_blend) frame_blend_row(m, t);
  if (m->has_run_ahead) row_run_ahead(m, t);
  // This list offers VSync as a plain switch although the setting has more than two values. 2 is
  // Off and anything else ticks the box, so an Adaptive setting (3) also reads as on here.
  if (m->has_vsync)
    checkbox_row(t, "VSync", "##vsync", m->settings.vsync != 2, launcher_model_toggle_vsync, m,
                 "On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest "
                 "display latency, may tear.\n\nThe runtime still paces frames to the console's own rate either "
                 "way, so Off does not run the game fast.");
  draw_shader_row(m, &t);
  if (m->has_hdpack) hdpack_browse_line(m, t);
}

void draw_full_list(LauncherModel *m, const LauncherTheme &t) {
  // A reference, not a copy: the conditions further down read the settings as they stand at that
  // moment, including what an earlier row's operation may have changed in the same frame.
  HostSettings &s = m->settings;
  if (m->has_window_size) {
    if (button_row(t, "Window size", launcher_model_window_size_label(m))) launcher_model_cycle_window_size(m);
  } else {
    row_window_scale(m, t);
  }
  if (m->has_integer_scale) integer_scale_row(m, t);
  if (launcher_model_renderer_offered(m)) {
    settings_row(t, "Renderer", 150);
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo("##renderer", launcher_model_renderer_label(m))) {
      for (int i = 0; i < launcher_model_renderer_count(m); i++) {
        const char *label = launcher_model_renderer_label_at(m, i);
        // A renderer without a label is left out of the list, but `i` still counts it. The index
        // passed to the model therefore stays the model's own and not the position in the visible
        // list.
        if (!label || !*label) continue;
        if (ImGui::Selectable(label, i == s.renderer_index)) launcher_model_set_renderer(m, i);
      }
      ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) ImGui::SetTooltip("%s", launcher_model_renderer_label(m));
    const char *note = launcher_model_renderer_note(m);
    if (note && *note) wrapped_in(t.text_muted, note);
  }
  if (m->has_supersampling) {
    ImGui::PushID("supersampling");
    if (button_row(t, "Supersampling", launcher_model_supersampling_label(m))) launcher_model_cycle_supersampling(m);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
      ImGui::SetTooltip("%s", tr("Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay "
                                 "(OpenGL): present quality via GPU FBO;\nCPU VRAM authority stays at 1x for "
                                 "snaps/digests."));
    ImGui::PopID();
  }
  row_fullscreen(m, t);
  if (m->display_layout_count > 0) screen_layout_row(m, t);
  draw_aspect_row(m, t);
  // One filter row at most, by priority: the scaling filter, then texture filtering, then the
  // linear filtering checkbox. A profile with both has_scaling_filter and has_texture_filter shows
  // only the first.
  if (m->has_scaling_filter) {
    if (button_row(t, "Scaling filter", launcher_model_scaling_filter_label(m))) launcher_model_cycle_scaling_filter(m);
  } else if (m->has_texture_filter) {
    if (button_row(t, "Texture filtering", launcher_model_texture_filter_label(m)))
      launcher_model_toggle_texture_filter(m);
  } else {
    linear_filter_row(m, t);
  }
  if (m->has_frame_blend) frame_blend_row(m, t);
  if (m->has_antialiasing) {
    ImGui::PushID("antialiasing");
    if (button_row(t, "Antialiasing", launcher_model_aa_label(m))) launcher_model_cycle_aa(m);
    ImGui::PopID();
  }
  if (m->has_fmv_filter) {
    ImGui::PushID("fmv_filter");
    // The FMV filter can be changed unless antialiasing is offered and set to 0. In that case a
    // greyed button reads "Nearest" and its result is ignored, so the stored FMV filter is kept
    // and shows again once antialiasing is on.
    if (!m->has_antialiasing || s.antialiasing != 0) {
      if (button_row(t, "FMV filtering", launcher_model_fmv_filter_label(m))) launcher_model_cycle_fmv_filter(m);
    } else {
      ImGui::BeginDisabled();
      button_row(t, "FMV filtering", tr("Nearest"));
      ImGui::EndDisabled();
      // The greyed button counts as hovered only with AllowWhenDisabled; without the flag the
      // explanation would never appear.
      tooltip_at_once("Antialiasing is off, so video is presented with hard pixels.",
                      ImGuiHoveredFlags_AllowWhenDisabled);
    }
    ImGui::PopID();
  }
  if (m->has_affine_filter) affine_row(m, t);
  draw_shader_row(m, &t);
  if (m->has_perspective) {
    // Built by hand where checkbox_row would nearly do, because that helper's tooltip waits for
    // the normal hover delay and this one shows at once.
    settings_row(t, "Perspective textures", frame_h());
    bool v = s.perspective_texturing != 0;
    if (ImGui::Checkbox("##persptex", &v)) launcher_model_toggle_perspective_texturing(m);
    tooltip_at_once("Interpolates textures with perspective, which stops large floors and walls from warping as the "
                    "camera moves.\n\nApplied only to polygons the runtime can prove came from the 3D pipeline, so 2D "
                    "art and menus are left alone.");
  }
  if (m->has_screen_kind) {
    if (button_row(t, "Screen model", launcher_model_screen_kind_label(m), 220)) launcher_model_cycle_screen_kind(m);
  }
  if (m->has_scanlines) {
    ImGui::AlignTextToFramePadding();
    text_in(t.text_muted, tr("Scanlines"));
    ImGui::SameLine(0, t.gap);
    bool v = s.scanlines != 0;
    if (ImGui::Checkbox("##scanlines", &v)) launcher_model_toggle_scanlines(m);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
      ImGui::SetTooltip("%s", tr("Darkens the gaps between display lines for a CRT look.\nApplied at the console's own "
                                 "scanline pitch; cleanest when the\nwindow is at least twice the console's line count "
                                 "tall."));
    // The strength slider exists only while scanlines are on. It works on a local percentage from
    // 1 to 100 and calls the model only in frames where ImGui reports a change.
    if (s.scanlines) {
      ImGui::PushID("scanline_strength");
      ImGui::AlignTextToFramePadding();
      text_in(t.text_muted, tr("Scanline strength"));
      ImGui::SameLine(0, t.gap);
      int pct = launcher_model_scanline_strength_pct(m);
      ImGui::SetNextItemWidth(150);
      if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%")) launcher_model_set_scanline_strength_pct(m, pct);
      ImGui::PopID();
    }
  }
  // Interpolation is offered only when the chosen renderer is not index 0; with index 0 the row
  // disappears while the stored setting stays untouched. The presentation target below depends in
  // turn on interpolation being on.
  if (m->has_frame_interp && s.renderer_index != 0) {
    // A lambda without captures converts to the plain function pointer that checkbox_row takes,
    // and it drops whatever the model operation may return.
    checkbox_row(t, "Frame interpolation", "##fi", s.frame_interp != 0,
                 [](LauncherModel *mm) { launcher_model_toggle_frame_interp(mm); }, m);
    if (s.frame_interp) {
      if (button_row(t, "Presentation target", launcher_model_interp_fps_label(m))) launcher_model_cycle_interp_fps(m);
    }
  }
  if (m->has_vsync) {
    // The table is in display order, not in order of value: Off is 2, On is 1 and Adaptive is 3.
    // These numbers go into the setting, and the compact list's checkbox relies on 2 meaning Off,
    // so reordering entries is harmless but renumbering them is not.
    static const Choice kVsync[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};
    settings_row(t, "VSync", 150);
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo("##vsync_mode", launcher_model_vsync_label(m))) {
      for (const Choice &c : kVsync)
        if (ImGui::Selectable(tr(c.label), c.value == s.vsync)) launcher_model_set_vsync(m, c.value);
      ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
      ImGui::SetTooltip("%s", tr("On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately "
                                 "\xE2\x80\x94 lowest display latency, may tear.\nAdaptive: vsync while the game keeps "
                                 "up, immediate when it drops below the refresh rate.\n\nThe runtime still paces "
                                 "frames to the console's own rate either way, so Off does not run the game fast."));
  }
  if (m->has_skip_fmv)
    checkbox_row(t, "Skip FMVs", "##skipfmv", s.skip_fmv != 0,
                 [](LauncherModel *mm) { launcher_model_toggle_skip_fmv(mm); }, m);
  if (m->has_rewind) {
    checkbox_row(t, "Rewind", "##rewind_enabled", s.rewind_enabled != 0, launcher_model_toggle_rewind_enabled, m,
                 "Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps whole-machine "
                 "snapshots in memory,\nwhich costs hundreds of MB and a capture every few frames.\nTurning it off "
                 "frees that immediately.");
    // Only the depth and interval buttons are greyed; the Rewind checkbox lies outside so that it
    // can be switched back on. The two tooltips do not pass AllowWhenDisabled, so they appear only
    // while rewind is enabled. EndDisabled is owed even when the condition is false.
    ImGui::BeginDisabled(s.rewind_enabled == 0);
    if (button_row(t, "Rewind buffer", launcher_model_rewind_depth_label(m))) launcher_model_cycle_rewind_depth(m);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
      ImGui::SetTooltip("%s", tr("How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few "
                                 "MB of machine state.\nTakes effect on the next launch."));
    if (button_row(t, "Rewind interval", launcher_model_rewind_interval_label(m)))
      launcher_model_cycle_rewind_interval(m);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
      ImGui::SetTooltip("%s", tr("Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 "
                                 "when this is sparser.\nTakes effect on the next launch."));
    ImGui::EndDisabled();
  }
  if (m->has_run_ahead) row_run_ahead(m, t);
  if (m->has_hdpack) hdpack_name_line(m, t);
}

// A child whose own background is clear; its panel draws the frame.
void begin_wrap(const char *id, float width, float fixed_h) {
  // A fixed_h above 0 gives a box of exactly that height; 0 lets the child grow with its content.
  // The clear colour stays pushed until end_wrap, so child windows opened in between inherit it
  // unless they push their own.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  if (fixed_h > 0)
    ImGui::BeginChild(id, ImVec2(width, fixed_h), false, ImGuiWindowFlags_NoScrollbar);
  else
    ImGui::BeginChild(id, ImVec2(width, 0), ImGuiChildFlags_AutoResizeY);
}

// Must follow each begin_wrap, with the same height. ImGui requires EndChild whatever BeginChild
// returned, and the colour pushed by begin_wrap is popped only after the child is closed.
void end_wrap(float fixed_h) {
  if (fixed_h > 0)
    ImGui::EndChild();
  else
    ImGui::EndChild();
  ImGui::PopStyleColor();
}

// A panel frame: fills its parent in the two-column basic case, else
// follows its content.
void begin_frame(const char *id, bool fill) {
  // A size of 0 by 0 without auto-resize takes all the room left in the parent, so `fill` belongs
  // inside a wrapper with a fixed height. Scrolling is off in that case and content beyond the
  // height is cut, which is why callers set it only for the basic panels.
  if (fill)
    ImGui::BeginChild(id, ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  else
    ImGui::BeginChild(id, ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
}

void end_frame(bool fill) {
  if (fill)
    ImGui::EndChild();
  else
    ImGui::EndChild();
}

}  // namespace

// Any scale of 1 or less counts as 1x, and because the setter runs every time the row is drawn, a
// stored 0 is passed on as 1 without a click. A scale above the table, such as 8, shows an empty
// preview and is handed back unchanged.
void row_window_scale(LauncherModel *m, const LauncherTheme &t) {
  const int cur = m->settings.window_scale;
  const int sel = cur > 1 ? cur : 1;
  const char *preview = cur <= 1 ? "1x" : choice_label(kScaleChoices, cur);
  settings_row(t, "Window scale", 150);
  launcher_model_set_scale(m, choice_combo("##window_scale", preview, kScaleChoices, sel, sel));
}

void row_fullscreen(LauncherModel *m, const LauncherTheme &t) {
  const int cur = m->settings.fullscreen;
  settings_row(t, "Fullscreen", 150);
  // The setter is called in every frame that draws the row, not only on a pick; without a pick it
  // receives the value the setting already has.
  launcher_model_set_fullscreen(m, choice_combo("##fullscreen", choice_label(kFullscreenChoices, cur),
                                                kFullscreenChoices, cur, cur));
}

void row_run_ahead(LauncherModel *m, const LauncherTheme &t) {
  const int cur = m->settings.run_ahead;
  settings_row(t, "Run-ahead", 150);
  const int v = choice_combo("##run_ahead", choice_label(kRunAheadChoices, cur), kRunAheadChoices, cur, cur);
  // The hover test has to come directly after the combo, since it asks about the last item. The
  // value is therefore held in `v` and stored only after the tooltip.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
    ImGui::SetTooltip("%s", tr("Emulate ahead and show a frame from the future, so\nthe game's own input lag is "
                               "hidden. Each frame of depth\ncosts one extra emulated frame -- start at 1.\n\nLocal "
                               "only: the runtime turns it off during netplay,\nwhere a peer's input cannot be "
                               "predicted."));
  launcher_model_set_run_ahead(m, v);
}

void draw_aspect_row(LauncherModel *m, const LauncherTheme &t) {
  // The row needs either a list of labels or a nonzero aspects_offered. With neither there is
  // nothing to cycle, so the callers need no test of their own.
  if (!aspect_labels_present(m) && m->aspects_offered == 0) return;
  const char *label = m->aspect_row_label && *m->aspect_row_label ? m->aspect_row_label : "Aspect ratio";
  const char *exp = tr("EXPERIMENTAL");
  // As wide as the longest choice, so that the button keeps its size while
  // it cycles.
  float bw = fit_button_w(launcher_model_aspect_label(m), 180);
  // Each pass feeds the width so far back in as the minimum for the next label. Null entries are
  // skipped, and the test in the loop condition keeps a missing array from being read. With only
  // aspects_offered set, the width comes from the current label alone.
  for (int i = 0; aspect_labels_present(m) && i < m->aspect_label_count; i++)
    if (m->aspect_labels[i]) bw = fit_button_w(m->aspect_labels[i], bw);
  // The row reserves room for the warning word as well: with a 180-pixel button and a word 96
  // pixels wide, 180 + 96 + 8 = 284. The 8 is the spacing used by the SameLine before the word, so
  // the two must match.
  const float w = m->aspect_experimental ? bw + ImGui::CalcTextSize(exp).x + 8 : bw;
  ImGui::PushID("aspect_ratio");
  settings_row(t, label, w);
  if (ImGui::Button(launcher_model_aspect_label(m), ImVec2(bw, 30))) launcher_model_cycle_aspect(m);
  if (m->aspect_experimental) {
    ImGui::SameLine(0, 8);
    text_in(t.warn, exp);
  }
  if (m->aspect_help && *m->aspect_help && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
    ImGui::SetTooltip("%s", tr(m->aspect_help));
  ImGui::PopID();
}

void draw_display_controls(LauncherModel *m, const LauncherTheme &t) {
  eyebrow_tracked("DISPLAY");
  if (compact_list(m))
    draw_compact_list(m, t);
  else
    draw_full_list(m, t);
}

void panel_video_draw(LauncherModel *m, const LauncherTheme *t) {
  // Has to agree with the height draw_settings chose for the wrapper: a filling frame goes with
  // the 240-pixel box, a growing frame with the automatic one. draw_settings sets
  // g_settings_two_col before it draws any panel, so both see the same value in a frame.
  const bool fill = g_settings_two_col && video_basic(m);
  begin_frame("disp", fill);
  draw_display_controls(m, *t);
  end_frame(fill);
}

namespace {

// The MSU-1 music switch, its help mark and the music folder with its
// Browse button at the right edge.
void draw_msu1_row(LauncherModel *m, const LauncherTheme &t) {
  bool on = m->settings.msu1_enabled != 0;
  if (ImGui::Checkbox(tr("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
  if (m->msu1_help && *m->msu1_help) {
    ImGui::SameLine(0, 6);
    text_in(t.accent, "(?)");
    if (ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      // Wraps the help text 360 pixels from its left edge; without a wrap position the tooltip
      // would become as wide as the longest line.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360);
      ImGui::TextUnformatted(tr(m->msu1_help));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
  }
  ImGui::SameLine(0, 14);
  const char *dir = m->settings.msu1_dir;
  char shown[192];
  elide_left(dir[0] ? dir : tr("(not set)"), std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - t.gap_small),
             shown, sizeof(shown));
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, shown);
  ImGui::SameLine(0, 0);
  // Moves the cursor so that the 78-pixel button ends at the right edge: with 200 pixels left it
  // moves 122. When too little is left, as with 80 pixels, the small gap wins and the button still
  // keeps its distance from the path.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(t.gap_small, ImGui::GetContentRegionAvail().x - 78));
  // The part after "##" belongs to the id and is not displayed, which keeps this button apart from
  // another Browse in the same window. The whole string, suffix included, is what goes to tr().
  if (ImGui::Button(tr("Browse##msu1"), ImVec2(78, 30))) {
    ui_pick_folder(m, tr("Select MSU-1 music folder"), [m](const char *path) {
      if (path) launcher_model_set_msu1_dir(m, path);
    });
  }
}

}  // namespace

void draw_audio_controls(LauncherModel *m, const LauncherTheme &t) {
  HostSettings &s = m->settings;
  eyebrow_tracked("AUDIO");
  // The row is hidden only when a profile is present and asks for it; without a profile it is
  // shown.
  if (!m->profile || !m->profile->hide_sample_rate) {
    if (button_row(t, "Sample rate", launcher_model_freq_label(m))) launcher_model_cycle_freq(m);
  }
  settings_row(t, "Volume", 150);
  ImGui::PushID("vol");
  ImGui::BeginGroup();
  const bool minus = ImGui::Button("-", ImVec2(32, 30));
  ImGui::SameLine(0, 6);
  char pct[16];
  snprintf(pct, sizeof(pct), "%d%s", s.volume, "%");
  const float tw = ImGui::CalcTextSize(pct).x;
  const float x = ImGui::GetCursorPosX();
  // Centres the number in a field 74 pixels wide, so a text of 30 pixels starts 22 in. The plus
  // button is then placed from `x` and not from the text's end, so it does not shift between "5%"
  // and "100%". The parts add up to 32 + 6 + 74 + 6 + 32 = 150, the width given to settings_row.
  ImGui::SetCursorPosX(x + (74 - tw) * 0.5f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(pct);
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(x + 74 + 6);
  const bool plus = ImGui::Button("+", ImVec2(32, 30));
  ImGui::EndGroup();
  ImGui::PopID();
  // Applied after the whole group is drawn, so the percentage shown belongs to the volume this
  // frame started with. Each press asks for a step of 5; no limit is checked here.
  if (plus)
    launcher_model_volume_delta(m, 5);
  else if (minus)
    launcher_model_volume_delta(m, -5);
  if (m->audio_device_count > 0 && m->audio_devices) {
    ImGui::AlignTextToFramePadding();
    text_in(t.text_muted, tr("Output device"));
    ImGui::SameLine(0, t.gap);
    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##audiodev", launcher_model_audio_device_label(m))) {
      // An empty audio_device stands for the system default, so this entry is the selected one
      // when no name is stored. Choosing it passes null instead of a name.
      if (ImGui::Selectable(tr("(system default)"), s.audio_device[0] == 0)) launcher_model_set_audio_device(m, nullptr);
      for (int i = 0; i < m->audio_device_count; i++) {
        const char *name = m->audio_devices[i];
        if (!name || !*name) continue;
        // Two devices may report the same name, and the name is the Selectable's id, so the index
        // is pushed to keep them apart. The stored choice is the name alone, which means that both
        // twins would appear selected.
        ImGui::PushID(i);
        if (ImGui::Selectable(name, strcmp(name, s.audio_device) == 0)) launcher_model_set_audio_device(m, name);
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  }
  if (m->has_spu_hq)
    checkbox_row(t, "High-quality SPU", "##spuhq", s.spu_hq != 0, launcher_model_toggle_spu_hq, m);
  if (m->has_msu1) draw_msu1_row(m, t);
  if (m->language_count > 0) {
    ImGui::Dummy(ImVec2(0, 6));
    eyebrow_tracked("LOCALIZATION");
    if (button_row(t, "Language", launcher_model_language_label(m))) launcher_model_cycle_language(m);
  }
}

void panel_audio_draw(LauncherModel *m, const LauncherTheme *t) {
  // Not growing comes out as two columns and no extra audio rows, the same case in which
  // draw_settings gives the wrapper its 240 pixels. In a single column the frame always follows
  // its content.
  const bool grow = m->has_spu_hq || m->language_count > 0 || m->audio_device_count > 0 || !g_settings_two_col;
  begin_frame("audio", !grow);
  draw_audio_controls(m, *t);
  end_frame(!grow);
}

void draw_system_controls(LauncherModel *m, const LauncherTheme &t) {
  eyebrow_tracked("SYSTEM");
  const bool gba = m->profile && strcmp(m->profile->id, "gba") == 0;
  const bool psx = m->profile && strcmp(m->profile->id, "psx") == 0;
  const char *bios = m->settings.bios_path;
  ImGui::AlignTextToFramePadding();
  const char *label = tr("BIOS");
  text_in(t.text_muted, label);
  ImGui::SameLine(0, t.gap);
  char shown[600];
  // An empty BIOS path is a valid state and is worded by system: the GBA profile says that one is
  // required, the others name OpenBIOS. The placeholder is drawn muted and a real path in the
  // normal text colour.
  elide_left(bios[0] ? bios : tr(gba ? "Retail GBA BIOS required" : "OpenBIOS"),
             std::max(50.0f, ImGui::GetContentRegionAvail().x - 96 - t.gap_small), shown, sizeof(shown));
  text_in(bios[0] ? t.text : t.text_muted, shown);
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(t.gap_small, ImGui::GetContentRegionAvail().x - 96));
  if (ImGui::Button(tr("Browse##bios"), ImVec2(96, 34)))
    request_bios_picker(m, tr(gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file"), false);
  // Without a selected BIOS there is nothing to clear, so only the PSX profile continues. The
  // return comes before Indent, which leaves no indentation to undo.
  if (!psx && !bios[0]) return;
  const float indent = ImGui::CalcTextSize(label).x + t.gap;
  ImGui::Indent(indent);
  if (psx) {
    // An empty path already means OpenBIOS, so the button is active only while another BIOS is
    // selected, and pressing it requests the empty path. The same flag picks the tooltip, which
    // also shows on the greyed button.
    const bool has_path = bios[0] != 0;
    ImGui::BeginDisabled(!has_path);
    if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", tr(has_path ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected."));
    if (m->pgo_optimize_cb) {
      ImGui::Dummy(ImVec2(0, 14));
      ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t.text_muted));
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe "
                                "for rollback netplay — each peer may optimize independently."));
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
      ImGui::Dummy(ImVec2(0, 8));
      // A disc counts as ready when one is selected, its path is not empty and its size label is
      // something other than the "--" placeholder. A running setup job blocks the button
      // separately, so the tooltip can tell the two reasons apart.
      const bool ready = m->media_selected && m->rom_path[0] && strcmp(m->media_size_label, "--") != 0;
      const bool enabled = ready && !m->setup_job_running;
      ImGui::BeginDisabled(!enabled);
      if (ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0, 34))) launcher_model_request_pgo_optimize(m);
      ImGui::EndDisabled();
      if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        // When both obstacles apply, the running job is named first: with no disc and a job in
        // progress the tip says that a build job is already running.
        const char *tip = enabled ? "Instrument → play intro (~3 min) → rebuild with PGO. Uses existing generated C "
                                    "(no setup wizard)."
                          : m->setup_job_running ? "A build job is already running."
                                                 : "Select a disc image first.";
        ImGui::SetTooltip("%s", tr(tip));
      }
    }
  } else {
    if (ImGui::Button(tr("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", tr(gba ? "Remove this selection. A retail GBA BIOS is required before the game can "
                                       "launch."
                                     : "Stop using this BIOS and go back to the one included with this build."));
  }
  ImGui::Unindent(indent);
}

void panel_system_draw(LauncherModel *m, const LauncherTheme *t) {
  ImGui::BeginChild("system", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY);
  // The larger padding covers everything draw_system_controls draws. Since it is pushed and popped
  // here, that function's early return cannot leave the style stack unbalanced.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
  draw_system_controls(m, *t);
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

namespace {

// One editable text row of the solar panel.
void solar_text_row(LauncherModel *m, const LauncherTheme &t, const char *label, const char *value, const char *empty,
                    bool empty_muted, bool *editing, char *buf, size_t size, const char *field, float min_w,
                    const char *edit, const char *save, const char *cancel,
                    void (*store)(LauncherModel *, const char *)) {
  ImGui::AlignTextToFramePadding();
  text_in(t.text_muted, tr(label));
  ImGui::SameLine(0, t.gap);
  const float right = ImGui::GetWindowContentRegionMax().x;
  // The row has two states, kept by the caller in `editing`. At rest it shows the value, or the
  // placeholder when that is empty, and Edit copies the value into the buffer, cut to its size.
  // From the next frame on the input field is drawn instead.
  if (!*editing) {
    text_in(value[0] || !empty_muted ? t.text : t.text_muted, value[0] ? value : tr(empty));
    ImGui::SameLine(right - 78);
    if (ImGui::Button(tr(edit), ImVec2(78, 28))) {
      snprintf(buf, size, "%s", value);
      *editing = true;
    }
    return;
  }
  // Leaves room for the Save and Cancel buttons, 78 pixels each and so 156 together, and the two
  // gaps before them, but never goes below min_w.
  ImGui::SetNextItemWidth(std::max(min_w, ImGui::GetContentRegionAvail().x - 156 - 2 * t.gap_small));
  // With this flag InputText returns true only on Enter, not on each keystroke. Typing changes
  // just the buffer; the model hears of it through Enter or Save.
  const bool enter = ImGui::InputText(field, buf, size, ImGuiInputTextFlags_EnterReturnsTrue);
  if (enter) {
    store(m, buf);
    *editing = false;
    return;
  }
  ImGui::SameLine(0, t.gap_small);
  if (ImGui::Button(tr(save), ImVec2(78, 28))) {
    store(m, buf);
    *editing = false;
  }
  ImGui::SameLine(0, t.gap_small);
  // Cancel stores nothing. The abandoned text may stay in the buffer, since the next Edit
  // overwrites it with the stored value.
  if (ImGui::Button(tr(cancel), ImVec2(78, 28))) *editing = false;
}

}  // namespace

void panel_solar_draw(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  HostSettings &s = m->settings;
  if (ImGui::BeginChild("solar", ImVec2(0, 0), kShimChildBorders | ImGuiChildFlags_AutoResizeY)) {
    eyebrow_tracked("SOLAR SENSOR");
    // Read once so that both button labels describe the same source even if the first button has
    // just changed it. The choice of rows further down reads the setting afresh.
    const int source = s.solar_source;
    ImGui::AlignTextToFramePadding();
    text_in(t.text_muted, tr("Light source"));
    // Sets the two 96-pixel buttons against the right edge: with the edge at 600 and a small gap
    // of 8 they start at 600 - 192 - 8 = 400. In a narrow panel they start one gap after the label
    // instead.
    ImGui::SameLine(std::max(ImGui::GetCursorPosX() + t.gap, ImGui::GetWindowContentRegionMax().x - 96 * 2 - t.gap_small));
    if (ImGui::Button(tr(source == 0 ? "Live \xE2\x9C\x93" : "Live"), ImVec2(96, 28)))
      launcher_model_set_solar_source(m, 0);
    tooltip_at_once("Read the current sunlight where you are.");
    ImGui::SameLine(0, t.gap_small);
    if (ImGui::Button(tr(source == 1 ? "Fixed \xE2\x9C\x93" : "Fixed"), ImVec2(96, 28)))
      launcher_model_set_solar_source(m, 1);
    tooltip_at_once("Hold a chosen level. Makes no network request.");
    ImGui::Dummy(ImVec2(0, 4));
    // A fixed source (1) needs only a level from 0 to 8, while the live source (0) needs the place
    // and the full-sun value. Any other number draws neither set of rows.
    if (s.solar_source == 1) {
      settings_row(t, "Level", 200);
      int step = s.solar_manual_step;
      ImGui::SetNextItemWidth(200);
      if (ImGui::SliderInt("##solarlevel", &step, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, step);
    } else if (s.solar_source == 0) {
      solar_text_row(m, t, "Postal code", s.solar_zip, "(not set \xE2\x80\x94 sensor stays dark)", true, &s_zip_editing,
                     s_zip_buf, sizeof(s_zip_buf), "##solarzip", 80, "Edit", "Save", "Cancel",
                     launcher_model_set_solar_zip);
      ImGui::Dummy(ImVec2(0, 4));
      // The "##cc" suffixes keep these buttons from sharing ids with the postal code row in the
      // same window. Each row has its own flag and buffer, so both can be edited at once.
      solar_text_row(m, t, "Country", s.solar_country, "us", true, &s_cc_editing, s_cc_buf, sizeof(s_cc_buf),
                     "##solarcc", 60, "Edit##cc", "Save##cc", "Cancel##cc", launcher_model_set_solar_country);
      ImGui::Dummy(ImVec2(0, 4));
      settings_row(t, "Full sun", 200);
      // A stored value of 0 or less is shown as 900, but that is only the slider's starting point;
      // nothing is written until the slider is moved.
      int full = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
      ImGui::SetNextItemWidth(200);
      if (ImGui::SliderInt("##solarfullsun", &full, 300, 1200, "%d W/m\xC2\xB2")) launcher_model_set_solar_full_sun(m, full);
      tooltip_at_once("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
    }
  }
  // Outside the if on purpose of ImGui's rule for child windows: EndChild is required even when
  // BeginChild returned false because nothing is visible.
  ImGui::EndChild();
}

void draw_settings(LauncherModel *m, const LauncherTheme *theme, float) {
  const LauncherTheme &t = *theme;
  if (m->settings_persisted) {
    ImGui::TextDisabled("%s", tr("Changes are saved when you press Play or close the launcher."));
    ImGui::Spacing();
  }
  if (m->settings_folder[0]) {
    // The program's folder cannot be written: say where everything goes.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", tr("The program's folder cannot be written; settings and saves are kept in"));
    ImGui::TextDisabled("%s", m->settings_folder);
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
  }
  const float A = ImGui::GetContentRegionAvail().x, G = t.gap;
  const float half = (A - G) * 0.5f;
  // Two columns are used only if one column holds this long label, a 150-pixel control and three
  // gaps. With a label of 200 and a gap of 20 the need is 410: a width of 900 gives halves of 440
  // and two columns, a width of 800 gives 390 and one. The label is measured translated, so the
  // language can change the layout.
  const float need = ImGui::CalcTextSize(tr("Affine background smoothing")).x + 150 + 3 * G;
  // Must be set before any panel is drawn, because the video and audio panels read it to choose
  // between a filling and a growing frame.
  g_settings_two_col = half >= need;
  const float col = g_settings_two_col ? half : A;
  const char *const *list = m->profile ? m->profile->settings_panels : nullptr;
  if (!list) return;
  const PanelSpec *video = find_composed(list, "video", m);
  const PanelSpec *audio = find_composed(list, "audio", m);
  const PanelSpec *hotkeys = find_composed(list, "hotkeys", m);
  const bool psx = m->profile && strcmp(m->profile->id, "psx") == 0;
  // The layout below is worked out in cursor coordinates, which are relative to the window and
  // include its scroll offset. The two bottoms start at the origin so that an absent panel adds no
  // height.
  const ImVec2 origin = ImGui::GetCursorPos();
  float left_bottom = origin.y, right_bottom = origin.y, right_x = origin.x;
  bool have_right = false;
  if (video) {
    const float h = g_settings_two_col && video_basic(m) ? 240.0f : 0.0f;
    begin_wrap("set_l", col, h);
    video->draw(m, theme);
    end_wrap(h);
    // The item rectangle is in screen coordinates, so the window position is taken off and the
    // scroll added to get back to cursor coordinates. A bottom edge at 500, in a window at 100
    // scrolled by 50, becomes 450. Without the scroll term the panels placed from it would drift
    // as the page scrolls.
    left_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
  }
  if (audio) {
    if (video) {
      if (g_settings_two_col)
        ImGui::SameLine(0, G);
      else
        ImGui::SetCursorPos(ImVec2(origin.x, left_bottom + G));
    }
    // Remembers where the audio column starts. In one column, or without a video panel, this is
    // the left edge, so the loop below can stack its panels under audio in either layout.
    right_x = ImGui::GetCursorPosX();
    const float h = g_settings_two_col && audio_basic(m) ? 240.0f : 0.0f;
    begin_wrap("set_r", col, h);
    audio->draw(m, theme);
    end_wrap(h);
    right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    have_right = true;
  }
  bool side_drawn = false;
  bool hotkeys_drawn = false;
  for (const char *const *id = list; *id; id++) {
    if (!**id || strcmp(*id, "video") == 0 || strcmp(*id, "audio") == 0) continue;
    const bool is_hk = strcmp(*id, "hotkeys") == 0;
    // Hotkeys join the side column only for the PSX profile. For the others they are left to the
    // end of the function, where they are drawn below everything else.
    if (is_hk && !psx) continue;
    const PanelSpec *p = find_composed(list, *id, m);
    // Apart from hotkeys, only panels assigned to column 1 are drawn by this page; a panel that
    // find_composed does not deliver is passed over.
    if (!p || (!is_hk && p->column != 1)) continue;
    if (have_right) {
      ImGui::SetCursorPos(ImVec2(right_x, right_bottom + G));
      char name[48];
      // Each wrapper needs its own child id, so the panel's name is made part of it. right_bottom
      // is then moved down to this panel's end, which puts the next one below it.
      snprintf(name, sizeof(name), "set_r_%s", *id);
      begin_wrap(name, col, 0);
      p->draw(m, theme);
      end_wrap(0);
      right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    } else {
      p->draw(m, theme);
    }
    side_drawn = true;
    if (is_hk) hotkeys_drawn = true;
  }
  // Returns to the left edge below the taller column. With the left ending at 300, the right at
  // 520 and a gap of 20, the next panel starts at 540.
  if (side_drawn && have_right) ImGui::SetCursorPos(ImVec2(origin.x, std::max(left_bottom, right_bottom) + G));
  if (hotkeys && !hotkeys_drawn) {
    // If side panels were drawn, the cursor is already below them and must not be moved. Otherwise
    // it goes under the taller of video and audio, and with neither of them hotkeys starts where
    // the page's content began.
    if (!side_drawn && (video || audio)) {
      const float bottom = std::max(left_bottom, right_bottom);
      ImGui::SetCursorPos(ImVec2(origin.x, bottom + G));
    }
    hotkeys->draw(m, theme);
  }
}

// Drops an edit in progress without storing it. Clearing the first byte is enough to make each
// buffer an empty string, and draw_settings works out the column flag again in its next frame.
void launcher_settings_page_reset() {
  g_settings_two_col = false;
  s_zip_editing = s_cc_editing = false;
  s_zip_buf[0] = s_cc_buf[0] = 0;
}
