// The standard in-game settings items: the same identifiers, sections,
// labels, help lines and ranges for every game host, chosen by a bit mask.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/korvex_runtime_ui.h"

// Bits of KorvexRuntimeUiStandardConfig::standard_items.
enum : uint64_t {
  KORVEX_SETTING_FULLSCREEN = 1ull << 0,        // "display.fullscreen"
  KORVEX_SETTING_WINDOW_SCALE = 1ull << 1,      // "display.window_scale"
  KORVEX_SETTING_VIEW_MODE = 1ull << 2,         // "display.view_mode"
  KORVEX_SETTING_WIDESCREEN_HUD = 1ull << 3,    // "display.widescreen_hud"
  KORVEX_SETTING_INTEGER_SCALE = 1ull << 4,     // "graphics.integer_scale"
  KORVEX_SETTING_LINEAR_FILTER = 1ull << 5,     // "graphics.linear_filter"
  KORVEX_SETTING_TEXTURE_FILTER = 1ull << 6,    // "graphics.texture_filter"
  KORVEX_SETTING_RESOLUTION_SCALE = 1ull << 7,  // "graphics.resolution_scale"
  KORVEX_SETTING_COLOR_CORRECTION = 1ull << 8,  // "graphics.color_correction"
  KORVEX_SETTING_LCD_GHOSTING = 1ull << 9,      // "graphics.lcd_ghosting"
  KORVEX_SETTING_AUDIO_ENABLED = 1ull << 10,    // "audio.enabled"
  KORVEX_SETTING_AUDIO_VOLUME = 1ull << 11,     // "audio.volume"
  KORVEX_SETTING_RESUME = 1ull << 12,           // "system.resume"
  KORVEX_SETTING_SAVE_STATE = 1ull << 13,       // "system.save_state"
  KORVEX_SETTING_LOAD_STATE = 1ull << 14,       // "system.load_state"
  KORVEX_SETTING_RESET = 1ull << 15,            // "system.reset"
  KORVEX_SETTING_FMV_FILTER = 1ull << 16,       // "graphics.fmv_filter"
};

// Bits of KorvexRuntimeUiStandardConfig::view_modes (the native view is
// always offered).
constexpr uint32_t KORVEX_VIEW_FIXED = 1u << 1;
constexpr uint32_t KORVEX_VIEW_ADAPTIVE = 1u << 2;

struct KorvexRuntimeUiStandardConfig {
  KorvexRuntimeUiConfig base;  // its item table and count are replaced
  uint64_t standard_items;
  uint32_t view_modes;
  const char *native_label;    // view value 0; null: "Native"
  const char *fixed_label;     // view value 1; null: "16:9 fixed"
  const char *adaptive_label;  // view value 2; null: "Adaptive"
  int32_t max_window_scale;      // 0 or less: 8
  int32_t max_resolution_scale;  // 0 or less: 8
  const KorvexRuntimeUiItem *extra_items;  // the host's own, copied after the standard ones
  size_t extra_count;
};

extern const char *const kFullscreenChoices[3];
extern const char *const kTextureFilterChoices[2];
extern const char *const kFmvFilterChoices[4];

// A menu over the standard items the mask names plus the host's extras; the
// menu owns the item table and the view-mode arrays. Null when nothing would
// be in it or an allocation fails.
KorvexRuntimeUi *korvex_runtime_ui_create_standard(const KorvexRuntimeUiStandardConfig *config);
