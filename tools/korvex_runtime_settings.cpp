/*
 * Builds a ready settings menu from a host's bit mask. A static table describes the known items;
 * the create function copies the rows whose bits are set into a fresh array, fills in the bounds
 * and view-mode choices that depend on the host, appends the host's extra items and hands the
 * result to korvex_runtime_ui_create. The menu keeps pointers into these arrays, so they must live
 * as long as it does. Until the menu exists, the failure paths here free them; afterwards the menu
 * owns them.
 */
#include "tools/korvex_runtime_settings.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

const char *const kFullscreenChoices[3] = {"Windowed", "Borderless", "Exclusive"};
const char *const kTextureFilterChoices[2] = {"Nearest", "Linear"};
const char *const kFmvFilterChoices[4] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

namespace {

// Both are negative, so they cannot be mistaken for a real upper bound in the table, where the
// literal maxima are 0 or more.
enum : int { kScaleWindow = -1, kScaleResolution = -2 };  // placeholders for the host's upper bounds

struct StandardItem {
  // Shift of the item's KORVEX_SETTING_ flag. It is independent of the row's position: the FMV
  // filter has bit 16 but sits between bits 6 and 7 so that it follows the texture filter in the
  // menu.
  int bit;
  const char *id, *section, *label, *help;
  int32_t kind, min, max, step;
  const char *const *choices;
  size_t choice_count;
};

constexpr int32_t T = KORVEX_RUNTIME_UI_TOGGLE, R = KORVEX_RUNTIME_UI_RANGE, C = KORVEX_RUNTIME_UI_CHOICE,
                  A = KORVEX_RUNTIME_UI_ACTION;

// In table order, which is also the order within each section.
const StandardItem kStandard[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", C, 0, 2, 1,
     kFullscreenChoices, 3},
    {1, "display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", R, 1,
     kScaleWindow, 1, nullptr, 0},
    {2, "display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.", C, 0, 2, 1,
     nullptr, 0},
    {3, "display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.", T, 0, 1, 1,
     nullptr, 0},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.", T, 0,
     1, 1, nullptr, 0},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", T, 0, 1, 1, nullptr, 0},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.", C, 0, 1, 1,
     kTextureFilterChoices, 2},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.", C, 0, 3, 1,
     kFmvFilterChoices, 4},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.", R, 1,
     kScaleResolution, 1, nullptr, 0},
    {8, "graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
     T, 0, 1, 1, nullptr, 0},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", T, 0, 1, 1,
     nullptr, 0},
    {10, "audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", T, 0, 1, 1, nullptr, 0},
    {11, "audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", R, 0, 100, 5, nullptr, 0},
    {12, "system.resume", "System", "Resume game", "Close settings and return to the game.", A, 0, 0, 0, nullptr, 0},
    {13, "system.save_state", "System", "Save state", "Save the current state.", A, 0, 0, 0, nullptr, 0},
    {14, "system.load_state", "System", "Load state", "Load the current state slot.", A, 0, 0, 0, nullptr, 0},
    {15, "system.reset", "System", "Reset game", "Reset the emulated machine.", A, 0, 0, 0, nullptr, 0},
};

// With 8 standing in for zero and negative limits, a scale range cannot end below its minimum of
// 1.
int32_t bound_or_8(int32_t v) { return v > 0 ? v : 8; }

}  // namespace

KorvexRuntimeUi *korvex_runtime_ui_create_standard(const KorvexRuntimeUiStandardConfig *config) {
  if (!config) return nullptr;
  // Counts every set bit, including bits that no table row uses, so this is an upper bound on the
  // standard items; the number really copied is tracked in filled.
  const size_t standard = (size_t)std::popcount(config->standard_items);
  // Dividing first keeps the check itself from overflowing, and standard is at most 64, so the
  // subtraction cannot wrap.
  if (config->extra_count > SIZE_MAX / sizeof(KorvexRuntimeUiItem) - standard) return nullptr;
  const size_t n = standard + config->extra_count;
  if (n == 0) return nullptr;
  auto *table = (KorvexRuntimeUiItem *)calloc(n, sizeof(KorvexRuntimeUiItem));
  if (!table) return nullptr;

  const char **view_labels = nullptr;
  int32_t *view_values = nullptr;
  size_t views = 0;
  if (config->standard_items & KORVEX_SETTING_VIEW_MODE) {
    // Three slots cover the native view plus the two optional ones.
    view_labels = (const char **)calloc(3, sizeof(const char *));
    view_values = (int32_t *)calloc(3, sizeof(int32_t));
    if (!view_labels || !view_values) {
      free(view_labels);
      free(view_values);
      free(table);
      return nullptr;
    }
    view_labels[views] = config->native_label ? config->native_label : "Native";
    view_values[views++] = 0;
    if (config->view_modes & KORVEX_VIEW_FIXED) {
      view_labels[views] = config->fixed_label ? config->fixed_label : "16:9 fixed";
      view_values[views++] = 1;
    }
    // Values stay fixed while positions close up: with only the adaptive bit set, the labels are
    // Native, Adaptive and the values 0, 2, so the host still receives 2 for the choice at index
    // 1.
    if (config->view_modes & KORVEX_VIEW_ADAPTIVE) {
      view_labels[views] = config->adaptive_label ? config->adaptive_label : "Adaptive";
      view_values[views++] = 2;
    }
  }

  size_t filled = 0;
  for (const StandardItem &s : kStandard) {
    if (!(config->standard_items & (1ull << s.bit))) continue;
    KorvexRuntimeUiItem &it = table[filled++];
    it.id = s.id;
    it.section = s.section;
    it.label = s.label;
    it.help = s.help;
    it.kind = s.kind;
    it.min = s.min;
    it.max = s.max == kScaleWindow       ? bound_or_8(config->max_window_scale)
             : s.max == kScaleResolution ? bound_or_8(config->max_resolution_scale)
                                         : s.max;
    it.step = s.step;
    it.choices = s.choices;
    it.choice_count = s.choice_count;
    // Bit 2 is the view mode, whose row carries no labels because they vary by host. The arrays
    // are present here since the same mask bit led to their allocation.
    if (s.bit == 2) {
      it.choices = view_labels;
      it.choice_count = views;
      it.choice_values = view_values;
    }
  }
  // A null extra_items leaves its counted slots unused, and filled does not include them.
  if (config->extra_items)
    for (size_t i = 0; i < config->extra_count; i++) table[filled++] = config->extra_items[i];

  // Working on a copy leaves the host's configuration untouched.
  KorvexRuntimeUiConfig base = config->base;
  base.items = table;
  // Passing filled rather than n hides unused slots. If the mask held nothing but unknown bits,
  // this is 0 and the creation below returns null.
  base.item_count = filled;
  KorvexRuntimeUi *menu = korvex_runtime_ui_create(&base);
  // A failed creation takes no ownership, so the arrays are still this function's to free.
  if (!menu) {
    free(table);
    free(view_labels);
    free(view_values);
    return nullptr;
  }
  // From here korvex_runtime_ui_destroy frees the arrays, but not the texts they point to, which
  // are literals or belong to the host.
  menu->owned_items = table;
  menu->owned_view_labels = view_labels;
  menu->owned_view_values = view_values;
  return menu;
}
