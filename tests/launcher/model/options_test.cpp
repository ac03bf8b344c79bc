// Video, audio and system options: clamps, cycles, gates and labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/model/launcher_options.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// A model whose host offers every option of the settings pages.
std::unique_ptr<LauncherModel> offering_model(LauncherHostDescriptor d = snes_descriptor()) {
  // The descriptor arrives by value, so switching these flags on changes this function's copy and
  // leaves the caller's descriptor as it was.
  d.offers_scaling_filter = d.offers_vsync = d.offers_rewind = d.offers_scanlines = d.offers_shader_presets = 1;
  d.offers_renderer = d.offers_fmv_filtering = d.offers_frame_blend = d.offers_run_ahead = 1;
  return init_model(nullptr, &d);
}

// Each table row puts a start value straight into a setting, runs one step and compares. The rows
// also cover start values outside the cycle: 22050 Hz goes to 32000, a window of 1000 goes to 1280
// as if it had been 960, and supersampling 9 goes to 1 as if it had been 4.
TEST(LauncherOptions, CyclesAndClamps) {
  auto m = offering_model();
  HostSettings &s = m->settings;
  // One row of the table. The field points into the model's settings, so the model must outlive
  // the rows. The two lists run in parallel: the loop counts by the first and indexes the second
  // with the same number, so they need equal lengths.
  struct Cycle {
    const char *name;
    int32_t *field;
    void (*step)(LauncherModel *);
    std::vector<int> from, to;
  } cycles[] = {
      {"freq", &s.audio_freq, launcher_model_cycle_freq, {32000, 44100, 48000, 32040, 22050}, {44100, 48000, 32040, 32000, 32000}},
      {"aa", &s.antialiasing, launcher_model_cycle_aa, {0, 2, 4, 8, 6}, {2, 4, 8, 0, 0}},
      {"window size", &s.window_size, launcher_model_cycle_window_size, {960, 1920, 1000}, {1280, 960, 1280}},
      {"supersampling", &s.supersampling, launcher_model_cycle_supersampling, {1, 4, 0, 9}, {2, 1, 2, 1}},
      {"interp fps", &s.interp_fps, launcher_model_cycle_interp_fps, {0, 240, 100}, {90, 0, 90}},
      {"rewind interval", &s.rewind_interval, launcher_model_cycle_rewind_interval, {15, 30, 2}, {30, 1, 30}},
      {"rewind depth", &s.rewind_depth, launcher_model_cycle_rewind_depth, {200, 75}, {50, 100}},
      {"vsync", &s.vsync, launcher_model_cycle_vsync, {1, 3, 7}, {2, 1, 2}},
      {"fmv filter", &s.fmv_filter, launcher_model_cycle_fmv_filter, {4, 0}, {1, 1}},
      {"screen kind", &s.screen_kind, launcher_model_cycle_screen_kind, {3, -2, 9}, {0, 1, 0}},
  };
  for (Cycle &c : cycles) {
    for (size_t i = 0; i < c.from.size(); i++) {
      *c.field = c.from[i];
      c.step(m.get());
      EXPECT_EQ(*c.field, c.to[i]) << c.name << " from " << c.from[i];
    }
  }
  // The setter clamps to 1..6, so 7 becomes 6 and -3 becomes 1, whereas the cycle wraps from 6 to
  // 1 and returns the new value.
  launcher_model_set_scale(m.get(), 7);
  EXPECT_EQ(s.window_scale, 6);
  launcher_model_set_scale(m.get(), -3);
  EXPECT_EQ(s.window_scale, 1);
  s.window_scale = 6;
  EXPECT_EQ(launcher_model_cycle_scale(m.get()), 1);
  // A negative mode steps as if it were 0, giving 1. The toggle then starts from that 1 and
  // returns 0.
  s.fullscreen = -1;
  EXPECT_EQ(launcher_model_cycle_fullscreen(m.get()), 1);
  EXPECT_EQ(launcher_model_toggle_fullscreen(m.get()), 0);
  // 97 + 5 = 102, which is cut to the upper limit of 100.
  s.volume = 97;
  launcher_model_volume_delta(m.get(), 5);
  EXPECT_EQ(s.volume, 100);
  // Both calls are out of range and must be ignored, not clamped. The expected 2 is what the
  // table's vsync row left behind, its last step having gone from 7 to 2, so changing that row
  // changes this check too.
  launcher_model_set_vsync(m.get(), 0);
  launcher_model_set_vsync(m.get(), 4);
  EXPECT_EQ(s.vsync, 2);
  s.rewind_interval = 30;
  EXPECT_STREQ(launcher_model_rewind_interval_label(m.get()), "30");
  // 6 is not a step of the antialiasing cycle, so the label falls back to a plain "On" instead of
  // naming a sample count.
  s.antialiasing = 6;
  EXPECT_STREQ(launcher_model_aa_label(m.get()), "On");
}

// With no host descriptor the options are not offered, so setters, toggles and cycles must return
// without touching the settings. The values checked below are therefore the ones the model started
// with.
TEST(LauncherOptions, GatesLeaveUnofferedOptionsAlone) {
  auto m = init_model(nullptr, nullptr);
  HostSettings &s = m->settings;
  // Written directly, past the gate, so that the three calls below have a known value to leave
  // alone.
  s.vsync = 1;
  launcher_model_set_vsync(m.get(), 2);
  launcher_model_toggle_vsync(m.get());
  launcher_model_cycle_vsync(m.get());
  EXPECT_EQ(s.vsync, 1);
  launcher_model_cycle_rewind_depth(m.get());
  launcher_model_toggle_frame_blend(m.get());
  launcher_model_set_run_ahead(m.get(), 3);
  launcher_model_toggle_scanlines(m.get());
  launcher_model_set_shader_path(m.get(), "crt.glslp");
  EXPECT_EQ(s.rewind_depth, 50);
  EXPECT_EQ(s.frame_blend, 0);
  EXPECT_EQ(s.run_ahead, 0);
  EXPECT_EQ(s.scanlines, 0);
  EXPECT_STREQ(s.shader, "");
  EXPECT_EQ(launcher_model_ws_cells_delta(m.get(), 1), 0);
  EXPECT_EQ(s.ws_cells, 0);

  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "SEGA GENESIS";
  auto g = init_model(nullptr, &d);
  // For this console name the cell count can be changed. One step up from 0 lands on 9 rather than
  // 1, and 9 + 40 = 49 is cut to 16.
  g->settings.ws_cells = 0;
  EXPECT_EQ(launcher_model_ws_cells_delta(g.get(), 1), 9);
  EXPECT_EQ(launcher_model_ws_cells_delta(g.get(), 40), 16);
}

TEST(LauncherOptions, FiltersScanlinesAndShader) {
  auto m = offering_model();
  HostSettings &s = m->settings;
  // Linear filtering and sharp scaling exclude each other: switching the first on must clear the
  // second.
  s.linear_filtering = 0;
  s.sharp_scaling = 1;
  launcher_model_toggle_filter(m.get());
  EXPECT_EQ(s.linear_filtering, 1);
  EXPECT_EQ(s.sharp_scaling, 0);
  // The pointers are compared only after the loop, so this also relies on a label's text surviving
  // later label calls. One shared buffer would make the three entries equal.
  const char *labels[3];
  for (int i = 0; i < 3; i++) {
    launcher_model_cycle_scaling_filter(m.get());
    labels[i] = launcher_model_scaling_filter_label(m.get());
  }
  EXPECT_STREQ(labels[0], "Sharp fractional");
  EXPECT_STREQ(labels[1], "Nearest");
  EXPECT_STREQ(labels[2], "Linear");

  // Switching scanlines on at strength 0 would show nothing, so the toggle raises the strength to
  // 50. A strength already set, 30 below, is kept.
  s.scanline_strength = 0;
  launcher_model_toggle_scanlines(m.get());
  EXPECT_EQ(s.scanline_strength, 50);
  // Switched off again by hand so that the next toggle is once more a switch-on.
  s.scanlines = 0;
  s.scanline_strength = 30;
  launcher_model_toggle_scanlines(m.get());
  EXPECT_EQ(s.scanline_strength, 30);
  // The percentage has a lower limit of 1, so -5 does not reach 0.
  launcher_model_set_scanline_strength_pct(m.get(), -5);
  EXPECT_EQ(launcher_model_scanline_strength_pct(m.get()), 1);

  // 600 characters are cut to 511. With a path set, the output method is expected at 2 and the
  // renderer at 1, which is "OpenGL" in the built-in list.
  const std::string long_path(600, 'p');
  launcher_model_set_shader_path(m.get(), long_path.c_str());
  EXPECT_EQ(strlen(s.shader), 511u);
  EXPECT_EQ(s.output_method, 2);
  EXPECT_EQ(s.renderer_index, 1);
  launcher_model_clear_shader_path(m.get());
  EXPECT_STREQ(s.shader, "");
}

TEST(LauncherOptions, Renderers) {
  // Without host lists: two built-in names.
  auto m = offering_model();
  EXPECT_EQ(launcher_model_renderer_count(m.get()), 2);
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 0), "Software");
  EXPECT_STREQ(launcher_model_renderer_label_at(m.get(), 1), "OpenGL");
  // An index past the end is clamped to the last entry, here 1, and the toggle wraps from there to
  // 0.
  launcher_model_set_renderer(m.get(), 5);
  EXPECT_EQ(m->settings.renderer_index, 1);
  launcher_model_toggle_renderer(m.get());
  EXPECT_EQ(m->settings.renderer_index, 0);

  // With an identifier list the stored text picks the entry.
  static const char *const kIds[3] = {"soft", "gl", "vk"};
  // The empty middle name exercises the fallback to the identifier at the same index, "gl".
  static const char *const kNames[3] = {"Software", "", "Vulkan"};
  LauncherHostDescriptor d = snes_descriptor();
  d.renderer_ids = kIds;
  d.renderer_labels = kNames;
  d.renderer_count = 3;
  HostSettings s = zero_settings();
  strcpy(s.renderer, "vk");
  d.offers_renderer = 1;
  auto r = init_model(&s, &d);
  EXPECT_EQ(r->settings.renderer_index, 2);
  EXPECT_STREQ(launcher_model_renderer_label(r.get()), "Vulkan");
  EXPECT_STREQ(launcher_model_renderer_label_at(r.get(), 1), "gl") << "an empty label shows the identifier";
  EXPECT_STREQ(launcher_model_renderer_label_at(r.get(), 3), "");
  // The toggle wraps from the last entry, 2, to 0 and must rewrite the stored identifier along
  // with the index, because the text is what picks the entry at the next start.
  launcher_model_toggle_renderer(r.get());
  EXPECT_EQ(r->settings.renderer_index, 0);
  EXPECT_STREQ(r->settings.renderer, "soft");
  launcher_model_set_renderer_id(r.get(), "gl");
  EXPECT_EQ(r->settings.renderer_index, 1);
  // An unknown identifier is ignored by the setter, which keeps entry 1. At initialisation, below,
  // there is no earlier choice to keep, so it falls back to entry 0 and the text becomes "soft".
  launcher_model_set_renderer_id(r.get(), "dx");
  EXPECT_EQ(r->settings.renderer_index, 1);
  strcpy(s.renderer, "dx");
  EXPECT_EQ(init_model(&s, &d)->settings.renderer_index, 0);
  EXPECT_STREQ(init_model(&s, &d)->settings.renderer, "soft");
}

TEST(LauncherOptions, AspectsViewModesAndLabels) {
  auto m = offering_model();  // the host's three aspect labels
  HostSettings &s = m->settings;
  s.window_size = 1280;
  // The two escaped bytes are the UTF-8 multiplication sign. The heights follow from the width:
  // 1280 * 3 / 4 = 960, 1280 * 9 / 16 = 720, and 1280 * 9 / 21 = 548.57, cut to 548.
  const char *sizes[3] = {"1280 \xC3\x97 960", "1280 \xC3\x97 720", "1280 \xC3\x97 548"};
  for (int a = 0; a < 3; a++) {
    s.display_aspect = a;
    EXPECT_STREQ(launcher_model_window_size_label(m.get()), sizes[a]);
  }
  s.display_aspect = 2;
  launcher_model_cycle_aspect(m.get());
  EXPECT_EQ(s.display_aspect, 0);
  EXPECT_STREQ(launcher_model_aspect_label(m.get()), "4:3 (CRT)");
  launcher_model_cycle_view_mode(m.get());
  EXPECT_STREQ(launcher_model_view_mode_label(m.get()), "8:7 (Square pixels)");

  // Built-in aspects by the offer bits: 21:9 only.
  LauncherHostDescriptor d = snes_descriptor();
  d.aspect_labels = nullptr;
  d.aspect_label_count = 0;
  // Bit n offers aspect n, so 4 offers aspect 2 alone. The cycle skips straight to it, and aspect
  // 1 is reported as not offered.
  d.aspect_offer_bits = 4;
  d.offers_adaptive_view = 1;
  auto b = init_model(nullptr, &d);
  launcher_model_cycle_aspect(b.get());
  EXPECT_EQ(b->settings.display_aspect, 2);
  EXPECT_STREQ(launcher_model_aspect_label(b.get()), "21:9 (Ultrawide)");
  launcher_model_cycle_view_mode(b.get());
  EXPECT_STREQ(launcher_model_view_mode_label(b.get()), "Adaptive");
  launcher_model_cycle_view_mode(b.get());
  EXPECT_STREQ(launcher_model_view_mode_label(b.get()), "4:3 (Native)");
  EXPECT_EQ(launcher_model_aspect_offered(b.get(), 1), 0);

  // No aspects at all: Native, 16:9 fixed, Adaptive.
  d.aspect_offer_bits = 0;
  // The descriptor is reused, so the adaptive view is still offered from above.
  d.offers_fixed_16_9 = 1;
  auto n = init_model(nullptr, &d);
  const char *walk[4];
  for (int i = 0; i < 4; i++) {
    // The label is read before stepping, so the first entry is the starting mode, and the fourth
    // shows that three steps return to it.
    walk[i] = launcher_model_view_mode_label(n.get());
    launcher_model_cycle_view_mode(n.get());
  }
  EXPECT_STREQ(walk[0], "Native");
  EXPECT_STREQ(walk[1], "16:9 fixed");
  EXPECT_STREQ(walk[2], "Adaptive");
  EXPECT_STREQ(walk[3], "Native");
  EXPECT_STREQ(launcher_model_view_mode_label(nullptr), "Native");
}

TEST(LauncherOptions, LabelsOfPlainValues) {
  auto m = init_model(nullptr, nullptr);
  HostSettings &s = m->settings;
  s.audio_freq = 48000;
  EXPECT_STREQ(launcher_model_freq_label(m.get()), "48000 Hz");
  EXPECT_STREQ(launcher_model_audio_device_label(m.get()), "(system default)");
  // The 200 characters are cut to 127.
  launcher_model_set_audio_device(m.get(), std::string(200, 'd').c_str());
  EXPECT_EQ(strlen(s.audio_device), 127u);
  s.interp_fps = 0;
  EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "Display refresh");
  s.interp_fps = 144;
  EXPECT_STREQ(launcher_model_interp_fps_label(m.get()), "144 fps");
  // Labels tolerate values outside the range without changing them: 9 reads as the top step "4x",
  // scale 0 as "1x" and fullscreen 5 as the last mode.
  s.supersampling = 9;
  EXPECT_STREQ(launcher_model_supersampling_label(m.get()), "4x");
  s.window_scale = 0;
  EXPECT_STREQ(launcher_model_scale_label(m.get()), "1x");
  s.fullscreen = 5;
  EXPECT_STREQ(launcher_model_fullscreen_label(m.get()), "Exclusive");
  EXPECT_STREQ(launcher_model_screen_kind_label(m.get()), "Raw");
  EXPECT_STREQ(launcher_model_display_layout_label(m.get()), "Default");
  EXPECT_STREQ(launcher_model_language_label(m.get()), "");
  // An unlisted depth shows as "50", in line with the cycle, which steps from 75 to 100 as if it
  // had been 50.
  s.rewind_depth = 7;
  EXPECT_STREQ(launcher_model_rewind_depth_label(m.get()), "50");
  EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
  EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
  // At supersampling 1 the geometry correction is reported as having no effect, even though it is
  // switched on.
  s.geometry_correction = 1;
  s.supersampling = 1;
  EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 1);
}

}  // namespace
